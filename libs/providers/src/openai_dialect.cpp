// The OpenAI realtime translations session: target check, address and key (or the relay), the
// "session.update" handshake, then the common tasks with 200 ms of 24 kHz audio per message.
#include <fmt/format.h>

#include <boost/asio/this_coro.hpp>

#include "json_dialects.hpp"
#include "json_service_support.hpp"
#include "orvane/providers/openai_session.hpp"

namespace orvane::detail {

namespace {

Result<ServiceRequest, EngineError> openai_address(const StartContext& context) {
    if (context.relay) return relay_request(*context.relay);
    ServiceRequest request;
    request.url = context.endpoint_override.value_or(openai_endpoint());
    // Checked before the key: a wrong endpoint is a configuration fault whether or not a key
    // is set.
    if (names_openai_conversation_model(request.url)) {
        return fail(protocol_error("not the translation model"));
    }
    const std::string key = ORVANE_TRY(require_api_key(context));
    request.headers.emplace_back("Authorization", "Bearer " + key);
    return request;
}

SessionTaskPlan openai_plan() {
    SessionTaskPlan plan;
    plan.close_text = openai_session_close().dump();
    plan.frame_builder = [](std::span<const std::uint8_t> frame) { return openai_audio_frame(frame); };
    plan.parser = parse_openai_event;
    plan.output_rate = session_audio_format(ProviderKind::OpenAiTranslate).output_rate;
    return plan;
}

class OpenAiDialect final : public ServiceDialect {
public:
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        const std::string target = context.request.target_language;
        if (!is_openai_target_language(target)) {
            co_return fail(protocol_error(fmt::format("unsupported openai target {}", target)));
        }
        // Every error below reaches the engine without the session's secret: the session
        // takes it out of whatever the start reports (RuntimeSession).
        auto request = openai_address(context);
        if (!request) co_return fail(std::move(request.error()));

        auto connection = co_await connect_service(std::move(*request), context.network);
        if (!connection) co_return fail(std::move(connection.error()));

        const std::string update = openai_session_update(target).dump();
        std::uint8_t state = 0;
        while (state != 2) {
            auto frame = co_await handshake_read(*connection);
            if (!frame) co_return fail(std::move(frame.error()));
            const std::string text = frame_text(std::move(*frame));
            if (state == 0 && json_type_field(text) == "session.created") {
                auto sent = co_await handshake_send_text(*connection, update);
                if (!sent) co_return fail(std::move(sent.error()));
                state = 1;
                continue;
            }
            if (auto refused = openai_handshake_step(state, text)) {
                co_return fail(protocol_error(std::move(*refused)));
            }
        }

        const auto executor = co_await boost::asio::this_coro::executor;
        start_session_tasks(context, executor, connection->socket, openai_plan());
        co_return session_audio_format(ProviderKind::OpenAiTranslate);
    }
};

}  // namespace

std::shared_ptr<const ServiceDialect> make_openai_dialect() { return std::make_shared<OpenAiDialect>(); }

}  // namespace orvane::detail
