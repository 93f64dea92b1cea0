// The Gemini Live session: target check, the key in the URL (or the relay), the setup message
// and its answer, then the common tasks with 100 ms of 16 kHz audio per message and no close
// message.
#include <fmt/format.h>

#include <boost/asio/this_coro.hpp>

#include "json_dialects.hpp"
#include "json_service_support.hpp"
#include "orvane/providers/gemini_session.hpp"

namespace orvane::detail {

namespace {

// The key travels in the URL's query: the session's secret covers that form too.
Result<ServiceRequest, EngineError> gemini_address(const StartContext& context) {
    if (context.relay) return relay_request(*context.relay);
    // The key is required even with an override, which is used as it stands and carries none.
    const std::string key = ORVANE_TRY(require_api_key(context));
    ServiceRequest request;
    request.url = context.endpoint_override.value_or(gemini_endpoint(key));
    return request;
}

SessionTaskPlan gemini_plan() {
    SessionTaskPlan plan;
    // No close message: a closing session just ends its socket.
    plan.frame_builder = [](std::span<const std::uint8_t> frame) { return gemini_realtime_input(frame); };
    plan.parser = parse_gemini_event;
    plan.output_rate = session_audio_format(ProviderKind::GeminiLiveTranslate).output_rate;
    return plan;
}

class GeminiDialect final : public ServiceDialect {
public:
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        const std::string target = context.request.target_language;
        if (!is_gemini_target_language(target)) {
            co_return fail(protocol_error(fmt::format("unsupported gemini target {}", target)));
        }
        // Every error below reaches the engine without the session's secret: the session
        // takes it out of whatever the start reports (RuntimeSession).
        auto request = gemini_address(context);
        if (!request) co_return fail(std::move(request.error()));

        auto connection = co_await connect_service(std::move(*request), context.network);
        if (!connection) co_return fail(std::move(connection.error()));
        auto sent = co_await handshake_send_text(*connection, gemini_setup(target).dump());
        if (!sent) co_return fail(std::move(sent.error()));

        for (;;) {
            auto frame = co_await handshake_read(*connection);
            if (!frame) co_return fail(std::move(frame.error()));
            const std::string text = frame_text(std::move(*frame));
            const GeminiSetupReply reply = read_gemini_setup_reply(text);
            if (reply == GeminiSetupReply::Complete) break;
            if (reply == GeminiSetupReply::Refused) co_return fail(protocol_error(text));
        }

        const auto executor = co_await boost::asio::this_coro::executor;
        start_session_tasks(context, executor, connection->socket, gemini_plan());
        co_return session_audio_format(ProviderKind::GeminiLiveTranslate);
    }
};

}  // namespace

std::shared_ptr<const ServiceDialect> make_gemini_dialect() { return std::make_shared<GeminiDialect>(); }

}  // namespace orvane::detail
