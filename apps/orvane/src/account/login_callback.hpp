// The loopback callback of a Google sign-in or binding: the values of one attempt (state, PKCE),
// what a browser request on the listener must look like, and the page the browser is answered
// with. No sockets here (loopback_listener.hpp holds them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "account/account_state.hpp"

namespace orvane {

inline constexpr std::string_view kLoginCallbackPath = "/orvane/callback";
inline constexpr std::size_t kCallbackRequestLimit = 16384;
inline constexpr std::size_t kCallbackRequestLineLimit = 4096;

// The exact answer to every request that is not a valid callback (91 bytes).
inline constexpr std::string_view kCallbackBadRequest =
    "HTTP/1.1 400 Bad Request\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The outcome of one valid callback.
struct LoginCallback {
    enum class Kind : std::uint8_t {
        HandoffCode,               // sign-in succeeded at the service; `code` holds it
        BindingCode,               // binding succeeded at the service; `code` holds it
        IdentityConflict,          // the Google identity belongs to another account
        ReauthenticationRequired,  // binding refused until the user signs in again
        Cancelled,                 // the user cancelled at the authorization page
        ProviderError,             // any other error the service reported
    };
    Kind kind = Kind::ProviderError;
    std::string code;

    friend bool operator==(const LoginCallback&, const LoginCallback&) = default;
};

// 32 bytes of the system's random source as base64url without padding (43 characters).
std::string random_login_value();
// base64url without padding of the SHA-256 of the verifier's text (43 characters).
std::string pkce_code_challenge(std::string_view code_verifier);
// "http://127.0.0.1:PORT/orvane/callback".
std::string loopback_redirect_uri(std::uint16_t port);
// 43 characters of A-Z a-z 0-9 "-" "_".
bool is_login_code(std::string_view text);

// What the bytes received so far on a callback connection amount to.
struct CallbackHead {
    enum class Status : std::uint8_t { Incomplete, Rejected, Complete };
    Status status = Status::Incomplete;
    std::string request_line;  // when Complete
};
// Checks the accumulated request: at most 16384 bytes, a head ending in an empty line with
// nothing after it, a request line of at most 4096 bytes, UTF-8 request line and header lines,
// no Content-Length other than "0" and no Transfer-Encoding.
CallbackHead check_callback_request(std::string_view received);

// The callback a request line carries, for the listener on `port` waiting for `state`: GET of
// "/orvane/callback" over HTTP/1.1 with only the keys state, error and handoff_code (sign-in)
// or binding_code (binding), each at most once. The error names why a request was refused (never
// shown; the browser gets the 400 answer).
AccountResult<LoginCallback> parse_login_callback(std::string_view request_line, std::uint16_t port,
                                                  std::string_view state, bool binding);

// The result page for a status text: "login complete", "binding complete" and "cancelled" in it
// pick the signed-in, linked and cancelled pages; anything else the failure page. The status text
// itself is never shown.
std::string render_login_result_page(std::string_view status);
// The whole 200 answer carrying `page`.
std::string login_result_response(std::string_view page);

}  // namespace orvane
