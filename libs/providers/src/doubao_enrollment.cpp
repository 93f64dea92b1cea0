#include "orvane/providers/doubao_enrollment.hpp"

#include <fmt/format.h>

#include "orvane/core/base64.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/core/uuid.hpp"
#include "orvane/providers/qwen_enrollment.hpp"

namespace orvane {

namespace {

using Error = VoiceEnrollmentError;

bool speaker_id_ok(std::string_view id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A non-negative JSON integer below `limit` (floats, negatives and texts do not count).
std::optional<std::uint64_t> small_unsigned(const json::Value& value, std::uint64_t limit) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number < limit) return number;
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && static_cast<std::uint64_t>(number) < limit) return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

const json::Value* member(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

Result<DoubaoClonedVoice, VoiceEnrollmentError> DoubaoVoiceStatus::to_cloned_voice() const {
    if (!model_type) return fail(Error::invalid("doubao voice model is unavailable"));
    DoubaoClonedVoice voice{slot, speaker_id, state, *model_type, created_at_ms};
    ORVANE_TRY(voice.validate_for_translation());
    return voice;
}

Result<json::Value, VoiceEnrollmentError> doubao_slot_selector(const DoubaoVoiceSlot& slot) {
    ORVANE_TRY(slot.validate());
    if (slot.kind == DoubaoVoiceSlot::Kind::Prepaid) return json::Value{{"speaker_id", slot.id}};
    return json::Value{{"speaker_id", "custom_speaker_id"}, {"custom_speaker_id", slot.id}};
}

Result<DoubaoVoiceStatus, VoiceEnrollmentError> parse_doubao_voice_status(const json::Value& reply,
                                                                         const DoubaoVoiceSlot& slot,
                                                                         bool result_unknown) {
    const auto invalid = [&] { return fail(Error{Error::InvalidResponse{result_unknown}}); };
    const json::Value* status = member(reply, "status");
    if (status == nullptr) return invalid();
    const auto state = small_unsigned(*status, 5);
    if (!state) return invalid();

    DoubaoVoiceStatus parsed;
    parsed.slot = slot;
    parsed.state = static_cast<DoubaoVoiceState>(*state);
    if (const json::Value* speaker = member(reply, "speaker_id");
        speaker != nullptr && speaker->is_string() && !speaker->get_ref<const std::string&>().empty()) {
        parsed.speaker_id = speaker->get<std::string>();
    } else if (parsed.state == DoubaoVoiceState::NotFound) {
        parsed.speaker_id = slot.id;
    } else {
        return invalid();
    }
    if (!speaker_id_ok(parsed.speaker_id)) return invalid();
    if (slot.kind == DoubaoVoiceSlot::Kind::Prepaid) {
        if (parsed.speaker_id != slot.id) return invalid();
    } else if (const json::Value* custom = member(reply, "custom_speaker_id"); custom != nullptr && custom->is_string()) {
        if (custom->get_ref<const std::string&>() != slot.id) return invalid();
    }
    if (const json::Value* models = member(reply, "speaker_status"); models != nullptr && models->is_array()) {
        for (const json::Value& entry : *models) {
            const json::Value* model = member(entry, "model_type");
            if (model == nullptr || small_unsigned(*model, 6) != 5u) continue;
            parsed.model_type = 5;
            if (const json::Value* demo = member(entry, "demo_audio"); demo != nullptr && demo->is_string()) {
                if (demo->get_ref<const std::string&>().size() <= 8192) parsed.demo_audio = demo->get<std::string>();
            }
            break;
        }
    }
    if (const json::Value* times = member(reply, "available_training_times")) {
        if (const auto value = small_unsigned(*times, std::uint64_t{1} << 32)) {
            parsed.available_training_times = static_cast<std::uint32_t>(*value);
        }
    }
    if (const json::Value* created = member(reply, "create_time")) {
        if (created->is_number_unsigned()) {
            parsed.created_at_ms = created->get<std::uint64_t>();
        } else if (const auto value = small_unsigned(*created, UINT64_MAX)) {
            parsed.created_at_ms = *value;
        }
    }
    return parsed;
}

DoubaoEnrollmentClient::DoubaoEnrollmentClient(std::string api_key, EnrollmentNetwork network)
    : api_key_(std::move(api_key)),
      base_url_(fmt::format("https://{}{}", kDoubaoSpeechHost, kDoubaoVoiceApiPath)),
      network_(std::move(network)) {}

Result<DoubaoEnrollmentClient, VoiceEnrollmentError> DoubaoEnrollmentClient::create(
    std::string api_key, std::optional<EnrollmentNetwork> network) {
    ORVANE_TRY(check_enrollment_key(api_key));
    if (!network) network.emplace(ORVANE_TRY(build_enrollment_http_client()));
    return DoubaoEnrollmentClient(std::move(api_key), std::move(*network));
}

boost::asio::awaitable<Result<json::Value, VoiceEnrollmentError>> DoubaoEnrollmentClient::post(
    std::string operation, json::Value body, bool may_take_effect) const {
    auto key = enrollment_key_header_value(std::string_view(), api_key_);
    if (!key) co_return fail(key.error());
    EnrollmentRequest request;
    request.url = base_url_ + "/" + operation;
    request.headers.emplace_back(std::string("X-Api-Key"), std::move(*key));
    request.headers.emplace_back(std::string("X-Api-Request-Id"), new_uuid_v4());
    request.body = body.dump();
    co_return co_await send_enrollment_request(network_, std::move(request), api_key_, may_take_effect);
}

boost::asio::awaitable<Result<DoubaoVoiceStatus, VoiceEnrollmentError>> DoubaoEnrollmentClient::query_voice(
    DoubaoVoiceSlot slot) const {
    auto selector = doubao_slot_selector(slot);
    if (!selector) co_return fail(selector.error());
    auto reply = co_await post("get_voice", std::move(*selector), false);
    if (!reply) co_return fail(reply.error());
    co_return parse_doubao_voice_status(*reply, slot, false);
}

boost::asio::awaitable<Result<DoubaoVoiceStatus, VoiceEnrollmentError>> DoubaoEnrollmentClient::clone_voice(
    DoubaoVoiceSlot slot, std::span<const std::uint8_t> wav, std::string language,
    std::optional<std::string> demo_text, std::optional<std::string> transcript) const {
    if (auto checked = check_voice_reference(wav, false); !checked) co_return fail(checked.error());
    if (language != "zh" && language != "en") co_return fail(Error::invalid("voice reference language must be zh or en"));
    if (demo_text && !demo_text->empty()) {
        const std::size_t chars = utf8::count_chars(*demo_text);
        if (chars < 4 || chars > 300) co_return fail(Error::invalid("doubao demo text must contain 4..300 characters"));
    }
    auto body = doubao_slot_selector(slot);
    if (!body) co_return fail(body.error());
    (*body)["audio"] = {{"data", base64_encode(wav)}, {"format", "wav"}};
    (*body)["language"] = language == "zh" ? 0 : 1;
    if (demo_text && !demo_text->empty()) (*body)["extra_params"] = {{"demo_text", *demo_text}};
    if (transcript && !transcript->empty()) {
        if (utf8::count_chars(*transcript) > kVoiceReferenceTextMaxChars) {
            co_return fail(Error::invalid("voice reference text is too long"));
        }
        (*body)["text"] = *transcript;
    }
    auto reply = co_await post("voice_clone", std::move(*body), true);
    if (!reply) co_return fail(reply.error());
    co_return parse_doubao_voice_status(*reply, slot, true);
}

boost::asio::awaitable<DoubaoCreationOutcome> run_doubao_voice_creation(DoubaoCreationInput input,
                                                                        std::optional<EnrollmentNetwork> network) {
    auto client = DoubaoEnrollmentClient::create(input.api_key, std::move(network));
    if (!client) co_return client.error();
    auto queried = co_await client->query_voice(input.slot);
    if (!queried) co_return queried.error();
    switch (queried->state) {
        case DoubaoVoiceState::Active:
            co_return DoubaoCreationRefusal{5};
        case DoubaoVoiceState::Training:
            co_return std::move(*queried);
        default:
            break;
    }
    if (queried->available_training_times == 0u) co_return DoubaoCreationRefusal{7};
    const bool existing = queried->state == DoubaoVoiceState::Ready || queried->state == DoubaoVoiceState::Failed;
    if (existing && !input.confirm_retraining) co_return DoubaoCreationRefusal{8};
    auto cloned = co_await client->clone_voice(input.slot, input.wav, input.language, input.demo_text, input.transcript);
    if (!cloned) co_return cloned.error();
    co_return std::move(*cloned);
}

}  // namespace orvane
