// A translation node's relay on a FakeServer: the WebSocket routes
// /v1/proxy/{doubao|gemini|openai|qwen}/realtime record each upgrade request and either refuse
// it (as scripted) or pipe every frame, and the close frames, both ways between the client and
// the fake service of that name. The node can end the sessions it carries with a reason of its
// own (a spent balance: "INSUFFICIENT_BALANCE"), as a node that stops billing a session does.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane/fakes/fake_server.hpp"

namespace orvane::fakes {

// Decides about one upgrade: an answer refuses it (its status and body), none lets it through.
using RelayRefusal = std::function<std::optional<FakeResponse>(const RecordedRequest&)>;

class FakeRelay {
public:
    // `upstreams`: service name ("qwen") to the ws:// or wss:// URL of its fake service. A
    // service without one is refused with 502. `upstream_ca`: the CA certificate the relay
    // trusts for wss:// upstreams (none: ws:// upstreams only).
    FakeRelay(FakeServer& node, std::map<std::string, std::string> upstreams,
              std::optional<std::filesystem::path> upstream_ca = std::nullopt);
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;
    ~FakeRelay();

    void refuse_when(RelayRefusal refusal);

    // Ends every session the relay carries now: the client gets a close frame with `code` and
    // `reason`, the service's connection is dropped. Returns how many it ended.
    std::size_t end_sessions(std::uint16_t code, std::string reason);
    // The sessions it carries now (upgrades let through whose connection still runs).
    std::size_t running_sessions() const;

    // The upgrade requests so far, in arrival order (refused ones included).
    std::vector<RecordedRequest> upgrades() const;
    bool wait_for_upgrades(std::size_t count, std::chrono::milliseconds limit) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane::fakes
