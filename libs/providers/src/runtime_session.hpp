// The session object behind ProviderSession, common to all services, and the seam each
// service fills: its ServiceDialect, which carries the service's own settings and runs its
// start (checks, address and credentials, the handshake, and the running tasks).
//
// A service's start typically reads (ORVANE_TRY returns, it cannot co_return, so failures
// are passed on by hand inside coroutines):
//
//     ServiceRequest request;
//     if (context.relay) {
//         request = relay_request(*context.relay);
//     } else {
//         auto key = require_api_key(context);
//         if (!key) co_return fail(std::move(key.error()));
//         request = my_direct_request(*key, context.endpoint_override);
//     }
//     auto connection = co_await connect_service(std::move(request), context.network);
//     if (!connection) co_return fail(std::move(connection.error()));
//     ... the service's handshake with handshake_send_text / handshake_read ...
//     const auto executor = co_await boost::asio::this_coro::executor;
//     start_session_tasks(context, executor, connection->socket, std::move(plan));
//     co_return session_audio_format(context.kind);
//
// A service with tasks of its own (Doubao) makes its writer channel with make_writer_channel,
// gives the receiver to its writer task, and attaches the sender with
// `context.writer->attach(context.run, std::move(sender))`; its tasks read the run's closing
// flag through `context.run`. GCC 12: keep co_await out of conditional expressions and brace
// lists out of coroutine bodies.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/providers/session.hpp"
#include "pcm_writer.hpp"
#include "service_connect.hpp"
#include "session_secret.hpp"
#include "session_tasks.hpp"

namespace orvane::detail {

// Everything one start works with, copied out of the session when start() is called, so the
// session object may be released while its start runs.
struct StartContext {
    ProviderKind kind = ProviderKind::OpenAiTranslate;
    StartRequest request;
    ProviderEventSender events;
    std::optional<std::string> api_key;
    std::optional<std::string> endpoint_override;
    std::optional<RelayOptions> relay;
    SessionNetwork network;
    std::shared_ptr<PcmWriter> writer;
    // This start's run: its closing flag, set by a mark_closing that arrives from now on.
    RunClosing run;
    // The relay's access token, or the personal key without relay. The session takes it out of
    // the start's error, whichever step reported it, and start_session_tasks hands it to the
    // running tasks, which take it out of every event; a service with tasks of its own passes
    // it on in the same way.
    SessionSecret secret;
};

// The personal key for a session without relay, or missing_api_key for the session's kind.
Result<std::string, EngineError> require_api_key(const StartContext& context);

// The common last step of a JSON service's start: spawns the writer and reader tasks of
// `context.run` on `executor` (the socket's), with the start's secret, and attaches their
// writer channel.
void start_session_tasks(const StartContext& context, boost::asio::any_io_executor executor,
                         std::shared_ptr<net::WsClient> socket, SessionTaskPlan plan);

// One service's part of a session. Immutable once built, shared by the session and its
// running starts; every member may be called from any thread.
class ServiceDialect {
public:
    virtual ~ServiceDialect() = default;
    // The service's start, from its own checks to the running tasks. Runs as the session's
    // start task on the engine's executor. It never refers to the session object: everything
    // it needs is in `context` and in the dialect.
    virtual boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const = 0;
    // Sees every chunk send_audio accepted by its rate, just before it is queued (the Qwen
    // latency probe). Runs on the caller of send_audio (the engine's translation task): must not
    // wait, and must be safe beside a running start.
    virtual void observe_input(const AudioChunk& chunk) const { (void)chunk; }
};

// The dialect the factory uses for `kind`, built from what that service reads of the keys
// (the Qwen workspace) and of the options.
std::shared_ptr<const ServiceDialect> make_service_dialect(ProviderKind kind, const ProviderKeys& keys,
                                                           const SessionOptions& options);

class RuntimeSession final : public ProviderSession {
public:
    RuntimeSession(ProviderKind kind, std::shared_ptr<const ServiceDialect> dialect, std::optional<std::string> api_key,
                   std::optional<std::string> endpoint_override, std::optional<RelayOptions> relay,
                   SessionNetwork network);

    ProviderKind kind() const noexcept override { return kind_; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override;
    void mark_closing() override;

private:
    const ProviderKind kind_;
    const std::uint32_t input_rate_;
    const std::shared_ptr<const ServiceDialect> dialect_;
    const std::optional<std::string> api_key_;
    const std::optional<std::string> endpoint_override_;
    const std::optional<RelayOptions> relay_;
    const SessionNetwork network_;
    const std::shared_ptr<PcmWriter> writer_;
};

}  // namespace orvane::detail
