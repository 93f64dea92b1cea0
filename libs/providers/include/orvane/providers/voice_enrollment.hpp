// What the two voice enrollment clients (Qwen customization, Doubao voice cloning) share: the key
// rules, the HTTPS client settings, the check of a reference recording before upload, and the one
// routine that sends a prepared POST and turns every outcome into the reply's JSON value or a
// VoiceEnrollmentError.
//
// The point of the routine is the `result_unknown` flag: for a request that can create or change
// a voice, each failure says whether the service may have acted anyway, so the caller records the
// attempt as unknown instead of failed and never repeats it blindly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment_error.hpp"

namespace orvane {

// Reply bodies above this are not read.
inline constexpr std::size_t kEnrollmentReplyLimit = 1024 * 1024;
// Reference recordings above this are not sent.
inline constexpr std::size_t kVoiceReferenceMaxBytes = 9'999'999;
// Groups of three bytes a recording sent as base64 inside JSON may have (base64 text of at most
// 9,999,976 characters).
inline constexpr std::size_t kVoiceReferenceMaxBase64Groups = 2'499'994;

// Time limits of one enrollment request. The defaults are the product's; tests shorten them.
struct EnrollmentLimits {
    // Name resolution, TCP connect and TLS handshake, each.
    std::chrono::milliseconds connect{10'000};
    // From sending the request until the reply body has been read.
    std::chrono::milliseconds request{60'000};
};

// The HTTP client of one enrollment client object: the TLS configuration (certificate and host
// name always checked) and the limits. Redirects are never followed and nothing is retried.
struct EnrollmentNetwork {
    net::TlsClientConfig tls;
    EnrollmentLimits limits;
};

// The product's client: the TLS configuration from the environment (system roots; the extra CA
// file and resolve overrides of the development build). Fails with Invalid "cannot initialize
// voice enrollment client".
Result<EnrollmentNetwork, VoiceEnrollmentError> build_enrollment_http_client(EnrollmentLimits limits = {});

// The key rules, in order: MissingApiKey when the key is empty after trimming Unicode white
// space; Invalid "invalid voice enrollment api key" when it holds a byte below 0x20 other than
// the tab, or 0x7F. The key itself is used as given (never trimmed).
Status<VoiceEnrollmentError> check_enrollment_key(std::string_view api_key);

// A header value made from a key ("Bearer <key>" for Qwen, the key itself for Doubao) after the
// key rules. The value is a secret: it is never logged or shown.
Result<std::string, VoiceEnrollmentError> enrollment_key_header_value(std::string_view prefix, std::string_view api_key);

// The cheap checks on a recording before upload, in order: at least 44 bytes with "RIFF" at 0 and
// "WAVE" at 8, else Invalid "voice reference must be a WAV file"; at most 9,999,999 bytes and,
// when it travels as base64 inside JSON, at most 2,499,994 three-byte groups, else Invalid "voice
// reference exceeds upload size limit". The format inside the WAV is the reference page's check.
Status<VoiceEnrollmentError> check_voice_reference(std::span<const std::uint8_t> wav, bool for_json_base64);

// A prepared POST with a JSON body.
struct EnrollmentRequest {
    std::string url;
    net::HeaderList headers;  // besides Content-Type, which is always application/json
    std::string body;
};

// Sends the request and reads the reply:
//   no reply (transport error, time-out)       Request {timed out, may_take_effect and a
//                                              connection existed}
//   declared or actual body above 1 MiB,       InvalidResponse {maybe_acted}
//   or the body could not be read
// and the rest as read_enrollment_reply:
//   body not JSON, status 2xx                  InvalidResponse {maybe_acted}
//   body not JSON, other status                Rejected {status, no code, maybe_acted}
//   JSON, 2xx, "code" absent / integer 0 /     the JSON value
//   integer 20000000
//   JSON, anything else                        Rejected {status, safe code text,
//                                              may_take_effect and status neither 2xx nor 4xx}
// where maybe_acted = may_take_effect and the status is not 4xx. A failure before the request
// could be written (URL, resolution, connect, TLS handshake) is a connect failure: nothing was
// sent, so the result is known. The code text is the reply's "code" through safe_error_code with
// the key. Runs on the caller's single-threaded io_context.
boost::asio::awaitable<Result<json::Value, VoiceEnrollmentError>> send_enrollment_request(
    EnrollmentNetwork network, EnrollmentRequest request, std::string api_key, bool may_take_effect);

// A reply that arrived whole (status and a body of at most 1 MiB), read as above. Pure.
Result<json::Value, VoiceEnrollmentError> read_enrollment_reply(unsigned status, std::string_view body,
                                                                std::string_view api_key, bool may_take_effect);

}  // namespace orvane
