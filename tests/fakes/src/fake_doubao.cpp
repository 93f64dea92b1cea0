#include "orvane/fakes/fake_doubao.hpp"

#include <algorithm>
#include <bit>

namespace orvane::fakes {

namespace {

constexpr std::uint64_t kStart = 100;
constexpr std::uint64_t kFinish = 102;
constexpr std::uint64_t kAudio = 200;

// The audio format the client must send: "pcm", 16000 Hz, 16 bits, 1 channel.
bool format_header_exact(const std::vector<ProtoField>& fields, std::size_t expected_count) {
    if (fields.size() != expected_count) return false;
    return fields[0].number == 4 && fields[0].wire_type == 2 && fields[0].bytes == "pcm" &&  //
           fields[1].number == 7 && fields[1].wire_type == 0 && fields[1].value == 16000 &&  //
           fields[2].number == 8 && fields[2].wire_type == 0 && fields[2].value == 16 &&     //
           fields[3].number == 9 && fields[3].wire_type == 0 && fields[3].value == 1;
}

const ProtoField* find(const std::vector<ProtoField>& fields, std::uint64_t number, unsigned wire_type) {
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const ProtoField& field) {
        return field.number == number && field.wire_type == wire_type;
    });
    return it == fields.end() ? nullptr : &*it;
}

std::string text_of(const std::vector<ProtoField>& fields, std::uint64_t number) {
    const ProtoField* field = find(fields, number, 2);
    return field ? field->bytes : std::string();
}

void read_start(const std::vector<ProtoField>& top, DoubaoRequest& request) {
    if (const ProtoField* meta = find(top, 1, 2)) {
        if (auto fields = read_proto(meta->bytes)) {
            request.resource_id = text_of(*fields, 4);
            request.session_id = text_of(*fields, 6);
            if (const ProtoField* f7 = find(*fields, 7, 0)) request.meta_field7 = f7->value;
        }
    }
    if (const ProtoField* client = find(top, 3, 2)) {
        if (auto fields = read_proto(client->bytes)) {
            request.client_name = text_of(*fields, 1);
            request.platform = text_of(*fields, 3);
        }
    }
    const ProtoField* source_format = find(top, 4, 2);
    const ProtoField* target_format = find(top, 5, 2);
    if (source_format && target_format) {
        const auto source_fields = read_proto(source_format->bytes);
        const auto target_fields = read_proto(target_format->bytes);
        request.formats_exact = source_fields && target_fields && format_header_exact(*source_fields, 4) &&
                                format_header_exact(*target_fields, 4);
    }
    if (const ProtoField* parameters = find(top, 6, 2)) {
        if (auto fields = read_proto(parameters->bytes)) {
            for (const ProtoField& field : *fields) request.parameter_fields.push_back(field.number);
            request.mode = text_of(*fields, 1);
            request.source_language = text_of(*fields, 2);
            request.target_language = text_of(*fields, 3);
            if (const ProtoField* speaker = find(*fields, 4, 2)) request.speaker = speaker->bytes;
            if (const ProtoField* clone = find(*fields, 7, 0)) request.clone_flag = clone->value;
            if (const ProtoField* model = find(*fields, 8, 2)) request.voice_model = model->bytes;
        }
    }
}

void read_audio(const std::vector<ProtoField>& top, DoubaoRequest& request) {
    const ProtoField* format = find(top, 4, 2);
    if (!format) return;
    const auto fields = read_proto(format->bytes);
    if (!fields) return;
    if (const ProtoField* audio = find(*fields, 14, 2)) request.audio = audio->bytes;
    request.audio_format_exact = format_header_exact(*fields, request.audio ? 5 : 4) &&
                                 (!request.audio || (*fields)[4].number == 14);
}

std::string empty_meta_reply(std::uint64_t event) {
    return ProtoWriter().message(1, ProtoWriter()).varint(2, event).data();
}

bool is_request(const net::WsMessage& message, std::uint64_t event) {
    if (message.is_text()) return false;
    const auto request = read_doubao_request(message.data);
    return request && request->event == event;
}

}  // namespace

// ---- ProtoWriter ------------------------------------------------------------------------------

void ProtoWriter::append_varint(std::uint64_t value) {
    while (value >= 0x80) {
        data_.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    data_.push_back(static_cast<char>(value));
}

void ProtoWriter::key(std::uint64_t field, unsigned wire_type) { append_varint(field << 3 | wire_type); }

ProtoWriter& ProtoWriter::varint(std::uint64_t field, std::uint64_t value) {
    key(field, 0);
    append_varint(value);
    return *this;
}

ProtoWriter& ProtoWriter::bytes(std::uint64_t field, std::span<const std::uint8_t> content) {
    key(field, 2);
    append_varint(content.size());
    data_.append(reinterpret_cast<const char*>(content.data()), content.size());
    return *this;
}

ProtoWriter& ProtoWriter::text(std::uint64_t field, std::string_view content) {
    key(field, 2);
    append_varint(content.size());
    data_.append(content);
    return *this;
}

ProtoWriter& ProtoWriter::message(std::uint64_t field, const ProtoWriter& inner) { return text(field, inner.data()); }

ProtoWriter& ProtoWriter::fixed32(std::uint64_t field, std::uint32_t bits) {
    key(field, 5);
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>(bits >> (8 * i)));
    return *this;
}

ProtoWriter& ProtoWriter::float32(std::uint64_t field, float value) {
    return fixed32(field, std::bit_cast<std::uint32_t>(value));
}

ProtoWriter& ProtoWriter::fixed64(std::uint64_t field, std::uint64_t bits) {
    key(field, 1);
    for (int i = 0; i < 8; ++i) data_.push_back(static_cast<char>(bits >> (8 * i)));
    return *this;
}

ProtoWriter& ProtoWriter::raw(std::string_view bytes) {
    data_.append(bytes);
    return *this;
}

// ---- Reading ----------------------------------------------------------------------------------

std::optional<std::vector<ProtoField>> read_proto(std::string_view message) {
    std::size_t at = 0;
    auto read_varint = [&](std::uint64_t& out) {
        out = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            if (at >= message.size()) return false;
            const auto byte = static_cast<std::uint8_t>(message[at++]);
            // The tenth byte may only carry bit 63.
            if (shift == 63 && byte > 1) return false;
            out |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    };
    std::vector<ProtoField> fields;
    while (at < message.size()) {
        std::uint64_t key = 0;
        if (!read_varint(key)) return std::nullopt;
        ProtoField field;
        field.number = key >> 3;
        field.wire_type = static_cast<unsigned>(key & 7);
        if (field.number == 0) return std::nullopt;
        switch (field.wire_type) {
            case 0:
                if (!read_varint(field.value)) return std::nullopt;
                break;
            case 1:
            case 5: {
                const std::size_t width = field.wire_type == 1 ? 8 : 4;
                if (message.size() - at < width) return std::nullopt;
                for (std::size_t i = 0; i < width; ++i) {
                    field.value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(message[at + i])) << (8 * i);
                }
                at += width;
                break;
            }
            case 2: {
                std::uint64_t length = 0;
                if (!read_varint(length)) return std::nullopt;
                if (length > message.size() - at) return std::nullopt;
                field.bytes = std::string(message.substr(at, static_cast<std::size_t>(length)));
                at += static_cast<std::size_t>(length);
                break;
            }
            default: return std::nullopt;
        }
        field.end = at;
        fields.push_back(std::move(field));
    }
    return fields;
}

bool DoubaoRequest::is_silence() const {
    return audio && std::all_of(audio->begin(), audio->end(), [](char c) { return c == 0; });
}

std::optional<DoubaoRequest> read_doubao_request(std::string_view message) {
    const auto top = read_proto(message);
    if (!top) return std::nullopt;
    const ProtoField* event = find(*top, 2, 0);
    if (!event) return std::nullopt;
    DoubaoRequest request;
    request.event = event->value;
    for (const ProtoField& field : *top) request.fields.push_back(field.number);
    if (request.event == kStart) read_start(*top, request);
    if (request.event == kAudio) read_audio(*top, request);
    return request;
}

// ---- Replies ----------------------------------------------------------------------------------

namespace doubao_replies {

std::string session_started() { return empty_meta_reply(150); }
std::string session_finished() { return empty_meta_reply(152); }

std::string session_failed(std::uint64_t status, std::string_view message) {
    return ProtoWriter().message(1, ProtoWriter().varint(3, status).text(4, message)).varint(2, 153).data();
}

std::string status_only(std::uint64_t status, std::string_view message) {
    return ProtoWriter().message(1, ProtoWriter().varint(3, status).text(4, message)).data();
}

std::string usage(const std::vector<std::pair<std::string, float>>& counters) {
    ProtoWriter table;
    for (const auto& [name, value] : counters) table.message(1, ProtoWriter().text(1, name).float32(2, value));
    return ProtoWriter().message(1, ProtoWriter().message(5, table)).varint(2, 154).data();
}

std::string translated_speech(std::optional<std::span<const std::uint8_t>> pcm) {
    ProtoWriter reply;
    reply.message(1, ProtoWriter()).varint(2, 352);
    if (pcm) reply.bytes(3, *pcm);
    return reply.data();
}

std::string subtitle(std::uint64_t event, std::optional<std::string_view> text) {
    ProtoWriter reply;
    reply.message(1, ProtoWriter()).varint(2, event);
    if (text) reply.text(4, *text);
    return reply.data();
}

std::string event_only(std::uint64_t event) { return empty_meta_reply(event); }

}  // namespace doubao_replies

// ---- FakeDoubao -------------------------------------------------------------------------------

FakeDoubao::FakeDoubao(FakeServer& server, FakeDoubaoOptions options) : service_(server, std::move(options.path)) {
    service_.add_reply([](const net::WsMessage& message) { return is_request(message, kStart); },
                       std::move(options.on_start));
    service_.add_reply([](const net::WsMessage& message) { return is_request(message, kFinish); },
                       std::move(options.on_finish));
}

bool FakeDoubao::send(std::string reply) { return service_.act(WsAction::binary(std::move(reply))); }

bool FakeDoubao::act(WsAction action) { return service_.act(std::move(action)); }

bool FakeDoubao::send_on(std::size_t connection, std::string reply) {
    return service_.act_on(connection, WsAction::binary(std::move(reply)));
}

namespace {

std::vector<ReceivedDoubaoRequest> read_requests(std::vector<ReceivedMessage> messages) {
    std::vector<ReceivedDoubaoRequest> out;
    for (ReceivedMessage& message : messages) {
        ReceivedDoubaoRequest request;
        request.connection = message.connection;
        request.at = message.at;
        request.binary = !message.message.is_text();
        if (request.binary) request.request = read_doubao_request(message.message.data);
        request.raw = std::move(message.message.data);
        out.push_back(std::move(request));
    }
    return out;
}

}  // namespace

std::vector<ReceivedDoubaoRequest> FakeDoubao::received() const { return read_requests(service_.received()); }

std::vector<ReceivedDoubaoRequest> FakeDoubao::received_since(std::size_t from) const {
    return read_requests(service_.received_since(from));
}

std::vector<ReceivedDoubaoRequest> FakeDoubao::received_of(std::uint64_t event) const {
    std::vector<ReceivedDoubaoRequest> out;
    for (ReceivedDoubaoRequest& request : received()) {
        if (request.request && request.request->event == event) out.push_back(std::move(request));
    }
    return out;
}

bool FakeDoubao::wait_for(std::uint64_t event, std::size_t count, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::size_t seen = service_.received().size();
        if (received_of(event).size() >= count) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Wakes at the next message of any kind, then counts again.
        if (!service_.wait_for_received(seen + 1, left)) return received_of(event).size() >= count;
    }
}

}  // namespace orvane::fakes
