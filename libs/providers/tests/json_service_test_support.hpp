// A bench for one JSON service session against its fake: a TLS fake server whose certificate
// names the service's built-in hosts, reached through resolve overrides (as ORVANE_TEST_RESOLVE
// does in the development build) so the sessions build their real URLs; an engine thread that
// runs the starts and the session tasks; and the engine's event channel.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "session_test_support.hpp"

namespace orvane::test {

class JsonServiceBench : public ::testing::Test {
protected:
    explicit JsonServiceBench(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {}

    SessionNetwork network(SessionLimits limits = {}) const {
        std::vector<net::ResolveOverride> overrides;
        for (const std::string& host : hosts_) overrides.push_back(net::ResolveOverride{host, 443, "127.0.0.1", server_.port()});
        return SessionNetwork{trusting(pki_.ca.cert_file(), std::move(overrides)), nullptr, limits};
    }

    std::unique_ptr<ProviderSession> open(ProviderKind kind, const ProviderKeys& keys, const SessionOptions& options = {}) {
        return open_provider_session(kind, keys, options, network());
    }

    TaskHandle<Result<SessionAudioFormat, EngineError>> start_async(ProviderSession& session, StartRequest request) {
        return spawn_joinable_task(engine_.executor(), session.start(std::move(request), take_sender()), "start");
    }

    Result<SessionAudioFormat, EngineError> start(ProviderSession& session, StartRequest request) {
        auto outcome = start_async(session, std::move(request)).wait_for(kGenerous);
        if (!outcome) panic("start did not finish");
        if (!*outcome) panic(outcome->error().display());
        return std::move(**outcome);
    }

    // A fresh event channel, for a test that starts several sessions.
    void reset_events() {
        events_ = make_channel<ProviderEvent>(64);
        sender_.emplace(std::move(events_.sender));
    }

    std::optional<ProviderEvent> next_event(std::chrono::milliseconds limit = kGenerous) {
        auto event = events_.receiver.receive_for(limit);
        if (!event) return std::nullopt;
        return std::move(*event);
    }

    // The next event that is not audio; audio events on the way are collected into `audio`.
    std::optional<ProviderEvent> next_non_audio_event(std::vector<AudioChunk>* audio = nullptr) {
        for (;;) {
            auto event = next_event();
            if (!event) return std::nullopt;
            const auto* chunk = event->get_if<ProviderEvent::Audio>();
            if (!chunk) return event;
            if (audio) audio->push_back(chunk->chunk);
        }
    }

    // The session's reader has ended and released its sender.
    bool events_ended(std::chrono::milliseconds limit = kGenerous) {
        auto event = events_.receiver.receive_for(limit);
        return !event && event.error().kind == RecvError::Kind::Closed;
    }

    static AudioChunk chunk(std::vector<std::uint8_t> bytes, std::uint32_t rate) {
        return AudioChunk::from_bytes(std::move(bytes), rate);
    }

    const std::vector<std::string> hosts_;
    fakes::TestPki pki_ = fakes::TestPki::make();
    fakes::CertFiles service_cert_ = pki_.ca.issue("service", fakes::CertRequest{.common_name = "fake service",
                                                                                 .dns_names = hosts_,
                                                                                 .ip_addresses = {},
                                                                                 .expired = false});
    fakes::FakeServer server_{fakes::FakeServerOptions{.tls = service_cert_, .behaviour = {}}};
    IoThread engine_{"orvane-test-engine"};

private:
    ProviderEventSender take_sender() {
        if (!sender_) panic("one session per event channel");
        return std::move(*std::exchange(sender_, std::nullopt));
    }

    ChannelEnds<ProviderEvent> events_ = make_channel<ProviderEvent>(64);
    std::optional<ProviderEventSender> sender_{std::move(events_.sender)};
};

// Every event of `events` printed, for failure messages.
inline std::string describe_all(const std::vector<ProviderEvent>& events) {
    std::string out;
    for (const ProviderEvent& event : events) out += event.describe() + "\n";
    return out;
}

// The keep-alive silences arrive no faster than one per 100 ms tick. Measured where the fake
// receives them, one late arrival can sit close to the next on time, so the pace is judged
// over the whole run: n silences span at least (n - 1) x 70 ms.
template <typename TimePoint>
void expect_keep_alive_pace(const std::vector<TimePoint>& silence_at) {
    ASSERT_GE(silence_at.size(), 2u);
    const auto span = silence_at.back() - silence_at.front();
    EXPECT_GE(span, (silence_at.size() - 1) * std::chrono::milliseconds(70))
        << silence_at.size() << " silences in "
        << std::chrono::duration_cast<std::chrono::milliseconds>(span).count() << " ms";
}

}  // namespace orvane::test
