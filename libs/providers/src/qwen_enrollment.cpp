/*
 * Registers a recorded voice with the Qwen customization service and gives back the cloned voice
 * it created. QwenEnrollmentClient::create checks the key and fixes the address for one scope;
 * create_voice then checks its input, sends one request and has parse_qwen_enrollment_output read
 * the reply against that same scope. Input errors are returned before the request is sent. Errors
 * in the reply's shape are marked as having an unknown result, because by then the service may
 * already have made the voice.
 */
#include "orvane/providers/qwen_enrollment.hpp"

#include <fmt/format.h>

#include "orvane/core/base64.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "orvane/providers/voice_validation.hpp"

namespace orvane {

namespace {

std::string_view public_host(QwenRegion region) {
    return region == QwenRegion::Intl ? kQwenIntlHost : kQwenBeijingHost;
}

// "<region service name>.<vendor domain>", the part after "<workspace>." of a workspace host.
std::string_view workspace_domain(QwenRegion region) {
    return region == QwenRegion::Intl ? kQwenIntlWorkspaceDomain : kQwenBeijingWorkspaceDomain;
}

}  // namespace

bool qwen_preferred_name_ok(std::string_view name) {
    // The size counts bytes, which equals characters here because the loop admits ASCII alone: a
    // letter such as "é" fails on its first byte.
    if (name.empty() || name.size() > 16) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

Result<std::string, VoiceEnrollmentError> qwen_customization_url(const QwenVoiceScope& scope) {
    // An empty workspace is a valid scope and selects the region's public host; the check below is
    // for ids that are present.
    if (scope.workspace_id.empty()) return fmt::format("https://{}{}", public_host(scope.region), kQwenCustomizationPath);
    // The id becomes the first part of the host name, so it is checked before it is put into the
    // address.
    ORVANE_TRY(validate_qwen_workspace_id(scope.workspace_id));
    return fmt::format("https://{}.{}{}", scope.workspace_id, workspace_domain(scope.region), kQwenCustomizationPath);
}

Result<QwenClonedVoice, VoiceEnrollmentError> parse_qwen_enrollment_output(const json::Value& output,
                                                                          const QwenVoiceScope& scope,
                                                                          bool result_unknown) {
    // The caller says whether the result is unknown, and each failure below carries that answer
    // unchanged.
    const auto invalid = [&] { return VoiceEnrollmentError{VoiceEnrollmentError::InvalidResponse{result_unknown}}; };
    if (!output.is_object()) return fail(invalid());
    const auto voice = output.find("voice");
    const auto model = output.find("target_model");
    // The end tests come before the type tests, since an iterator at the end must not be
    // dereferenced.
    if (voice == output.end() || !voice->is_string() || model == output.end() || !model->is_string()) {
        return fail(invalid());
    }
    QwenClonedVoice created{voice->get<std::string>(), model->get<std::string>(), scope, std::nullopt};
    if (const auto when = output.find("gmt_create"); when != output.end() && when->is_string()) {
        std::string text = when->get<std::string>();
        // The creation time is optional: one that is absent, not a text or longer than 64 bytes is
        // left out, and the voice is still accepted.
        if (text.size() <= 64) created.created_at = std::move(text);
    }
    // A well-formed reply is still refused when its voice does not pass the check for the scope it
    // was requested in.
    if (!created.validate_for_scope(scope)) return fail(invalid());
    return created;
}

Result<QwenEnrollmentClient, VoiceEnrollmentError> QwenEnrollmentClient::create(std::string api_key,
                                                                               QwenVoiceScope scope,
                                                                               std::optional<EnrollmentNetwork> network) {
    ORVANE_TRY(check_enrollment_key(api_key));
    // Built while the scope is still intact; the return below moves it into the client, so url and
    // scope name the same region and workspace.
    std::string url = ORVANE_TRY(qwen_customization_url(scope));
    // A client is built only when the caller passes none, and a failure to build it is returned as
    // the error of create.
    if (!network) network.emplace(ORVANE_TRY(build_enrollment_http_client()));
    return QwenEnrollmentClient(std::move(api_key), std::move(url), std::move(scope), std::move(*network));
}

// The coroutine reads the client's address, key, network and scope through this, so the client
// must outlive the awaited call. The wav bytes are only borrowed and must stay valid until they
// are encoded; an asio awaitable does not start before it is awaited. The strings are taken by
// value and live in the coroutine.
boost::asio::awaitable<Result<QwenClonedVoice, VoiceEnrollmentError>> QwenEnrollmentClient::create_voice(
    std::string preferred_name, std::span<const std::uint8_t> wav, std::string language,
    std::optional<std::string> transcript) const {
    using Error = VoiceEnrollmentError;
    if (auto checked = check_voice_reference(wav, true); !checked) co_return fail(checked.error());
    if (!qwen_preferred_name_ok(preferred_name)) {
        co_return fail(Error::invalid("qwen voice name must be 1..16 ASCII letters, digits or underscores"));
    }
    if (language != "zh" && language != "en") co_return fail(Error::invalid("voice reference language must be zh or en"));

    std::string data = "data:audio/wav;base64,";
    // Encoded straight behind the prefix, so the recording's base64 form needs no second string;
    // three bytes of wav add four characters.
    base64_encode_append(data, wav);
    json::Value input = {{"action", "create"},
                         {"target_model", kQwenCloneTargetModel},
                         {"preferred_name", preferred_name},
                         {"language", language},
                         {"audio", {{"data", std::move(data)}}}};
    // An empty transcript counts as none, and the request then has no "text" member.
    if (transcript && !transcript->empty()) {
        // The limit is in characters, not bytes: a Chinese character of three UTF-8 bytes counts
        // once.
        if (utf8::count_chars(*transcript) > kVoiceReferenceTextMaxChars) {
            co_return fail(Error::invalid("voice reference text is too long"));
        }
        input["text"] = *transcript;
    }
    const json::Value body = {{"model", kQwenEnrollmentModel},
                              {"parameters", {{"voice_clone_mode", "normal"}}},
                              {"input", std::move(input)}};
    // The key is turned into a header value before the request is filled in, so a key that cannot
    // be one ends the call with nothing sent.
    auto authorization = enrollment_key_header_value(std::string_view("Bearer "), api_key_);
    if (!authorization) co_return fail(authorization.error());
    EnrollmentRequest request;
    request.url = url_;
    request.headers.emplace_back(std::string("Authorization"), std::move(*authorization));
    request.body = body.dump();
    auto reply = co_await send_enrollment_request(network_, std::move(request), api_key_, true);
    if (!reply) co_return fail(reply.error());
    if (!reply->is_object()) co_return fail(Error{Error::InvalidResponse{true}});
    const auto output = reply->find("output");
    // A reply without "output" gets the same error as one that is no object, again with the result
    // marked unknown.
    if (output == reply->end()) co_return fail(Error{Error::InvalidResponse{true}});
    co_return parse_qwen_enrollment_output(*output, scope_, true);
}

}  // namespace orvane
