// A fake of the Orvane account service on 127.0.0.1 over TLS: answers are queued per
// "METHOD /path" (query ignored); the last answer of a queue repeats. Every request is recorded.
//
// Routes without queued answers answer as the service and its node do: GET /v1/service-nodes
// lists both official nodes (ttl 60, preferred "sg-1"), GET /v1/node-probe echoes the node id
// with the query's provider and mode, GET /health/ready answers "ok\n". "{{probe}}" in a queued
// body becomes that echo, so a probe's delay and status can be scripted.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::fakes {

// One queued answer. "{{origin}}" in its body or header values becomes "https://" followed by
// the request's Host header; `delay` makes a stall, `drop` closes the connection unanswered.
using FakeAnswer = FakeResponse;

// Route ("METHOD /path") to its answers, in order.
using FakeRoutes = std::map<std::string, std::vector<FakeAnswer>>;

// The routes file of the fake program: {"POST /v1/auth/refresh": [{"status":200,"json":{...}},
// ...], ...}; an answer has `status`, and `json` (sent compact) or `body` (raw text), optional
// `headers` (object of strings), `delay_ms` and `drop`.
Result<FakeRoutes, std::string> parse_fake_routes(std::string_view json_text);

// One log line of a request: {"method":..,"target":..,"headers":{lower-case name: value},"body":..}.
std::string fake_request_log_line(const RecordedRequest& request);

struct FakeAccountServiceOptions {
    // Where the CA (ca.pem, ca-key.pem, reused when present) and the server certificate go; a
    // fresh temporary folder when empty.
    std::filesystem::path folder;
    // Host names the certificate covers besides 127.0.0.1 and localhost.
    std::vector<std::string> extra_hosts;
    // The translation node this service plays: its node probe answers name it. Empty: every node
    // of its node list, each answering for the host of its origin ("sg-1" for other hosts).
    std::string node_id{};
};

class FakeAccountService {
public:
    explicit FakeAccountService(FakeAccountServiceOptions options = {});
    ~FakeAccountService();
    FakeAccountService(const FakeAccountService&) = delete;
    FakeAccountService& operator=(const FakeAccountService&) = delete;

    std::uint16_t port() const noexcept;
    // "https://127.0.0.1:PORT".
    std::string origin() const;
    // The CA certificate a client trusts.
    const std::filesystem::path& ca_file() const noexcept;

    // Replaces the answers of one route ("POST /v1/auth/refresh").
    void set_answers(const std::string& route, std::vector<FakeAnswer> answers);
    void set_routes(const FakeRoutes& routes);
    // Called on the server thread for every request, after it is recorded.
    void on_request(std::function<void(const RecordedRequest&)> observer);

    std::vector<RecordedRequest> requests() const;
    // The requests of one route, in arrival order.
    std::vector<RecordedRequest> requests(std::string_view route) const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

    // The server underneath, for further routes (a node's relay).
    FakeServer& server() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
