#include "runtime_session.hpp"

namespace orvane::detail {

namespace {

// Holds the dialect for as long as the start runs; the session object is not needed. Every
// service's start ends here, so its secret is taken out of the error once for all of them and
// for every step: the refusal of the connection (its body often repeats the credential), the
// handshake, the service's own answer.
boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> run_start(
    std::shared_ptr<const ServiceDialect> dialect, StartContext context) {
    const SessionSecret secret = context.secret;
    auto started = co_await dialect->start(std::move(context));
    if (!started) co_return fail(secret.redact(started.error()));
    co_return std::move(*started);
}

}  // namespace

Result<std::string, EngineError> require_api_key(const StartContext& context) {
    if (!context.api_key) return fail(EngineError::missing_api_key(context.kind));
    return *context.api_key;
}

void start_session_tasks(const StartContext& context, boost::asio::any_io_executor executor,
                         std::shared_ptr<net::WsClient> socket, SessionTaskPlan plan) {
    plan.secret = context.secret;
    ChannelSender<AudioChunk> sender =
        spawn_session_tasks(std::move(executor), std::move(socket), context.events, context.run, std::move(plan));
    context.writer->attach(context.run, std::move(sender));
}

RuntimeSession::RuntimeSession(ProviderKind kind, std::shared_ptr<const ServiceDialect> dialect,
                               std::optional<std::string> api_key, std::optional<std::string> endpoint_override,
                               std::optional<RelayOptions> relay, SessionNetwork network)
    : kind_(kind),
      input_rate_(session_audio_format(kind).input_rate),
      dialect_(std::move(dialect)),
      api_key_(std::move(api_key)),
      endpoint_override_(std::move(endpoint_override)),
      relay_(std::move(relay)),
      network_(std::move(network)),
      writer_(std::make_shared<PcmWriter>()) {}

boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> RuntimeSession::start(StartRequest request,
                                                                                      ProviderEventSender events) {
    // The run begins when the engine asks for the start, so a mark_closing from now on
    // applies to it.
    StartContext context{kind_,   std::move(request), std::move(events), api_key_,
                         endpoint_override_, relay_, network_, writer_,
                         writer_->begin_run(), SessionSecret::of_start(relay_, api_key_)};
    return run_start(dialect_, std::move(context));
}

Status<EngineError> RuntimeSession::send_audio(AudioChunk chunk) {
    if (chunk.sample_rate != input_rate_) return fail(EngineError::sample_rate(chunk.sample_rate, input_rate_));
    dialect_->observe_input(chunk);
    return writer_->push(std::move(chunk));
}

void RuntimeSession::mark_closing() { writer_->mark_closing(); }

}  // namespace orvane::detail
