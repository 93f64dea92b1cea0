// A fake HTTP proxy on 127.0.0.1 that answers CONNECT requests from a script: it opens
// tunnels to local fakes, refuses, sends garbage or half a head, or stays silent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::fakes {

// What the proxy does once it has sent its answer.
enum class ProxyAfter : std::uint8_t {
    Tunnel,  // relay bytes both ways to the target mapped for the requested authority
    Close,   // close the connection
    Hold,    // keep the connection open and read (and drop) whatever the client sends
};

// The proxy's answer to every CONNECT request from now on.
struct ProxyScript {
    std::string response;  // raw bytes written once the request head has arrived; may be empty
    ProxyAfter after = ProxyAfter::Tunnel;

    // "HTTP/1.1 200 Connection established\r\n\r\n" followed by `extra` (bytes that the tunnel's
    // client must find in the stream), then the tunnel.
    static ProxyScript tunnel(std::string extra = {});
    // "HTTP/1.1 {status} {reason}\r\nProxy-Authenticate: Basic realm=\"fake\"\r\n\r\n", then close.
    static ProxyScript refuse(unsigned status = 407);
    // A complete head that is not HTTP ("NOT-HTTP garbage\r\n\r\n"), then close.
    static ProxyScript garbage();
    // Half a head ("HTTP/1.1 200 Conn"), then close.
    static ProxyScript half_head();
    // Reads the request and never answers.
    static ProxyScript silent();
    static ProxyScript raw(std::string response, ProxyAfter after);
};

// Listens with a system-chosen port from construction until destruction; runs on its own
// thread. Every public function may be called from any thread.
class FakeConnectProxy {
public:
    FakeConnectProxy();
    FakeConnectProxy(const FakeConnectProxy&) = delete;
    FakeConnectProxy& operator=(const FakeConnectProxy&) = delete;
    // Stops the proxy thread; open connections and tunnels are dropped.
    ~FakeConnectProxy();

    std::uint16_t port() const noexcept;
    // "http://127.0.0.1:{port}", the value for HTTPS_PROXY.
    std::string url() const;

    // Tunnels for `authority` (exactly as requested, e.g. "svc.test:443") go to 127.0.0.1:`port`.
    // A tunnel request for an unmapped authority is answered "HTTP/1.1 502 Bad Gateway".
    void route(std::string authority, std::uint16_t port);
    // route() for every "host:port=127.0.0.1:port" entry of an ORVANE_TEST_RESOLVE text, so the
    // proxy reaches the fakes by the names the program's own connections would resolve.
    void route_resolved(const std::string& resolve);
    // Applies to requests that arrive from now on; the default is ProxyScript::tunnel().
    void set_script(ProxyScript script);

    // The raw request head of every CONNECT (up to and including the empty line), in order.
    std::vector<std::string> request_heads() const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;
    std::size_t connections_accepted() const;
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
