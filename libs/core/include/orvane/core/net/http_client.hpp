// One HTTP request, one response, over a fresh connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::net {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // https://..., or http://... to a loopback host only
    // Sent as given after Host. "Host", "User-Agent", "Connection: close" and "Content-Length"
    // are supplied unless present here.
    HeaderList headers;
    std::string body;
    // False: of those four only "Host" and "Content-Length" (for a body) are supplied, for a
    // request that must carry no header of the program's own.
    bool client_headers = true;
};

struct HttpResponse {
    unsigned status = 0;
    HeaderList headers;
    std::string body;

    std::optional<std::string_view> header(std::string_view name) const noexcept { return find_header(headers, name); }
};

struct HttpOptions {
    ConnectLimits connect;
    // Writing the request and reading the whole response.
    std::chrono::milliseconds exchange{15'000};
    // When set, also bounds everything from resolution to the last byte; whichever limit passes
    // first ends the step it falls in.
    std::optional<std::chrono::milliseconds> total;
    // Responses with a larger body fail with kind TooLarge (stage Response).
    std::size_t body_limit = 1024 * 1024;
    // Reach an https server through this proxy's CONNECT tunnel. None: the configuration's
    // proxy lookup decides (TlsClientConfig::with_proxy_lookup), else the request goes direct.
    // A plain http URL with a proxy is refused.
    std::optional<HttpProxy> proxy;
};

// Sends `request` over a new connection (TLS for https, with the certificate checked against the
// URL's host) and reads the whole response; any status is a response, not an error. The
// connection is closed afterwards. Runs on the calling coroutine's executor, which must be a
// single-threaded io_context (its timers and the socket share that thread). Errors name the
// stage: Url (bad URL, plain http to a non-loopback host), Resolve, Connect, Proxy (the tunnel, with
// its complete message), Tls, Request,
// Response; kind TimedOut when a limit passed, TooLarge for a body over the cap, EndOfStream
// when the server closed before the response was complete, Cancelled when the caller was
// cancelled. When the head arrived and only its body failed (over the cap, a time limit, the
// connection ending), the error carries the head's status (NetError::head_received()), so a
// caller can tell an answered request from one that got no answer at all. Redirects are
// never followed: a 3xx is returned like any other status.
boost::asio::awaitable<Result<HttpResponse, NetError>> http_request(TlsClientConfig config, HttpRequest request,
                                                                    HttpOptions options = {});

}  // namespace orvane::net
