// A Doubao test bench: the fake Doubao service on 127.0.0.1 with a certificate for the real
// service host, reached through a resolve override, so sessions use the built-in address; an
// engine thread that runs the starts and the session tasks; the engine's event channel.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doubao_session.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/providers/session.hpp"
#include "session_test_support.hpp"

namespace orvane::test {

// Tests open a session, start it on the engine's executor and then read its events from the
// bench's one channel. That channel has a single sender, which a start takes with it, so a second
// start in the same test needs reset_events() first. network() maps port 443 of two host names to
// the fake server's own port, and the server's certificate lists both names, so direct and relayed
// sessions can use their ordinary URLs. The members at the end depend on their order of
// declaration.
inline constexpr std::string_view kDoubaoHost = "openspeech.bytedance.com";
inline const std::string kDoubaoKey = "dk-0123456789";

// TLS checks the host name that was asked for, not the address behind it, so both names that
// network() overrides have to be listed here.
inline fakes::CertFiles doubao_server_cert(const fakes::TestCa& ca) {
    fakes::CertRequest request;
    request.dns_names = {std::string(kDoubaoHost), "svc.test"};
    request.ip_addresses = {"127.0.0.1"};
    return ca.issue("doubao", request);
}

inline std::string as_text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The result is a view: the text must outlive it, and a temporary string lasts only to the end of
// the full expression.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class DoubaoBench : public ::testing::Test {
protected:
    SessionNetwork network(SessionLimits limits = {}) const {
        std::vector<net::ResolveOverride> overrides{
            net::ResolveOverride{std::string(kDoubaoHost), 443, "127.0.0.1", server_.port()},
            net::ResolveOverride{"svc.test", 443, "127.0.0.1", server_.port()}};
        return SessionNetwork{trusting(ca_.cert_file(), std::move(overrides)), nullptr, limits};
    }

    // Leaving the key out gives the test key, while std::nullopt leaves keys.doubao unset, for
    // tests of a missing key.
    std::unique_ptr<ProviderSession> session(SessionOptions options = {},
                                             std::optional<std::string> key = kDoubaoKey,
                                             SessionLimits limits = {}) {
        ProviderKeys keys;
        keys.doubao = std::move(key);
        return open_provider_session(ProviderKind::DoubaoAst, keys, options, network(limits));
    }

    static RelayOptions relay(std::string path = "/v1/proxy/doubao") {
        RelayOptions relay;
        relay.url = "wss://svc.test" + path;
        relay.access_token = "relay-token-42";
        relay.mode = "meeting";
        relay.direction = Direction::Listen;
        return relay;
    }

    // The task works on the session by reference, so the session must stay alive until the task is
    // done.
    TaskHandle<Result<SessionAudioFormat, EngineError>> start_async(ProviderSession& session,
                                                                    StartRequest request = {"en", "zh", false}) {
        return spawn_joinable_task(engine_.executor(), session.start(std::move(request), events_sender()), "start");
    }

    Result<SessionAudioFormat, EngineError> start(ProviderSession& session, StartRequest request = {"en", "zh", false}) {
        return finish(start_async(session, std::move(request)));
    }

    // The outcome has two layers. A timeout or a failure of the task itself panics, while the
    // session's own EngineError sits in the inner result and is returned for the test to compare.
    static Result<SessionAudioFormat, EngineError> finish(const TaskHandle<Result<SessionAudioFormat, EngineError>>& task) {
        auto outcome = task.wait_for(kGenerous);
        if (!outcome) panic("start did not finish");
        if (!*outcome) panic(outcome->error().display());
        return std::move(**outcome);
    }

    // Replacing both ends also drops the events of the old channel that were not read yet.
    void reset_events() {
        events_ = make_channel<ProviderEvent>(64);
        events_sender_.emplace(std::move(events_.sender));
    }

    // The exchange empties the optional while handing the sender over, so the bench keeps none.
    // Otherwise the channel would stay open and events_ended() could not see it close.
    ProviderEventSender events_sender() {
        if (!events_sender_) panic("one session per event channel");
        return std::move(*std::exchange(events_sender_, std::nullopt));
    }

    // A timeout and a closed channel both give nullopt here; events_ended() tells them apart.
    std::optional<ProviderEvent> next_event(std::chrono::milliseconds limit = kGenerous) {
        auto event = events_.receiver.receive_for(limit);
        if (!event) return std::nullopt;
        return std::move(*event);
    }

    // The session's reader has ended and released its sender.
    bool events_ended(std::chrono::milliseconds limit = kGenerous) {
        // An event still queued is taken out and gives false, and so does a timeout.
        auto event = events_.receiver.receive_for(limit);
        return !event && event.error().kind == RecvError::Kind::Closed;
    }

    static AudioChunk chunk(std::vector<std::uint8_t> bytes, std::uint32_t rate = 16000) {
        return AudioChunk::from_bytes(std::move(bytes), rate);
    }

    // The upgrade requests that reached `path`.
    std::vector<fakes::RecordedRequest> upgrades(std::string_view path = fakes::kDoubaoTranslatePath) const {
        std::vector<fakes::RecordedRequest> out;
        for (auto& request : server_.requests()) {
            if (request.websocket_upgrade && request.path() == path) out.push_back(std::move(request));
        }
        return out;
    }

    fakes::TempDir dir_;
    fakes::TestCa ca_ = fakes::TestCa::create(dir_.path());
    fakes::FakeServer server_{fakes::FakeServerOptions{.tls = doubao_server_cert(ca_), .behaviour = {}}};
    fakes::FakeDoubao fake_{server_};
    ChannelEnds<ProviderEvent> events_ = make_channel<ProviderEvent>(64);
    std::optional<ProviderEventSender> events_sender_{std::move(events_.sender)};
    // Declared last, so it is destroyed first, while the channel, the fake and the server still
    // exist.
    IoThread engine_{"orvane-test-engine"};
};

}  // namespace orvane::test
