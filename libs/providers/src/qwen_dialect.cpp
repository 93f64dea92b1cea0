// The Qwen LiveTranslate session: language and voice checks, the endpoint (region, workspace,
// override or relay), the "session.update" handshake with the voice confirmation of the clone
// modes, then the common tasks with 100 ms of 16 kHz audio per message and the latency probe.
#include <atomic>
#include <memory>

#include <boost/asio/this_coro.hpp>

#include "json_dialects.hpp"
#include "json_service_support.hpp"
#include "orvane/core/log.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "orvane/providers/voice_validation.hpp"

namespace orvane::detail {

namespace {

Result<ServiceRequest, EngineError> qwen_address(const StartContext& context, const QwenSettings& settings) {
    if (context.relay) return relay_request(*context.relay);
    const std::string key = ORVANE_TRY(require_api_key(context));
    ServiceRequest request;
    request.url = ORVANE_TRY(qwen_url(settings, context.endpoint_override));
    request.headers.emplace_back("Authorization", "Bearer " + key);
    return request;
}

// The checks before any connection, in order: the target, the source, the voice.
Result<std::string, EngineError> qwen_checks(const StartContext& context, const QwenSettings& settings) {
    if (!is_qwen_target_language(context.request.target_language)) {
        return fail(protocol_error("unsupported qwen speech target language"));
    }
    if (context.request.source_language && !is_qwen_input_language(*context.request.source_language)) {
        return fail(protocol_error("unsupported qwen input language"));
    }
    return resolve_qwen_voice(settings, context.relay.has_value());
}

// With a clone in use the service must confirm the voice it took over.
Status<EngineError> confirm_voice(std::string_view updated_text, std::string_view voice) {
    const auto document = json_parse_value(updated_text);
    if (!document) return fail(protocol_error("invalid qwen voice confirmation"));
    const auto confirmed = json_pointer(document->root(), {"session", "audio", "output", "voice"});
    if (confirmed) {
        const auto text = confirmed->text_view();
        if (text && *text == voice) return {};
    }
    return fail(protocol_error("qwen selected voice mode was not confirmed by server"));
}

void log_latency(const std::optional<std::string>& fields) {
    if (fields) log_line(LogStream::Err, "ORVANE_QWEN_LATENCY", *fields);
}

SessionTaskPlan qwen_plan(std::shared_ptr<QwenLatencyProbe> probe) {
    SessionTaskPlan plan;
    plan.close_text = qwen_session_finish().dump();
    plan.frame_builder = [](std::span<const std::uint8_t> frame) { return qwen_audio_frame(frame); };
    plan.parser = parse_qwen_event;
    plan.output_rate = session_audio_format(ProviderKind::QwenLiveTranslate).output_rate;
    plan.observe = [probe](std::string_view message, const std::optional<ProviderEvent>& event) {
        log_latency(probe->note_event(message, event, QwenLatencyProbe::Clock::now()));
    };
    return plan;
}

// The probe of the newest successful start. The send path reads it for every chunk while a
// start may install the next one.
using ProbeSlot = std::atomic<std::shared_ptr<QwenLatencyProbe>>;

class QwenDialect final : public ServiceDialect {
public:
    explicit QwenDialect(QwenSettings settings)
        : settings_(std::move(settings)), probe_(std::make_shared<ProbeSlot>()) {}

    void observe_input(const AudioChunk& chunk) const override {
        const std::shared_ptr<QwenLatencyProbe> probe = probe_->load(std::memory_order_acquire);
        if (probe) log_latency(probe->note_input(chunk.bytes(), QwenLatencyProbe::Clock::now()));
    }

    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        auto voice = qwen_checks(context, settings_);
        if (!voice) co_return fail(std::move(voice.error()));
        // Every error below reaches the engine without the session's secret: the session
        // takes it out of whatever the start reports (RuntimeSession).
        auto request = qwen_address(context, settings_);
        if (!request) co_return fail(std::move(request.error()));

        auto connection = co_await connect_service(std::move(*request), context.network);
        if (!connection) co_return fail(std::move(connection.error()));
        const std::uint64_t session_id = next_qwen_session_id();
        const std::string update = settings_.realtime_clone
                                       ? qwen_session_update_default(context.request.target_language).dump()
                                       : qwen_session_update(context.request.target_language, *voice).dump();

        std::uint8_t state = 0;
        std::string updated;
        while (state != 2) {
            auto frame = co_await handshake_read(*connection);
            if (!frame) co_return fail(std::move(frame.error()));
            std::string text = frame_text(std::move(*frame));
            if (state == 0 && json_type_field(text) == "session.created") {
                auto sent = co_await handshake_send_text(*connection, update);
                if (!sent) co_return fail(std::move(sent.error()));
                state = 1;
                continue;
            }
            if (auto refused = qwen_handshake_step(state, text)) {
                co_return fail(protocol_error(std::move(*refused)));
            }
            if (state == 2) updated = std::move(text);
        }
        if (auto fields = qwen_config_fields(session_id, updated, is_qwen_preset_voice(*voice))) {
            log_line(LogStream::Err, "ORVANE_QWEN_CONFIG", *fields);
        }
        if (settings_.realtime_clone || settings_.cloned_voice) {
            auto confirmed = confirm_voice(updated, *voice);
            if (!confirmed) co_return fail(std::move(confirmed.error()));
        }

        // Installed before the writer is attached, so no chunk this start queues misses it.
        auto probe = std::make_shared<QwenLatencyProbe>(session_id, QwenLatencyProbe::Clock::now());
        probe_->store(probe, std::memory_order_release);
        const auto executor = co_await boost::asio::this_coro::executor;
        start_session_tasks(context, executor, connection->socket, qwen_plan(std::move(probe)));
        co_return session_audio_format(ProviderKind::QwenLiveTranslate);
    }

private:
    const QwenSettings settings_;
    const std::shared_ptr<ProbeSlot> probe_;
};

}  // namespace

std::shared_ptr<const ServiceDialect> make_qwen_dialect(const ProviderKeys& keys, const SessionOptions& options) {
    return std::make_shared<QwenDialect>(QwenSettings::from(keys, options));
}

}  // namespace orvane::detail
