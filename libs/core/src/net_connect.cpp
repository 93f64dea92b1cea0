// The steps every client takes before its protocol starts: resolve, connect, TLS.
#include <charconv>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

#include "net_internal.hpp"
#include "net_text.hpp"

namespace orvane::net::detail {

namespace {

// Shared so that connect_via_http_proxy can recognise this outcome by its text and word it
// differently; both places must keep using the constant.
constexpr std::string_view kNoAddressFound = "no address found";

// Waits for the lookup or for the limit, whichever comes first. The lookup itself cannot be
// interrupted (getaddrinfo runs to its end on Asio's resolver thread), so on a timeout its
// result is simply abandoned; the shared state keeps the resolver alive until it reports.
asio::awaitable<Result<std::vector<tcp::endpoint>, NetError>> resolve_bounded(std::string host, std::uint16_t port,
                                                                              Clock::duration limit) {
    auto executor = co_await asio::this_coro::executor;
    // Held jointly by this coroutine and the completion handler, which may run after the coroutine
    // has returned on a timeout. The handler therefore captures the shared_ptr and touches no
    // local of the coroutine.
    struct State {
        explicit State(const asio::any_io_executor& ex) : resolver(ex), wake(ex) {}
        tcp::resolver resolver;
        // Serves as both the time limit and the wake-up signal: the handler cancels it to end the
        // wait early.
        asio::steady_timer wake;
        bool done = false;
        boost::system::error_code ec;
        tcp::resolver::results_type results;
    };
    auto state = std::make_shared<State>(executor);
    state->wake.expires_after(limit);
    // numeric_service makes the resolver take the port as a number, so no service name lookup
    // takes place.
    state->resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                                  [state](const boost::system::error_code& ec, tcp::resolver::results_type results) {
                                      state->done = true;
                                      state->ec = ec;
                                      state->results = std::move(results);
                                      state->wake.cancel();
                                  });
    // The wait ends in three ways: the handler cancelled the timer (done is set), the limit ran
    // out (done unset, no wait_ec), or the wait itself was cancelled from outside (done unset,
    // wait_ec set). Since a finished lookup also leaves an error in wait_ec, done has to be tested
    // first.
    auto [wait_ec] = co_await state->wake.async_wait(use_tuple);
    if (!state->done) {
        state->resolver.cancel();
        if (wait_ec) co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Cancelled, wait_ec.message()));
        co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::TimedOut, limit_text(limit)));
    }
    if (state->ec) co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Failed, state->ec.message()));
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : state->results) endpoints.push_back(entry.endpoint());
    if (endpoints.empty()) co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Failed, std::string(kNoAddressFound)));
    co_return endpoints;
}

// The addresses to try for the URL's host: an override, an IP literal, or a lookup.
asio::awaitable<Result<std::vector<tcp::endpoint>, NetError>> endpoints_for(TlsClientConfig config, NetUrl url,
                                                                            Clock::duration limit) {
    // The override is consulted first, so it also applies to a host that is an IP literal, and it
    // may replace the port as well. The make_address overload used for it throws, so the override
    // has to hold an IP address, not a name.
    if (auto entry = config.resolve_override(url.host, url.port)) {
        co_return std::vector<tcp::endpoint>{
            tcp::endpoint(asio::ip::make_address(entry->address), entry->address_port)};
    }
    // The error_code overload makes this a test: a failure just means that the host is a name and
    // needs a lookup.
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(url.host, ec);
    if (!ec) co_return std::vector<tcp::endpoint>{tcp::endpoint(address, url.port)};
    co_return co_await resolve_bounded(url.host, url.port, limit);
}

}  // namespace

// The cast truncates towards zero: a limit of 1500 microseconds reads "limit 1 ms".
std::string limit_text(Clock::duration limit) {
    return fmt::format("limit {} ms", std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
}

// Turns the error code of a step into the error reported for it. Expiry must be tested first: the
// limit's callback closes the socket, which ends the pending operation with operation_aborted, and
// that would otherwise be reported as a cancellation.
NetError step_error(NetStage stage, const boost::system::error_code& ec, bool expired, Clock::duration limit) {
    if (expired) return detail::make_error(stage, NetErrorKind::TimedOut, limit_text(limit));
    if (ec == asio::error::operation_aborted) return detail::make_error(stage, NetErrorKind::Cancelled, ec.message());
    // stream_truncated is a TLS peer closing the connection without its closing alert; it is
    // grouped with a plain end of stream and a reset.
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || ec == asio::error::connection_reset) {
        return detail::make_error(stage, NetErrorKind::EndOfStream,
                                  fmt::format("connection ended unexpectedly ({})", ec.message()));
    }
    return detail::make_error(stage, NetErrorKind::Failed, ec.message());
}

// Resolves the host, then tries the addresses one after another in the order given, and returns
// the first socket that connects. If none does, the error of the last attempt is the one reported.
asio::awaitable<Result<tcp::socket, NetError>> connect_tcp(TlsClientConfig config, NetUrl url, ConnectLimits limits,
                                                           Deadline deadline) {
    auto executor = co_await asio::this_coro::executor;
    auto endpoints = co_await endpoints_for(config, url, deadline.clamp(limits.resolve));
    if (!endpoints) co_return fail(std::move(endpoints.error()));

    if (!url.is_tls()) {
        for (const auto& endpoint : *endpoints) {
            if (!endpoint.address().is_loopback()) {
                co_return fail(detail::make_error(
                    NetStage::Resolve, NetErrorKind::NotAllowed,
                    fmt::format("plain text to {}, which is not a loopback address", endpoint.address().to_string())));
            }
        }
    }

    // Declared before the step limit, whose callback refers to it, so that it is destroyed after
    // the limit.
    tcp::socket socket(executor);
    // A single limit covers the attempts together; it does not start again for the next address.
    const Clock::duration limit = deadline.clamp(limits.connect);
    StepLimit step(executor, limit, [&socket] {
        boost::system::error_code ignored;
        socket.close(ignored);
    });
    boost::system::error_code last;
    for (const auto& endpoint : *endpoints) {
        if (step.expired()) break;
        boost::system::error_code ignored;
        // A failed attempt leaves the socket open. Closing it lets async_connect reopen it with
        // the protocol of the next endpoint, which matters when an IPv4 address follows an IPv6
        // one.
        if (socket.is_open()) socket.close(ignored);
        auto [ec] = co_await socket.async_connect(endpoint, use_tuple);
        // A connect can succeed just as the limit runs out, and the callback has then closed the
        // socket; such a socket must not be returned.
        if (!ec && !step.expired()) {
            step.finish();
            // Turns off Nagle's algorithm so that small writes go out at once. A failure here
            // costs latency at worst and is ignored.
            socket.set_option(tcp::no_delay(true), ignored);
            co_return std::move(socket);
        }
        last = ec;
        // An abort comes from the expiry or from a cancellation, so trying further addresses would
        // be wrong in either case.
        if (ec == asio::error::operation_aborted) break;
    }
    co_return fail(step_error(NetStage::Connect, last, step.expired(), limit));
}

namespace {

NetError proxy_error(NetErrorKind kind, std::string text) {
    return detail::make_error(NetStage::Proxy, kind, std::move(text));
}

NetError proxy_timeout() { return proxy_error(NetErrorKind::TimedOut, "WebSocket proxy connection timed out"); }

// Visible ASCII and horizontal tabs: anything else could end the header line early.
bool is_header_safe(std::string_view value) {
    for (const char c : value) {
        // As an unsigned value, a byte of 0x80 or more compares above 0x7E and is refused, like
        // CR, LF and DEL.
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
    }
    return true;
}

// The status of a response head's first line when it opens a tunnel, else the status to
// report (0 when there is no decimal status that fits 16 bits).
struct ProxyAnswer {
    bool open = false;
    unsigned status = 0;
};

// Splits the first line at its first two spaces: "HTTP/1.1 200 OK" gives version "HTTP/1.1" and
// status text "200", which opens the tunnel. "HTTP/1.1 407 Denied" gives status 407 and stays
// closed.
ProxyAnswer read_status_line(std::string_view head) {
    const std::string_view line = head.substr(0, head.find('\n'));  // the CR stays, as sent
    const std::size_t first_space = line.find(' ');
    const std::string_view version = line.substr(0, first_space);
    std::string_view status_text;
    if (first_space != std::string_view::npos) {
        const std::string_view rest = line.substr(first_space + 1);
        status_text = rest.substr(0, rest.find(' '));
    }
    ProxyAnswer answer;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(status_text.data(), status_text.data() + status_text.size(), value);
    // The whole text has to be digits: "20x" stops the conversion early, and "70000" exceeds
    // 0xFFFF, so both are reported as status 0. The same holds for "200" followed directly by the
    // CR.
    const bool numeric = !status_text.empty() && ec == std::errc() && end == status_text.data() + status_text.size() &&
                         value <= 0xFFFF;
    answer.status = numeric ? value : 0;
    answer.open = numeric && (version == "HTTP/1.0" || version == "HTTP/1.1") && value >= 200 && value <= 299;
    return answer;
}

}  // namespace

// Connects to the proxy, sends CONNECT for the authority and reads the reply up to its empty line.
// The returned socket is positioned at the first byte of the tunnel.
asio::awaitable<Result<tcp::socket, NetError>> connect_via_http_proxy(TlsClientConfig config, HttpProxy proxy,
                                                                      std::string authority, ConnectLimits limits,
                                                                      Deadline deadline) {
    auto executor = co_await asio::this_coro::executor;
    if (proxy.host.empty()) co_return fail(proxy_error(NetErrorKind::Failed, "HTTP proxy has no host"));

    // Fixed once at the start, so that the lookup and the step limit count down to the same end.
    const Deadline tunnel{Clock::now() + deadline.clamp(proxy.limit)};
    tcp::socket socket(executor);
    // One limit over the whole tunnel; its expiry closes the socket, which ends whatever step
    // is pending. Resolution is bounded separately (it cannot be interrupted) by the same time.
    StepLimit step(executor, tunnel.clamp(proxy.limit), [&socket] {
        boost::system::error_code ignored;
        socket.close(ignored);
    });

    // Reusing endpoints_for gives the proxy host the same overrides and IP literal handling as a
    // URL host; host and port are the fields it reads.
    NetUrl target;
    target.host = proxy.host;
    target.port = proxy.port;
    auto endpoints = co_await endpoints_for(config, target, tunnel.clamp(limits.resolve));
    // If the limit ran out during the lookup, its callback found no open socket to close, and
    // async_connect would open one afresh. This test stops that.
    if (step.expired()) co_return fail(proxy_timeout());
    if (!endpoints) {
        const NetError& error = endpoints.error();
        // A cancellation keeps its kind; other lookup failures become Failed with the cause in the
        // text, including a lookup that hit its own shorter limit before the tunnel's ran out.
        if (error.kind == NetErrorKind::Cancelled) co_return fail(proxy_error(NetErrorKind::Cancelled, error.detail));
        const std::string cause = error.detail == kNoAddressFound ? std::string("could not resolve to any address")
                                  : error.kind == NetErrorKind::TimedOut
                                      ? fmt::format("name resolution timed out ({})", error.detail)
                                      : error.detail;
        co_return fail(proxy_error(NetErrorKind::Failed, fmt::format("HTTP proxy connection failed: {}", cause)));
    }

    boost::system::error_code last;
    bool connected = false;
    for (const auto& endpoint : *endpoints) {
        if (step.expired()) break;
        boost::system::error_code ignored;
        if (socket.is_open()) socket.close(ignored);
        auto [ec] = co_await socket.async_connect(endpoint, use_tuple);
        if (!ec) {
            connected = true;
            break;
        }
        last = ec;
        if (ec == asio::error::operation_aborted) break;
    }
    // Tested before the connect result, because expiry closes the socket even when a connect has
    // just succeeded.
    if (step.expired()) co_return fail(proxy_timeout());
    if (!connected) {
        if (last == asio::error::operation_aborted)
            co_return fail(proxy_error(NetErrorKind::Cancelled, last.message()));
        co_return fail(
            proxy_error(NetErrorKind::Failed, fmt::format("HTTP proxy connection failed: {}", last.message())));
    }

    std::string request = fmt::format("CONNECT {} HTTP/1.1\r\nHost: {}\r\n", authority, authority);
    if (proxy.authorization) {
        // Checked before anything is written, so a refused value sends no bytes to the proxy; the
        // error text does not repeat the value.
        if (!is_header_safe(*proxy.authorization)) {
            co_return fail(proxy_error(NetErrorKind::NotAllowed, "invalid HTTP proxy authorization"));
        }
        request += fmt::format("Proxy-Authorization: {}\r\n", *proxy.authorization);
    }
    request += "\r\n";
    auto [write_ec, written] = co_await asio::async_write(socket, asio::buffer(request), use_tuple);
    if (step.expired()) co_return fail(proxy_timeout());
    if (write_ec || written == 0) {
        const std::string cause = write_ec ? write_ec.message() : std::string("write accepted no bytes");
        co_return fail(proxy_error(NetErrorKind::Failed, fmt::format("HTTP proxy CONNECT failed: {}", cause)));
    }

    // One byte per read: whatever follows the empty line belongs to the tunnel (the TLS
    // handshake reads it from the socket itself, with no buffer in between).
    std::string head;
    head.reserve(256);
    for (;;) {
        char byte = 0;
        auto [ec, size] = co_await socket.async_read_some(asio::buffer(&byte, 1), use_tuple);
        if (step.expired()) co_return fail(proxy_timeout());
        if (ec == asio::error::eof || (!ec && size == 0)) {
            co_return fail(proxy_error(NetErrorKind::EndOfStream, "HTTP proxy CONNECT response failed: early eof"));
        }
        if (ec) {
            co_return fail(proxy_error(NetErrorKind::Failed,
                                       fmt::format("HTTP proxy CONNECT response failed: {}", ec.message())));
        }
        head.push_back(byte);
        // The end of the head is tested before the size, so a head whose empty line ends exactly
        // at kProxyHeadMaxBytes is still accepted.
        if (head.size() >= 4 && head.ends_with("\r\n\r\n")) break;
        if (head.size() >= kProxyHeadMaxBytes) {
            co_return fail(proxy_error(NetErrorKind::TooLarge, "HTTP proxy response headers too large"));
        }
    }
    step.finish();
    // Expiry is looked at once more, since the callback may have closed the socket while the last
    // byte was being handled.
    if (step.expired()) co_return fail(proxy_timeout());

    const ProxyAnswer answer = read_status_line(head);
    if (!answer.open) {
        co_return fail(proxy_error(NetErrorKind::Refused,
                                   fmt::format("HTTP proxy refused CONNECT (status {})", answer.status)));
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    co_return std::move(socket);
}

// Ties the certificate check to the host, then runs the client handshake under the limit. The
// settings on ssl must be made before async_handshake, which acts on them.
asio::awaitable<Status<NetError>> tls_handshake(TlsSocket& stream, std::string host, Clock::duration limit) {
    SSL* ssl = stream.native_handle();
    boost::system::error_code address_ec;
    asio::ip::make_address(host, address_ec);
    if (address_ec) {
        // A host name: send it as SNI and require it in the certificate.
        if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 || SSL_set1_host(ssl, host.c_str()) != 1) {
            co_return fail(detail::make_error(NetStage::Tls, NetErrorKind::Failed, "cannot set the server name"));
        }
        // "*.example.com" can still match a host, but a wildcard inside a label, such as
        // "w*.example.com", cannot.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    } else if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1) {
        // An IP literal is never sent as SNI; the certificate must carry it as an IP SAN.
        co_return fail(detail::make_error(NetStage::Tls, NetErrorKind::Failed, "cannot set the server address"));
    }
    // With SSL_VERIFY_PEER a client handshake fails when the server's certificate does not verify.
    // The null callback leaves the one already in force.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);

    auto executor = co_await asio::this_coro::executor;
    StepLimit step(executor, limit, [&stream] {
        boost::system::error_code ignored;
        stream.lowest_layer().close(ignored);
    });
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::client, use_tuple);
    step.finish();
    if (!ec && !step.expired()) co_return Status<NetError>{};
    if (!step.expired()) {
        // The handshake's error code says little about a rejected certificate, so the reason is
        // read from OpenSSL. X509_V_OK means that something else failed, and step_error describes
        // that below. After an expiry this is skipped, so the timeout is what gets reported.
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) {
            co_return fail(
                detail::make_error(NetStage::Tls, NetErrorKind::Certificate, X509_verify_cert_error_string(verify)));
        }
    }
    co_return fail(step_error(NetStage::Tls, ec, step.expired(), limit));
}

// Produces a connected transport with exactly one member filled: plain for a URL without TLS, tls
// once the handshake has succeeded.
asio::awaitable<Result<Transport, NetError>> open_transport(TlsClientConfig config, NetUrl url, ConnectLimits limits,
                                                            Deadline deadline, std::optional<HttpProxy> proxy) {
    // The loopback rule for plain text is enforced in connect_tcp, which the proxy path does not
    // go through, so the combination is refused here.
    if (proxy && !url.is_tls()) {
        co_return fail(detail::make_error(NetStage::Url, NetErrorKind::NotAllowed,
                                          "plain text through a proxy; use a TLS URL"));
    }
    // No co_await inside a conditional expression: GCC 12 destroys its temporaries twice.
    Result<tcp::socket, NetError> socket = fail(NetError{});
    if (proxy) {
        // On this path the URL's host is not looked up locally; it goes to the proxy within the
        // authority.
        socket = co_await connect_via_http_proxy(config, std::move(*proxy), connect_authority(url), limits, deadline);
    } else {
        socket = co_await connect_tcp(config, url, limits, deadline);
    }
    if (!socket) co_return fail(std::move(socket.error()));
    Transport transport;
    if (!url.is_tls()) {
        transport.plain.emplace(std::move(*socket));
        co_return transport;
    }
    transport.tls.emplace(std::move(*socket), config.impl().context);
    // The certificate is checked against the URL's host even behind a proxy, so the proxy's own
    // name plays no part. The limit is clamped here, after the connect has used up its share of
    // the deadline.
    auto handshake = co_await tls_handshake(*transport.tls, url.host, deadline.clamp(limits.tls_handshake));
    if (!handshake) co_return fail(std::move(handshake.error()));
    co_return transport;
}

}  // namespace orvane::net::detail
