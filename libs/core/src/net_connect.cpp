// The steps every client takes before its protocol starts: resolve, connect, TLS.
#include <boost/asio/ip/address.hpp>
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

// Waits for the lookup or for the limit, whichever comes first. The lookup itself cannot be
// interrupted (getaddrinfo runs to its end on Asio's resolver thread), so on a timeout its
// result is simply abandoned; the shared state keeps the resolver alive until it reports.
asio::awaitable<Result<std::vector<tcp::endpoint>, NetError>> resolve_bounded(std::string host, std::uint16_t port,
                                                                              Clock::duration limit) {
    auto executor = co_await asio::this_coro::executor;
    struct State {
        explicit State(const asio::any_io_executor& ex) : resolver(ex), wake(ex) {}
        tcp::resolver resolver;
        asio::steady_timer wake;
        bool done = false;
        boost::system::error_code ec;
        tcp::resolver::results_type results;
    };
    auto state = std::make_shared<State>(executor);
    state->wake.expires_after(limit);
    state->resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                                  [state](const boost::system::error_code& ec, tcp::resolver::results_type results) {
                                      state->done = true;
                                      state->ec = ec;
                                      state->results = std::move(results);
                                      state->wake.cancel();
                                  });
    auto [wait_ec] = co_await state->wake.async_wait(use_tuple);
    if (!state->done) {
        state->resolver.cancel();
        if (wait_ec) co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Cancelled, wait_ec.message()));
        co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::TimedOut, limit_text(limit)));
    }
    if (state->ec) co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Failed, state->ec.message()));
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : state->results) endpoints.push_back(entry.endpoint());
    if (endpoints.empty())
        co_return fail(detail::make_error(NetStage::Resolve, NetErrorKind::Failed, "no address found"));
    co_return endpoints;
}

// The addresses to try for the URL's host: an override, an IP literal, or a lookup.
asio::awaitable<Result<std::vector<tcp::endpoint>, NetError>> endpoints_for(TlsClientConfig config, NetUrl url,
                                                                            Clock::duration limit) {
    if (auto entry = config.resolve_override(url.host, url.port)) {
        co_return std::vector<tcp::endpoint>{
            tcp::endpoint(asio::ip::make_address(entry->address), entry->address_port)};
    }
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(url.host, ec);
    if (!ec) co_return std::vector<tcp::endpoint>{tcp::endpoint(address, url.port)};
    co_return co_await resolve_bounded(url.host, url.port, limit);
}

}  // namespace

std::string limit_text(Clock::duration limit) {
    return fmt::format("limit {} ms", std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
}

NetError step_error(NetStage stage, const boost::system::error_code& ec, bool expired, Clock::duration limit) {
    if (expired) return detail::make_error(stage, NetErrorKind::TimedOut, limit_text(limit));
    if (ec == asio::error::operation_aborted) return detail::make_error(stage, NetErrorKind::Cancelled, ec.message());
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || ec == asio::error::connection_reset) {
        return detail::make_error(stage, NetErrorKind::EndOfStream,
                                  fmt::format("connection ended unexpectedly ({})", ec.message()));
    }
    return detail::make_error(stage, NetErrorKind::Failed, ec.message());
}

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

    tcp::socket socket(executor);
    const Clock::duration limit = deadline.clamp(limits.connect);
    StepLimit step(executor, limit, [&socket] {
        boost::system::error_code ignored;
        socket.close(ignored);
    });
    boost::system::error_code last;
    for (const auto& endpoint : *endpoints) {
        if (step.expired()) break;
        boost::system::error_code ignored;
        if (socket.is_open()) socket.close(ignored);
        auto [ec] = co_await socket.async_connect(endpoint, use_tuple);
        if (!ec && !step.expired()) {
            step.finish();
            socket.set_option(tcp::no_delay(true), ignored);
            co_return std::move(socket);
        }
        last = ec;
        if (ec == asio::error::operation_aborted) break;
    }
    co_return fail(step_error(NetStage::Connect, last, step.expired(), limit));
}

asio::awaitable<Status<NetError>> tls_handshake(TlsSocket& stream, std::string host, Clock::duration limit) {
    SSL* ssl = stream.native_handle();
    boost::system::error_code address_ec;
    asio::ip::make_address(host, address_ec);
    if (address_ec) {
        // A host name: send it as SNI and require it in the certificate.
        if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 || SSL_set1_host(ssl, host.c_str()) != 1) {
            co_return fail(detail::make_error(NetStage::Tls, NetErrorKind::Failed, "cannot set the server name"));
        }
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    } else if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1) {
        // An IP literal is never sent as SNI; the certificate must carry it as an IP SAN.
        co_return fail(detail::make_error(NetStage::Tls, NetErrorKind::Failed, "cannot set the server address"));
    }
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
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) {
            co_return fail(
                detail::make_error(NetStage::Tls, NetErrorKind::Certificate, X509_verify_cert_error_string(verify)));
        }
    }
    co_return fail(step_error(NetStage::Tls, ec, step.expired(), limit));
}

asio::awaitable<Result<Transport, NetError>> open_transport(TlsClientConfig config, NetUrl url, ConnectLimits limits,
                                                            Deadline deadline) {
    auto socket = co_await connect_tcp(config, url, limits, deadline);
    if (!socket) co_return fail(std::move(socket.error()));
    Transport transport;
    if (!url.is_tls()) {
        transport.plain.emplace(std::move(*socket));
        co_return transport;
    }
    transport.tls.emplace(std::move(*socket), config.impl().context);
    auto handshake = co_await tls_handshake(*transport.tls, url.host, deadline.clamp(limits.tls_handshake));
    if (!handshake) co_return fail(std::move(handshake.error()));
    co_return transport;
}

}  // namespace orvane::net::detail
