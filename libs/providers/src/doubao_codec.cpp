// The Doubao requests and replies on top of the wire-format primitives.
#include "orvane/providers/doubao_codec.hpp"

#include "orvane/core/utf8.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "orvane/api/redact.hpp"

namespace orvane {
namespace {

constexpr std::uint8_t kVarintWireType = 0;
constexpr std::uint8_t kLengthDelimitedWireType = 2;

constexpr std::uint64_t key_of(std::uint64_t field_number, std::uint8_t wire_type) {
    return field_number << 3 | wire_type;
}

std::size_t varint_size(std::uint64_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view text_of(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void append_varint_field(Bytes& out, std::uint64_t field_number, std::uint64_t value) {
    protobuf_append_varint(out, key_of(field_number, kVarintWireType));
    protobuf_append_varint(out, value);
}

void append_bytes_field(Bytes& out, std::uint64_t field_number, ByteView content) {
    protobuf_append_varint(out, key_of(field_number, kLengthDelimitedWireType));
    protobuf_append_varint(out, content.size());
    append(out, content);
}

void append_text_field(Bytes& out, std::uint64_t field_number, std::string_view text) {
    append_bytes_field(out, field_number, bytes_of(text));
}

// Field 14 of the audio format: the PCM itself.
constexpr std::uint64_t kAudioFormatPcmField = 14;

// The audio format without audio: field 4 "pcm", field 7 16000 Hz, field 8 16 bits, field 9
// one channel. Every message the client sends with audio starts its format with these bytes.
constexpr std::array<std::uint8_t, 12> kAudioFormatHeader = {0x22, 0x03, 0x70, 0x63, 0x6D, 0x38,
                                                             0x80, 0x7D, 0x40, 0x10, 0x48, 0x01};

std::size_t audio_message_size(std::optional<ByteView> audio) {
    if (!audio) return kAudioFormatHeader.size();
    return kAudioFormatHeader.size() + varint_size(key_of(kAudioFormatPcmField, kLengthDelimitedWireType)) +
           varint_size(audio->size()) + audio->size();
}

void append_audio_message(Bytes& out, std::optional<ByteView> audio) {
    append(out, kAudioFormatHeader);
    if (audio) append_bytes_field(out, kAudioFormatPcmField, *audio);
}

std::optional<std::string_view> utf8_text(std::optional<ByteView> bytes) {
    if (!bytes || !utf8::is_valid(text_of(*bytes))) return std::nullopt;
    return text_of(*bytes);
}

// The last field numbered `number` whose value is of kind `Kind`, or nothing.
template <class Kind>
const Kind* last_field_of_kind(const std::vector<ProtobufField>& fields, std::uint64_t number) {
    const Kind* found = nullptr;
    for (const ProtobufField& field : fields) {
        if (field.number != number) continue;
        if (const Kind* value = std::get_if<Kind>(&field.value)) found = value;
    }
    return found;
}

// The last field numbered `number`, whatever its kind, or nothing.
const ProtobufField* last_field(const std::vector<ProtobufField>& fields, std::uint64_t number) {
    const ProtobufField* found = nullptr;
    for (const ProtobufField& field : fields) {
        if (field.number == number) found = &field;
    }
    return found;
}

// Decodes the last length-delimited field numbered `number` of `fields` as a message.
std::optional<std::vector<ProtobufField>> decode_last_message(const std::vector<ProtobufField>& fields,
                                                              std::uint64_t number) {
    const ProtobufBytes* bytes = last_field_of_kind<ProtobufBytes>(fields, number);
    if (bytes == nullptr) return std::nullopt;
    return protobuf_decode_fields(bytes->value);
}

// Reply fields.
constexpr std::uint64_t kReplyMetaField = 1;
constexpr std::uint64_t kReplyEventField = 2;
constexpr std::uint64_t kReplyAudioField = 3;
constexpr std::uint64_t kReplyTextField = 4;
// Reply meta fields.
constexpr std::uint64_t kMetaStatusField = 3;
constexpr std::uint64_t kMetaMessageField = 4;
constexpr std::uint64_t kMetaUsageField = 5;
// Usage table and entry fields.
constexpr std::uint64_t kUsageEntryField = 1;
constexpr std::uint64_t kEntryNameField = 1;
constexpr std::uint64_t kEntryValueField = 2;

// Adds one usage entry to `usage`; false when the entry makes the whole report unreadable.
bool add_usage_entry(TokenUsage& usage, ByteView entry_bytes) {
    const auto entry = protobuf_decode_fields(entry_bytes);
    if (!entry || entry->empty()) return false;
    const ProtobufBytes* name_bytes = last_field_of_kind<ProtobufBytes>(*entry, kEntryNameField);
    if (name_bytes == nullptr) return false;
    const auto name = utf8_text(name_bytes->value);
    if (!name) return false;
    // Usage tables name their counters with the TokenUsage JSON keys.
    std::optional<double>* slot = usage.counter_named(*name);
    if (slot == nullptr) return true;  // a counter this program does not know: skipped unread
    double value = 0.0;
    if (const ProtobufField* value_field = last_field(*entry, kEntryValueField)) {
        const auto* bits = std::get_if<ProtobufFixed32>(&value_field->value);
        if (bits == nullptr) return false;
        value = static_cast<double>(std::bit_cast<float>(bits->bits));
    }
    // `value < 0.0` lets negative zero through, which adds nothing.
    if (!std::isfinite(value) || value < 0.0) return false;
    *slot = slot->value_or(0.0) + value;
    return true;
}

}  // namespace

Bytes doubao_audio_message(std::optional<ByteView> audio) {
    Bytes out;
    out.reserve(audio_message_size(audio));
    append_audio_message(out, audio);
    return out;
}

Bytes doubao_audio_request(ByteView audio) {
    const std::size_t format_size = audio_message_size(audio);
    Bytes out;
    // Sized exactly, so a frame costs one allocation and one copy of its audio.
    out.reserve(varint_size(key_of(2, kVarintWireType)) + varint_size(doubao_event::kAudioRequest) +
                varint_size(key_of(4, kLengthDelimitedWireType)) + varint_size(format_size) + format_size);
    append_varint_field(out, 2, doubao_event::kAudioRequest);
    protobuf_append_varint(out, key_of(4, kLengthDelimitedWireType));
    protobuf_append_varint(out, format_size);
    append_audio_message(out, audio);
    return out;
}

Bytes doubao_finish_request() {
    Bytes out;
    append_varint_field(out, 2, doubao_event::kFinishRequest);
    return out;
}

Bytes doubao_start_request(std::string_view session_id, std::string_view source, std::string_view target,
                           const std::optional<DoubaoVoiceSelection>& voice) {
    Bytes meta;
    append_text_field(meta, 4, kDoubaoResourceId);
    append_text_field(meta, 6, session_id);
    append_varint_field(meta, 7, 0);

    Bytes client;
    append_text_field(client, 1, "orvane");
    // The service only knows desktop platform names; the same one is sent from every platform.
    append_text_field(client, 3, "macos");

    Bytes parameters;
    append_text_field(parameters, 1, "s2s");
    append_text_field(parameters, 2, source);
    append_text_field(parameters, 3, target);
    if (voice) {
        append_text_field(parameters, 4, voice->speaker);
        if (voice->clone) append_varint_field(parameters, 7, 1);
        append_text_field(parameters, 8, voice->model);
    }

    Bytes out;
    append_bytes_field(out, 1, meta);
    append_varint_field(out, 2, doubao_event::kStartRequest);
    append_bytes_field(out, 3, client);
    append_bytes_field(out, 4, kAudioFormatHeader);  // source format
    append_bytes_field(out, 5, kAudioFormatHeader);  // target format
    append_bytes_field(out, 6, parameters);
    return out;
}

std::optional<TokenUsage> parse_doubao_usage(ByteView reply) {
    const auto fields = protobuf_decode_fields(reply);
    if (!fields) return std::nullopt;
    bool is_usage = false;
    for (const ProtobufField& field : *fields) {
        const auto* event = std::get_if<ProtobufVarint>(&field.value);
        if (field.number == kReplyEventField && event != nullptr && event->value == doubao_event::kUsage) {
            is_usage = true;
        }
    }
    if (!is_usage) return std::nullopt;
    const auto meta = decode_last_message(*fields, kReplyMetaField);
    if (!meta) return std::nullopt;
    const auto table = decode_last_message(*meta, kMetaUsageField);
    if (!table) return std::nullopt;
    TokenUsage usage;
    for (const ProtobufField& field : *table) {
        const auto* entry = std::get_if<ProtobufBytes>(&field.value);
        if (field.number != kUsageEntryField || entry == nullptr) continue;
        if (!add_usage_entry(usage, entry->value)) return std::nullopt;
    }
    if (!usage.total()) return std::nullopt;
    return usage;
}

std::optional<DoubaoSubtitle> parse_doubao_subtitle(ByteView reply) {
    const auto event = protobuf_find_varint_field(reply, kReplyEventField);
    if (!event) return std::nullopt;
    const bool partial =
        *event == doubao_event::kSourceSubtitlePartial || *event == doubao_event::kTranslationSubtitlePartial;
    const bool final =
        *event == doubao_event::kSourceSubtitleFinal || *event == doubao_event::kTranslationSubtitleFinal;
    if (!partial && !final) return std::nullopt;
    // The field walk stops at the first match, so a reply cut short after its text would still
    // give that text; a cut reply is no subtitle at all.
    if (!protobuf_message_is_well_formed(reply)) return std::nullopt;
    DoubaoSubtitle subtitle;
    const auto text = utf8_text(protobuf_find_bytes_field(reply, kReplyTextField));
    if (text && !text->empty()) {
        subtitle.text = std::string(*text);
    } else if (partial) {
        return std::nullopt;
    }
    subtitle.translation =
        *event == doubao_event::kTranslationSubtitlePartial || *event == doubao_event::kTranslationSubtitleFinal;
    subtitle.phase = partial ? 1 : 2;
    return subtitle;
}

std::string doubao_session_failed_text(ByteView reply, std::string_view secret) {
    const auto meta = protobuf_find_bytes_field(reply, kReplyMetaField);
    if (!meta) return "doubao SessionFailed";
    const std::uint64_t status = protobuf_find_varint_field(*meta, kMetaStatusField).value_or(0);
    std::string message(utf8_text(protobuf_find_bytes_field(*meta, kMetaMessageField)).value_or("SessionFailed"));
    const std::string secrets[] = {std::string(secret)};
    return fmt::format("doubao session failed ({}): {}", status, redact_secrets(message, secrets));
}

std::optional<std::uint64_t> doubao_reply_event(ByteView reply) {
    if (!protobuf_message_is_well_formed(reply)) return std::nullopt;
    return protobuf_find_varint_field(reply, kReplyEventField);
}

std::optional<std::uint64_t> doubao_damaged_reply_event(ByteView reply) {
    if (protobuf_message_is_well_formed(reply)) return std::nullopt;
    return protobuf_find_varint_field(reply, kReplyEventField);
}

std::optional<std::uint64_t> doubao_reply_status(ByteView reply) {
    if (!protobuf_message_is_well_formed(reply)) return std::nullopt;
    const auto meta = protobuf_find_bytes_field(reply, kReplyMetaField);
    if (!meta || !protobuf_message_is_well_formed(*meta)) return std::nullopt;
    return protobuf_find_varint_field(*meta, kMetaStatusField);
}

std::optional<DoubaoReply> read_doubao_reply(ByteView reply, std::string_view secret) {
    const auto event = doubao_reply_event(reply);
    if (!event) return std::nullopt;
    switch (*event) {
        case doubao_event::kSessionStarted: return doubao_reply::SessionStarted{};
        case doubao_event::kSessionFinished: return doubao_reply::SessionFinished{};
        case doubao_event::kSessionFailed:
            return doubao_reply::SessionFailed{doubao_session_failed_text(reply, secret)};
        case doubao_event::kUsage: return doubao_reply::Usage{parse_doubao_usage(reply)};
        case doubao_event::kTranslatedSpeech: {
            const auto pcm = protobuf_find_bytes_field(reply, kReplyAudioField);
            return doubao_reply::TranslatedSpeech{pcm.value_or(ByteView{})};
        }
        case doubao_event::kSourceSubtitlePartial:
        case doubao_event::kSourceSubtitleFinal:
        case doubao_event::kTranslationSubtitlePartial:
        case doubao_event::kTranslationSubtitleFinal: {
            auto subtitle = parse_doubao_subtitle(reply);
            if (!subtitle) return std::nullopt;
            return std::move(*subtitle);
        }
        default: return std::nullopt;
    }
}

}  // namespace orvane
