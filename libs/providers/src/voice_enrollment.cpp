/*
 * Checks a key and a voice sample locally, posts one enrollment request and turns the outcome into
 * JSON or a typed error. send_enrollment_request deals with transport failures itself and hands a
 * complete reply to read_enrollment_reply. Both work out whether the service may have acted
 * although the caller gets an error; that can be true only if the caller passed `may_take_effect`.
 */
#include "orvane/providers/voice_enrollment.hpp"

#include "orvane/core/net/http_client.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/system_proxy.hpp"
#include "orvane/providers/safe_error_code.hpp"

namespace orvane {

namespace {

bool is_2xx(unsigned status) { return status >= 200 && status <= 299; }
bool is_4xx(unsigned status) { return status >= 400 && status <= 499; }

// Clamped, not cut off: 65736 would otherwise wrap round to 200 and read as a success.
std::uint16_t status_u16(unsigned status) { return static_cast<std::uint16_t>(status > 0xFFFF ? 0xFFFF : status); }

// Nothing of the request left this computer before these stages failed.
bool before_sending(net::NetStage stage) {
    switch (stage) {
        case net::NetStage::Setup:
        case net::NetStage::Url:
        case net::NetStage::Resolve:
        case net::NetStage::Connect:
        case net::NetStage::Tls:
        case net::NetStage::Proxy:
            return true;
        // From any other stage on, part of the request may have gone out, so the outcome counts as
        // unknown.
        default:
            return false;
    }
}

// "code" absent, or the JSON integer 0 or 20000000 (not a float, not a text).
bool code_counts_as_success(const json::Value* code) {
    if (code == nullptr) return true;
    // The unsigned case comes first because a value above the int64_t range must not be read as a
    // signed one.
    if (code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        return value == 0 || value == 20'000'000;
    }
    if (code->is_number_integer()) {
        const auto value = code->get<std::int64_t>();
        return value == 0 || value == 20'000'000;
    }
    return false;
}

}  // namespace

Result<EnrollmentNetwork, VoiceEnrollmentError> build_enrollment_http_client(EnrollmentLimits limits) {
    auto tls = net::TlsClientConfig::from_environment();
    if (!tls) return fail(VoiceEnrollmentError::invalid("cannot initialize voice enrollment client"));
    // The voice services are reached through the system's proxy, as the sessions are.
    return EnrollmentNetwork{tls->with_proxy_lookup(platform::http_proxy_lookup(platform::system_proxy())), limits};
}

Status<VoiceEnrollmentError> check_enrollment_key(std::string_view api_key) {
    // Trimmed for this test only; a key with spaces around it passes and is used as given.
    if (utf8::trim(api_key).empty()) return fail(VoiceEnrollmentError{VoiceEnrollmentError::MissingApiKey{}});
    for (const char c : api_key) {
        const auto byte = static_cast<unsigned char>(c);
        // A line break in the key would end the header line early. Tab and bytes from 0x80 up
        // pass; without the cast to unsigned, the latter would be negative where char is signed
        // and fail the first comparison.
        if ((byte < 0x20 && byte != 0x09) || byte == 0x7F) {
            return fail(VoiceEnrollmentError::invalid("invalid voice enrollment api key"));
        }
    }
    return {};
}

Result<std::string, VoiceEnrollmentError> enrollment_key_header_value(std::string_view prefix, std::string_view api_key) {
    ORVANE_TRY(check_enrollment_key(api_key));
    std::string value(prefix);
    value.append(api_key);
    return value;
}

Status<VoiceEnrollmentError> check_voice_reference(std::span<const std::uint8_t> wav, bool for_json_base64) {
    // Does no bounds check of its own, so the size test below must stay in front of the calls.
    const auto at = [&](std::size_t offset, std::string_view tag) {
        return std::equal(tag.begin(), tag.end(), wav.begin() + static_cast<std::ptrdiff_t>(offset),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (wav.size() < 44 || !at(0, "RIFF") || !at(8, "WAVE")) {
        return fail(VoiceEnrollmentError::invalid("voice reference must be a WAV file"));
    }
    // Base64 turns each started group of 3 bytes into 4 characters: 44 bytes give (44 + 2) / 3 =
    // 15 groups, 60 characters.
    const std::size_t groups = (wav.size() + 2) / 3;
    if (wav.size() > kVoiceReferenceMaxBytes || (for_json_base64 && groups > kVoiceReferenceMaxBase64Groups)) {
        return fail(VoiceEnrollmentError::invalid("voice reference exceeds upload size limit"));
    }
    return {};
}

// The parameters are taken by value because the coroutine still uses them after it has been
// suspended, when a caller's temporaries may be gone. The key is not added to the headers here:
// `request.headers` must already carry whatever the service needs.
boost::asio::awaitable<Result<json::Value, VoiceEnrollmentError>> send_enrollment_request(
    EnrollmentNetwork network, EnrollmentRequest request, std::string api_key, bool may_take_effect) {
    using Error = VoiceEnrollmentError;
    net::HttpRequest http;
    http.method = "POST";
    http.url = std::move(request.url);
    http.headers = std::move(request.headers);
    http.headers.emplace_back("Content-Type", "application/json");
    http.body = std::move(request.body);

    net::HttpOptions options;
    options.connect.resolve = network.limits.connect;
    options.connect.connect = network.limits.connect;
    options.connect.tls_handshake = network.limits.connect;
    options.exchange = network.limits.request;
    options.body_limit = kEnrollmentReplyLimit;

    auto reply = co_await net::http_request(network.tls, std::move(http), options);
    if (!reply) {
        const net::NetError& error = reply.error();
        if (error.head_received()) {
            // The service answered; only its body was too large or could not be read.
            co_return fail(Error{Error::InvalidResponse{may_take_effect && !is_4xx(error.http_status)}});
        }
        co_return fail(Error{Error::Request{error.timed_out(), may_take_effect && !before_sending(error.stage)}});
    }

    co_return read_enrollment_reply(reply->status, reply->body, api_key, may_take_effect);
}

Result<json::Value, VoiceEnrollmentError> read_enrollment_reply(unsigned status, std::string_view body,
                                                                std::string_view api_key, bool may_take_effect) {
    using Error = VoiceEnrollmentError;
    const bool maybe_acted = may_take_effect && !is_4xx(status);
    auto document = json::parse(body, json::ParseOptions{.max_bytes = kEnrollmentReplyLimit,
                                                         .depth_allowance = json::kDefaultDepthAllowance,
                                                         .duplicate_keys = json::DuplicateKeys::FailOnRead});
    if (!document) {
        // A 502 with an HTML body ends as Rejected with status 502 and no code, a 200 with the
        // same body as InvalidResponse.
        if (is_2xx(status)) return fail(Error{Error::InvalidResponse{maybe_acted}});
        return fail(Error{Error::Rejected{status_u16(status), std::nullopt, maybe_acted}});
    }
    const json::Value& value = document->value();
    const json::Value* code = nullptr;
    // A reply that is an array or a plain value has no code and passes on a 2xx status, so callers
    // must check the shape of what they get.
    if (value.is_object()) {
        if (const auto found = value.find("code"); found != value.end()) code = &*found;
    }
    if (code_counts_as_success(code) && is_2xx(status)) return value;
    // Differs from `maybe_acted` on 2xx: a 200 with a failure code is a clear refusal by the
    // service, so the result is known. A 500 leaves it unknown.
    return fail(Error{Error::Rejected{status_u16(status), safe_error_code(code, api_key),
                                      may_take_effect && !is_2xx(status) && !is_4xx(status)}});
}

}  // namespace orvane
