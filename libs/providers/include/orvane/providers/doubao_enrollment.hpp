// The Doubao voice API: "get_voice" (what a slot holds) and "voice_clone" (train or retrain the
// slot's voice from a reference recording), the reading of their replies, and the sequence a
// Doubao voice creation runs (query, decide, upload). No control of the window reaches it yet;
// it fixes the meaning of the Doubao records settings.toml can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment.hpp"
#include "orvane/providers/voice_records.hpp"

namespace orvane {

// The vendor's speech API host; the development build reaches a fake through ORVANE_TEST_RESOLVE.
inline constexpr std::string_view kDoubaoSpeechHost = "openspeech.bytedance.com";
inline constexpr std::string_view kDoubaoVoiceApiPath = "/api/v3/tts";

// What a reply says about one slot.
struct DoubaoVoiceStatus {
    DoubaoVoiceSlot slot;
    std::string speaker_id;
    DoubaoVoiceState state = DoubaoVoiceState::NotFound;
    std::optional<std::uint32_t> model_type;  // 5 when the clone model is listed
    std::optional<std::uint32_t> available_training_times;
    std::optional<std::uint64_t> created_at_ms;
    std::optional<std::string> demo_audio;  // at most 8192 bytes

    // The voice as translation may use it: Invalid "doubao voice model is unavailable" without a
    // model type, else the voice when validate_for_translation accepts it (its error otherwise).
    Result<DoubaoClonedVoice, VoiceEnrollmentError> to_cloned_voice() const;

    friend bool operator==(const DoubaoVoiceStatus&, const DoubaoVoiceStatus&) = default;
};

// {"speaker_id": id} for a prepaid slot; {"speaker_id": "custom_speaker_id", "custom_speaker_id":
// name} for a postpaid one; the slot check's error otherwise.
Result<json::Value, VoiceEnrollmentError> doubao_slot_selector(const DoubaoVoiceSlot& slot);

// Reads a reply of either operation for `slot`; every failure is InvalidResponse {result_unknown}.
// "status" must be an integer 0..4; the speaker id ("speaker_id", or the slot's own id for a
// NotFound reply without one) must be 1..256 of [A-Za-z0-9_.-] and belong to the slot. Pure.
Result<DoubaoVoiceStatus, VoiceEnrollmentError> parse_doubao_voice_status(const json::Value& reply,
                                                                         const DoubaoVoiceSlot& slot,
                                                                         bool result_unknown);

class DoubaoEnrollmentClient {
public:
    // The key rules, then the HTTP client (`network` when given, else the product's).
    static Result<DoubaoEnrollmentClient, VoiceEnrollmentError> create(std::string api_key,
                                                                      std::optional<EnrollmentNetwork> network = {});

    // POST <base>/<operation> with "X-Api-Key" and a fresh "X-Api-Request-Id" (version-4 UUID).
    boost::asio::awaitable<Result<json::Value, VoiceEnrollmentError>> post(std::string operation, json::Value body,
                                                                          bool may_take_effect) const;

    // "get_voice" for the slot; never result_unknown.
    boost::asio::awaitable<Result<DoubaoVoiceStatus, VoiceEnrollmentError>> query_voice(DoubaoVoiceSlot slot) const;

    // "voice_clone": checks the recording (no base64 limit), the language ("zh" or "en"), a
    // non-empty demo text (4..300 characters), the slot and a non-empty transcript (at most 2000
    // characters) before anything is sent; then posts with may_take_effect true.
    boost::asio::awaitable<Result<DoubaoVoiceStatus, VoiceEnrollmentError>> clone_voice(
        DoubaoVoiceSlot slot, std::span<const std::uint8_t> wav, std::string language,
        std::optional<std::string> demo_text, std::optional<std::string> transcript) const;

    // "https://openspeech.bytedance.com/api/v3/tts".
    const std::string& base_url() const noexcept { return base_url_; }

private:
    DoubaoEnrollmentClient(std::string api_key, EnrollmentNetwork network);

    std::string api_key_;
    std::string base_url_;
    EnrollmentNetwork network_;
};

// How a Doubao creation ended without an upload decision error: the slot's status, a refusal
// with a wizard notice code (5 the voice is active, 7 no training left, 8 retraining needs the
// user's confirmation), or an enrollment error.
struct DoubaoCreationRefusal {
    std::uint32_t notice_code = 0;
    friend bool operator==(const DoubaoCreationRefusal&, const DoubaoCreationRefusal&) = default;
};
using DoubaoCreationOutcome = std::variant<DoubaoVoiceStatus, DoubaoCreationRefusal, VoiceEnrollmentError>;

struct DoubaoCreationInput {
    std::string api_key;
    DoubaoVoiceSlot slot;
    std::span<const std::uint8_t> wav;  // must outlive the sequence
    std::string language;
    std::optional<std::string> demo_text;
    std::optional<std::string> transcript;
    bool confirm_retraining = false;
};

// Query first; then, by the queried status: Active refuses (5); Training ends with that status;
// no training left refuses (7); Ready or Failed without confirmation refuses (8); otherwise the
// upload's status ends it.
boost::asio::awaitable<DoubaoCreationOutcome> run_doubao_voice_creation(DoubaoCreationInput input,
                                                                        std::optional<EnrollmentNetwork> network = {});

}  // namespace orvane
