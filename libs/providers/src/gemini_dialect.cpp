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

// What an error text must not show: the key as stored and as the URL carries it, or the
// relay's access token.
struct Secrets {
    std::optional<std::string> raw;
    std::optional<std::string> in_url;

    std::string redact(std::string_view text) const {
        return redact_service_error(redact_service_error(text, encoded()), raw);
    }

    EngineError redact(const EngineError& error) const {
        return redact_engine_error(redact_engine_error(error, encoded()), raw);
    }

private:
    // The URL's form when it differs from the stored one.
    std::optional<std::string> encoded() const { return in_url != raw ? in_url : std::nullopt; }
};

struct GeminiAddress {
    ServiceRequest request;
    Secrets secrets;
};

Result<GeminiAddress, EngineError> gemini_address(const StartContext& context) {
    if (context.relay) return GeminiAddress{relay_request(*context.relay), Secrets{context.relay->access_token, std::nullopt}};
    // The key is required even with an override, which is used as it stands and carries none.
    const std::string key = ORVANE_TRY(require_api_key(context));
    GeminiAddress address;
    address.request.url = context.endpoint_override.value_or(gemini_endpoint(key));
    address.secrets = Secrets{key, gemini_query_key(key)};
    return address;
}

SessionTaskPlan gemini_plan(std::optional<std::string> secret) {
    SessionTaskPlan plan;
    // No close message: a closing session just ends its socket.
    plan.frame_builder = [](std::span<const std::uint8_t> frame) { return gemini_realtime_input(frame); };
    plan.parser = parse_gemini_event;
    plan.output_rate = session_audio_format(ProviderKind::GeminiLiveTranslate).output_rate;
    plan.secret = std::move(secret);
    return plan;
}

class GeminiDialect final : public ServiceDialect {
public:
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        const std::string target = context.request.target_language;
        if (!is_gemini_target_language(target)) {
            co_return fail(protocol_error(fmt::format("unsupported gemini target {}", target)));
        }
        auto address = gemini_address(context);
        if (!address) co_return fail(std::move(address.error()));
        const Secrets secrets = address->secrets;

        auto connection = co_await connect_service(std::move(address->request), context.network);
        if (!connection) co_return fail(secrets.redact(connection.error()));
        auto sent = co_await handshake_send_text(*connection, gemini_setup(target).dump());
        if (!sent) co_return fail(secrets.redact(sent.error()));

        for (;;) {
            auto frame = co_await handshake_read(*connection);
            if (!frame) co_return fail(secrets.redact(frame.error()));
            const std::string text = frame_text(std::move(*frame));
            const GeminiSetupReply reply = read_gemini_setup_reply(text);
            if (reply == GeminiSetupReply::Complete) break;
            if (reply == GeminiSetupReply::Refused) co_return fail(protocol_error(secrets.redact(text)));
        }

        const auto executor = co_await boost::asio::this_coro::executor;
        start_session_tasks(context, executor, connection->socket, gemini_plan(secrets.raw));
        co_return session_audio_format(ProviderKind::GeminiLiveTranslate);
    }
};

}  // namespace

std::shared_ptr<const ServiceDialect> make_gemini_dialect() { return std::make_shared<GeminiDialect>(); }

}  // namespace orvane::detail
