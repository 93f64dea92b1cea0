// A session runtime test bench: a fake service on 127.0.0.1 (TLS, reached as svc.test), an
// engine thread that runs the starts and the session tasks, and a small test service dialect
// that speaks a minimal JSON protocol with the fake.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "orvane/core/async.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_ws_service.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/providers/session.hpp"
#include "runtime_session.hpp"

namespace orvane::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kShortLimit{300};
// The connection limit of a test whose step under test comes after the TLS handshake: the limit
// covers the connect and the handshake too, so it leaves them room on a loaded machine or under
// an emulator, where a TLS handshake alone can take longer than kShortLimit.
inline constexpr std::chrono::milliseconds kLimitPastTls{2'000};
inline constexpr std::chrono::milliseconds kGenerous{10'000};

inline const std::string kServicePath = "/v1/test";
inline const std::string kServiceUrl = "wss://svc.test" + kServicePath;

// The close messages that choose the two tick plans.
inline const std::string kOpenAiClose = R"({"type":"session.close"})";
inline const std::string kQwenClose = R"({"type":"session.finish"})";

inline std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

inline std::vector<std::uint8_t> unhex(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// Bytes 0, 1, ... 250, 0, 1, ...: a reordered, lost or doubled byte shows.
inline std::vector<std::uint8_t> rising(std::size_t count, std::size_t start = 0) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) % 251);
    return bytes;
}

// One frame the writer built, seen from the writer's side.
struct BuiltFrame {
    std::size_t bytes = 0;
    bool silent = false;
    Clock::time_point at;
};

class FrameLog {
public:
    void add(std::span<const std::uint8_t> frame) {
        const bool silent = std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; });
        std::lock_guard lock(mutex_);
        frames_.push_back(BuiltFrame{frame.size(), silent, Clock::now()});
    }
    std::vector<BuiltFrame> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<BuiltFrame> frames_;
};

// The test protocol. Client: {"type":"hello"} to start, then {"type":"audio","silent":B,"hex":"..."}
// per frame and the configured close message. Service: {"type":"ready"} answers hello;
// {"type":"audio","hex":"..."}, {"type":"text",...}, {"type":"usage","total":N},
// {"type":"error","message":"..."} and {"type":"done"} become events.
struct TestDialectConfig {
    std::string built_in_url = kServiceUrl;
    std::string close_text = kQwenClose;
    std::shared_ptr<FrameLog> log = std::make_shared<FrameLog>();
    std::chrono::milliseconds close_linger = 2'000ms;
};

inline std::optional<ProviderEvent> parse_test_message(std::string_view message) {
    const auto document = detail::json_parse_value(message);
    if (!document || !document->value().is_object()) return std::nullopt;
    const json::Value& value = document->value();
    const std::string type = value.value("type", "");
    if (type == "audio") return ProviderEvent::audio(AudioChunk::from_bytes(unhex(value.value("hex", "")), 0, 0));
    if (type == "text") {
        return ProviderEvent::transcript(value.value("text", ""), value.value("translation", false),
                                         static_cast<TranscriptPhase>(value.value("phase", 0)));
    }
    if (type == "usage") {
        UsageReport report;
        report.usage.total_tokens = value.value("total", 0.0);
        report.response_id = value.value("id", "");
        return ProviderEvent::usage(report);
    }
    if (type == "error") return ProviderEvent::error(value.value("message", ""));
    if (type == "done") return ProviderEvent::closed();
    return std::nullopt;
}

class TestDialect final : public detail::ServiceDialect {
public:
    explicit TestDialect(TestDialectConfig config) : config_(std::move(config)) {}

    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(detail::StartContext context) const override {
        detail::ServiceRequest request;
        if (context.relay) {
            request = detail::relay_request(*context.relay);
        } else {
            auto key = detail::require_api_key(context);
            if (!key) co_return fail(std::move(key.error()));
            request.url = context.endpoint_override.value_or(config_.built_in_url);
            request.headers.emplace_back("X-Api-Key", *key);
        }
        auto connection = co_await detail::connect_service(std::move(request), context.network);
        if (!connection) co_return fail(std::move(connection.error()));
        auto hello = co_await detail::handshake_send_text(*connection, R"({"type":"hello"})");
        if (!hello) co_return fail(std::move(hello.error()));
        auto reply = co_await detail::handshake_read(*connection);
        if (!reply) co_return fail(std::move(reply.error()));
        if (detail::json_type_field(reply->data) != "ready") co_return fail(protocol_error("unexpected handshake reply"));

        detail::SessionTaskPlan plan;
        plan.close_text = config_.close_text;
        plan.frame_builder = [log = config_.log](std::span<const std::uint8_t> frame) {
            log->add(frame);
            const bool silent = std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; });
            return fmt::format(R"({{"hex":"{}","silent":{},"type":"audio"}})", hex(frame), silent);
        };
        plan.parser = parse_test_message;
        plan.output_rate = 24000;
        plan.close_linger = config_.close_linger;
        const auto executor = co_await boost::asio::this_coro::executor;
        detail::start_session_tasks(context, executor, connection->socket, std::move(plan));
        co_return session_audio_format(context.kind);
    }

private:
    TestDialectConfig config_;
};

inline net::TlsClientConfig trusting(const std::filesystem::path& ca_file, std::vector<net::ResolveOverride> overrides) {
    auto config = net::TlsClientConfig::create(net::TlsClientOptions{
        .system_roots = false, .extra_ca_files = {ca_file}, .resolve_overrides = std::move(overrides)});
    if (!config) panic(config.error().display());
    return std::move(*config);
}

inline bool is_type(const net::WsMessage& message, std::string_view type) {
    return detail::json_type_field(message.data) == type;
}

inline fakes::WsMatch type_is(std::string type) {
    return [type = std::move(type)](const net::WsMessage& message) { return is_type(message, type); };
}

// Audio frames the service received that carry sound (not silence).
inline bool is_sound_frame(const net::WsMessage& message) {
    return is_type(message, "audio") && message.data.find("\"silent\":false") != std::string::npos;
}

// The bench: one TLS fake service at kServicePath, reached as svc.test:443 through a resolve
// override, and an engine thread.
class SessionBench : public ::testing::Test {
protected:
    SessionBench() {
        service_.add_reply(type_is("hello"), {fakes::WsAction::text(R"({"type":"ready"})")});
    }

    SessionNetwork network(SessionLimits limits = {}) const {
        return SessionNetwork{trusting(pki_.ca.cert_file(), {net::ResolveOverride{"svc.test", 443, "127.0.0.1",
                                                                                     server_.port()}}),
                              nullptr, limits};
    }

    std::unique_ptr<ProviderSession> session(TestDialectConfig config = {}, std::optional<std::string> key = "k-1",
                                              std::optional<RelayOptions> relay = std::nullopt,
                                              std::optional<std::string> endpoint_override = std::nullopt,
                                              ProviderKind kind = ProviderKind::QwenLiveTranslate,
                                              std::optional<SessionNetwork> network_override = std::nullopt) {
        return std::make_unique<detail::RuntimeSession>(
            kind, std::make_shared<TestDialect>(std::move(config)), std::move(key), std::move(endpoint_override),
            std::move(relay), network_override ? std::move(*network_override) : network());
    }

    // Starts `session` on the engine thread; the events go to events_.
    TaskHandle<Result<SessionAudioFormat, EngineError>> start_async(ProviderSession& session,
                                                                    StartRequest request = {"en", "zh", false}) {
        return spawn_joinable_task(engine_.executor(), session.start(std::move(request), events_sender()), "start");
    }

    Result<SessionAudioFormat, EngineError> start(ProviderSession& session, StartRequest request = {"en", "zh", false}) {
        return finish(start_async(session, std::move(request)));
    }

    static Result<SessionAudioFormat, EngineError> finish(const TaskHandle<Result<SessionAudioFormat, EngineError>>& task) {
        auto outcome = task.wait_for(kGenerous);
        if (!outcome) panic("start did not finish");
        if (!*outcome) panic(outcome->error().display());
        return std::move(**outcome);
    }

    // A fresh event channel, for a test that runs several sessions one after another.
    void reset_events() {
        events_ = make_channel<ProviderEvent>(64);
        events_sender_.emplace(std::move(events_.sender));
    }

    // The one sender of the event channel: once the session's reader has ended and released
    // it, the channel reports its end.
    ProviderEventSender events_sender() {
        if (!events_sender_) panic("one session per event channel");
        return std::move(*std::exchange(events_sender_, std::nullopt));
    }

    // The next event, or none when the channel ended or nothing came in time.
    std::optional<ProviderEvent> next_event(std::chrono::milliseconds limit = kGenerous) {
        auto event = events_.receiver.receive_for(limit);
        if (!event) return std::nullopt;
        return std::move(*event);
    }

    // The session's reader has ended and released its sender.
    bool events_ended(std::chrono::milliseconds limit = kGenerous) {
        auto event = events_.receiver.receive_for(limit);
        return !event && event.error().kind == RecvError::Kind::Closed;
    }

    static AudioChunk chunk(std::vector<std::uint8_t> bytes, std::uint32_t rate = 16000) {
        return AudioChunk::from_bytes(std::move(bytes), rate);
    }

    std::vector<net::WsMessage> received_of(std::string_view type) const {
        std::vector<net::WsMessage> out;
        for (const auto& received : service_.received()) {
            if (is_type(received.message, type)) out.push_back(received.message);
        }
        return out;
    }

    fakes::TestPki pki_ = fakes::TestPki::make();
    fakes::FakeServer server_{fakes::FakeServerOptions{.tls = pki_.server, .behaviour = {}}};
    fakes::FakeWsService service_{server_, kServicePath};
    ChannelEnds<ProviderEvent> events_ = make_channel<ProviderEvent>(64);
    std::optional<ProviderEventSender> events_sender_{std::move(events_.sender)};
    IoThread engine_{"orvane-test-engine"};
};

// Polls `condition` until it holds or `limit` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = kGenerous) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

}  // namespace orvane::test
