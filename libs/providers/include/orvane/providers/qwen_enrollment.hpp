// Creating a cloned Qwen voice: one JSON request to the Qwen voice customization API with the
// reference recording, a preferred name, the recording's language and optionally its transcript.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment.hpp"
#include "orvane/providers/voice_records.hpp"

namespace orvane {

inline constexpr std::string_view kQwenCustomizationPath = "/api/v1/services/audio/tts/customization";
inline constexpr std::string_view kQwenEnrollmentModel = "qwen-voice-enrollment";

// "https://<host>/api/v1/services/audio/tts/customization": the region's public host without a
// workspace, else "<workspace>.<region service name>.<workspace domain>". A workspace id that
// breaks the workspace rule gives Invalid "invalid qwen voice workspace".
Result<std::string, VoiceEnrollmentError> qwen_customization_url(const QwenVoiceScope& scope);

// The created voice from the reply's "output": "voice" and "target_model" must be texts, and
// the voice must pass validate_for_scope for `scope`; "gmt_create" is kept when it is a text of
// at most 64 bytes. Every failure is InvalidResponse {result_unknown}. Pure.
Result<QwenClonedVoice, VoiceEnrollmentError> parse_qwen_enrollment_output(const json::Value& output,
                                                                          const QwenVoiceScope& scope,
                                                                          bool result_unknown);

// One creation attempt's client. Not copyable state beyond its configuration; any thread.
class QwenEnrollmentClient {
public:
    // The key rules, then the URL of the scope, then the HTTP client (`network` when given, else
    // the product's from the environment).
    static Result<QwenEnrollmentClient, VoiceEnrollmentError> create(std::string api_key, QwenVoiceScope scope,
                                                                    std::optional<EnrollmentNetwork> network = {});

    // Checks the recording (base64 limits), the name (1..16 ASCII letters, digits or '_'), the
    // language ("zh" or "en") and the transcript (at most 2000 characters; an empty one is left
    // out) before anything is sent; then posts with may_take_effect true. A reply without
    // "output" is InvalidResponse {true}. Runs on the caller's single-threaded io_context.
    boost::asio::awaitable<Result<QwenClonedVoice, VoiceEnrollmentError>> create_voice(
        std::string preferred_name, std::span<const std::uint8_t> wav, std::string language,
        std::optional<std::string> transcript) const;

    const std::string& url() const noexcept { return url_; }
    const QwenVoiceScope& scope() const noexcept { return scope_; }

private:
    QwenEnrollmentClient(std::string api_key, std::string url, QwenVoiceScope scope, EnrollmentNetwork network)
        : api_key_(std::move(api_key)), url_(std::move(url)), scope_(std::move(scope)), network_(std::move(network)) {}

    std::string api_key_;
    std::string url_;
    QwenVoiceScope scope_;
    EnrollmentNetwork network_;
};

// The transcript and name rules shared with the creation form.
inline constexpr std::size_t kVoiceReferenceTextMaxChars = 2000;
bool qwen_preferred_name_ok(std::string_view name);

}  // namespace orvane
