// The HTTP client: one request and its response over plain TCP (loopback) or TLS.
#include "orvane/core/net/http_client.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <fmt/format.h>

#include "net_internal.hpp"
#include "net_text.hpp"

namespace orvane::net {

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using detail::Clock;
using detail::Deadline;
using detail::StepLimit;
using detail::use_tuple;

// Sends one HTTP/1.1 request over a connection opened for it alone and returns the whole response
// in memory. http_request checks the URL and the plain-text rule and turns the caller's request
// into a Beast message before it touches the network, so bad input costs no connection. It then
// picks a proxy, starts the overall deadline and opens a plain or TLS transport. The exchange
// template runs the same write and read steps on either kind of stream under a single StepLimit,
// whose expiry closes the socket. Failures come back as a NetError holding the stage reached, and
// the HTTP status too once a response head has arrived.
Result<http::request<http::string_body>, NetError> build_request(HttpRequest& request, const NetUrl& url) {
    // The method goes into the request line as given, so a space or line break in it would change
    // that line: "GET /x" is refused because neither the space nor the slash is a token character.
    if (!detail::is_token(request.method))
        return fail(detail::make_error(NetStage::Request, NetErrorKind::NotAllowed, "invalid method"));
    http::request<http::string_body> out;
    out.method_string(request.method);
    out.target(url.target);
    // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1.
    out.version(11);
    // Every header is checked before the first one is copied. The error quotes the name only,
    // which keeps a value such as a credential out of messages.
    for (const auto& [name, value] : request.headers) {
        if (!detail::is_token(name) || !detail::is_field_value(value)) {
            return fail(detail::make_error(NetStage::Request, NetErrorKind::NotAllowed,
                                           fmt::format("invalid header \"{}\"", name)));
        }
    }
    const HeaderList& given = request.headers;
    // The defaults here and below apply only when the caller gave no such header. The lookup
    // ignores case, so a caller's "HOST" also suppresses the default and no second Host line is
    // sent.
    if (!find_header(given, "host")) out.set(http::field::host, url.host_header());
    // insert keeps repeated names as separate fields, where set would leave only the last one.
    for (const auto& [name, value] : given) out.insert(name, value);
    if (request.client_headers) {
        if (!find_header(given, "user-agent")) out.set(http::field::user_agent, "Orvane");
        // One request per connection: the server may close as soon as it has answered.
        if (!find_header(given, "connection")) out.set(http::field::connection, "close");
    }
    out.body() = std::move(request.body);
    // Derives the framing headers from the body's size, so it has to follow the line that stores
    // the body.
    out.prepare_payload();
    return out;
}

// An expired limit takes precedence over the parser's codes: closing the socket on expiry can
// itself surface as a broken read, and that has to be reported as a timeout. The codes picked out
// here get their own kind and text; the rest go to step_error.
NetError read_error(const boost::system::error_code& ec, bool expired, Clock::duration limit, std::size_t body_limit) {
    if (!expired) {
        if (ec == http::error::body_limit) {
            return detail::make_error(NetStage::Response, NetErrorKind::TooLarge,
                                      fmt::format("response body exceeds the limit of {} bytes", body_limit));
        }
        if (ec == http::error::header_limit) {
            return detail::make_error(NetStage::Response, NetErrorKind::TooLarge, "response header too large");
        }
        if (ec == http::error::end_of_stream) {
            return detail::make_error(NetStage::Response, NetErrorKind::EndOfStream,
                                      "connection closed before the response");
        }
        if (ec == http::error::partial_message) {
            return detail::make_error(NetStage::Response, NetErrorKind::EndOfStream,
                                      "connection ended in the middle of the response");
        }
    }
    return detail::step_error(NetStage::Response, ec, expired, limit);
}

template <class Stream>
asio::awaitable<Result<HttpResponse, NetError>> exchange(Stream& stream, http::request<http::string_body> request,
                                                         HttpOptions options, Deadline deadline) {
    auto executor = co_await asio::this_coro::executor;
    // One limit covers the write and both reads together. With an exchange limit of 30 s and 4 s
    // left until the deadline it is 4 s; with the deadline already past it is zero.
    const Clock::duration limit = deadline.clamp(options.exchange);
    // The handler holds a reference to the stream, which the caller keeps alive until this
    // coroutine ends. lowest_layer gives the TCP socket for both stream types, so expiry closes it
    // without a TLS shutdown.
    StepLimit step(executor, limit, [&stream] {
        boost::system::error_code ignored;
        stream.lowest_layer().close(ignored);
    });

    auto [write_ec, written] = co_await http::async_write(stream, request, use_tuple);
    (void)written;
    if (write_ec) co_return fail(detail::step_error(NetStage::Request, write_ec, step.expired(), limit));

    // Both reads must share this buffer and parser, since the read that completes the head may
    // already have taken in the first bytes of the body.
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Must be set before the head is read, because a declared length is checked against it at that
    // point.
    parser.body_limit(options.body_limit);
    // The head first, so that a failure while the body is read can say which status it carried:
    // callers must never resend a request that the server has already answered.
    auto [head_ec, head_read] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
    (void)head_read;
    boost::system::error_code read_ec = head_ec;
    if (!head_ec) {
        auto [body_ec, body_read] = co_await http::async_read(stream, buffer, parser, use_tuple);
        (void)body_read;
        read_ec = body_ec;
    }
    // Stops the timer from closing the socket later. expired() keeps its value after this, so the
    // error below can still tell a timeout from other failures.
    step.finish();
    if (read_ec) {
        NetError error = read_error(read_ec, step.expired(), limit, options.body_limit);
        // A Content-Length over the cap is refused as the head completes: the head did arrive.
        const bool head_arrived = !head_ec || head_ec == http::error::body_limit;
        if (head_arrived) error.http_status = parser.get().result_int();
        co_return fail(std::move(error));
    }

    auto message = parser.release();
    HttpResponse response;
    response.status = message.result_int();
    // The fields are views into the message, hence the copies. A repeated field, such as
    // Set-Cookie, gives one entry for each occurrence, in order.
    for (const auto& field : message) {
        response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    response.body = std::move(message.body());
    // The body's framing already told us the response is whole, so the connection is simply
    // closed; a TLS close_notify would add a round trip for nothing.
    boost::system::error_code ignored;
    stream.lowest_layer().close(ignored);
    co_return response;
}

}  // namespace

asio::awaitable<Result<HttpResponse, NetError>> http_request(TlsClientConfig config, HttpRequest request,
                                                             HttpOptions options) {
    auto url = parse_net_url(request.url);
    if (!url) co_return fail(std::move(url.error()));
    if (url->scheme != UrlScheme::Http && url->scheme != UrlScheme::Https) {
        co_return fail(
            detail::make_error(NetStage::Url, NetErrorKind::NotAllowed, "an HTTP request needs an http or https URL"));
    }
    if (auto allowed = check_plain_text_allowed(*url); !allowed) co_return fail(std::move(allowed.error()));
    // This moves the body out of request but leaves its URL in place, which the proxy lookup below
    // still needs.
    auto message = build_request(request, *url);
    if (!message) co_return fail(std::move(message.error()));

    // A proxy set in the options wins, and the lookup is then not called. A failed lookup ends the
    // request; it does not fall back to a direct connection.
    if (!options.proxy && config.proxy_lookup()) {
        auto proxy = (*config.proxy_lookup())(request.url);
        if (!proxy) co_return fail(std::move(proxy.error()));
        options.proxy = std::move(*proxy);
    }
    // The clock starts here, so time spent in the proxy lookup does not count towards the total.
    // Connecting and the exchange share what follows.
    const Deadline deadline = Deadline::after(options.total);
    auto transport = co_await detail::open_transport(config, *url, options.connect, deadline, options.proxy);
    if (!transport) co_return fail(std::move(transport.error()));
    // The transport lives in this coroutine's frame, so the await has to happen here: exchange
    // only borrows the stream.
    if (transport->tls) co_return co_await exchange(*transport->tls, std::move(*message), options, deadline);
    co_return co_await exchange(*transport->plain, std::move(*message), options, deadline);
}

}  // namespace orvane::net
