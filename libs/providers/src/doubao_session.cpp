#include "doubao_session.hpp"


#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "doubao_tasks.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/uuid.hpp"

namespace orvane::detail {

namespace {

namespace asio = boost::asio;

std::optional<std::string_view> built_in_voice_model(std::string_view voice) {
    if (voice == kDoubaoVoiceJingqiang) return std::string_view("seed-tts-1.0");
    if (voice == kDoubaoVoiceVv) return std::string_view("seed-tts-2.0");
    return std::nullopt;
}

bool voiced_target(std::string_view target) { return target == "zh" || target == "en"; }

EngineError fixed_voice_target_error() { return protocol_error("doubao fixed voices require a zh or en target"); }

// A handshake read bounded by the start's budget. The end of the stream before SessionStarted
// has its own text; the other failures read as in every service's handshake.
asio::awaitable<Result<net::WsMessage, EngineError>> handshake_message(ServiceConnection connection) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(connection.handshake_deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) co_return fail(network_error("service handshake timed out"));
    auto message = co_await connection.socket->read(left);
    if (message) co_return std::move(*message);
    const net::NetError& error = message.error();
    switch (error.kind) {
        case net::NetErrorKind::PeerClosed: {
            // A close frame without payload carries no code: the same as no frame at all.
            std::optional<CloseFrame> frame;
            if (error.close_code != 0) frame = CloseFrame{error.close_code, error.detail};
            if (close_says_balance_spent(frame)) co_return fail(EngineError::balance_spent(close_code_text(frame)));
            co_return fail(network_error(close_code_text(frame)));
        }
        case net::NetErrorKind::EndOfStream: co_return fail(network_error("closed before SessionStarted"));
        case net::NetErrorKind::TimedOut: co_return fail(network_error("service handshake timed out"));
        default: co_return fail(network_error(error.display()));
    }
}

class DoubaoDialect final : public ServiceDialect {
public:
    DoubaoDialect(std::optional<std::string> voice, std::optional<DoubaoClonedVoice> cloned_voice)
        : voice_(std::move(voice)), cloned_voice_(std::move(cloned_voice)) {}

    asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        // Checks first, in this order, so one start reports only its first problem and nothing
        // is connected before they pass: languages, voice, credentials, address.
        const bool voice_selected = voice_.has_value() && !voice_->empty();
        auto languages = doubao_languages(context.request, voice_selected);
        if (!languages) co_return fail(std::move(languages.error()));
        const std::string session_id = new_doubao_session_id();
        auto start_request = doubao_start_request_for(session_id, *languages, voice_, cloned_voice_,
                                                      context.relay.has_value());
        if (!start_request) co_return fail(std::move(start_request.error()));

        // Every error below reaches the engine without the session's secret: the session
        // takes it out of whatever the start reports (RuntimeSession). The SessionFailed text
        // names it in the service's own words, so it is taken out there first.
        ServiceRequest request;
        if (context.relay) {
            request = relay_request(*context.relay);
        } else {
            auto key = require_api_key(context);
            if (!key) co_return fail(std::move(key.error()));
            auto url = doubao_url(context.endpoint_override);
            if (!url) co_return fail(std::move(url.error()));
            request.url = std::move(*url);
            request.headers = doubao_key_headers(*key);
        }

        auto connection = co_await connect_service(std::move(request), context.network);
        if (!connection) co_return fail(std::move(connection.error()));
        auto sent = co_await handshake_send_binary(*connection, std::move(*start_request));
        if (!sent) co_return fail(std::move(sent.error()));
        for (;;) {
            auto message = co_await handshake_message(*connection);
            if (!message) co_return fail(std::move(message.error()));
            DoubaoHandshakeStep step = doubao_handshake_step(message->bytes(), context.secret.text());
            if (std::holds_alternative<DoubaoHandshakeStarted>(step)) break;
            if (auto* error = std::get_if<EngineError>(&step)) co_return fail(std::move(*error));
        }

        DoubaoTaskPlan plan;
        plan.secret = context.secret;
        plan.close_linger = context.network.limits.close_linger;
        const auto executor = co_await asio::this_coro::executor;
        ChannelSender<AudioChunk> chunks =
            spawn_doubao_tasks(executor, connection->socket, context.events, context.run, std::move(plan));
        context.writer->attach(context.run, std::move(chunks));
        co_return session_audio_format(ProviderKind::DoubaoAst);
    }

private:
    const std::optional<std::string> voice_;
    const std::optional<DoubaoClonedVoice> cloned_voice_;
};

}  // namespace

std::string doubao_resource_id() { return std::string(kDoubaoResourceId); }

Result<std::string, EngineError> doubao_url(const std::optional<std::string>& endpoint_override) {
    if (!endpoint_override) return std::string(kDoubaoDefaultUrl);
    if (endpoint_override->find(kDoubaoDialoguePath) != std::string::npos) {
        return fail(protocol_error("dialogue endpoint is not the translation product"));
    }
    return *endpoint_override;
}

net::HeaderList doubao_key_headers(std::string_view api_key) {
    net::HeaderList headers;
    headers.emplace_back("X-Api-Key", std::string(api_key));
    headers.emplace_back("X-Api-Resource-Id", doubao_resource_id());
    return headers;
}

Result<DoubaoLanguages, EngineError> doubao_languages(const StartRequest& request, bool voice_selected) {
    if (request.mixed_zh_en) return DoubaoLanguages{"zhen", "zhen"};
    DoubaoLanguages languages{request.source_language.value_or("zh"), request.target_language};
    if (!provider_supports_language_pair(ProviderKind::DoubaoAst, voice_selected, languages.source,
                                         languages.target)) {
        return fail(protocol_error("unsupported doubao speech language/voice combination"));
    }
    return languages;
}

std::string new_doubao_session_id() { return new_uuid_v4(); }


Result<Bytes, EngineError> doubao_start_for_voice(std::string_view session_id, const DoubaoLanguages& languages,
                                                  const std::optional<std::string>& voice) {
    if (!voice || voice->empty()) {
        return doubao_start_request(session_id, languages.source, languages.target, std::nullopt);
    }
    const auto model = built_in_voice_model(*voice);
    if (!model) return fail(protocol_error("unsupported doubao voice"));
    if (!voiced_target(languages.target)) return fail(fixed_voice_target_error());
    return doubao_start_request(session_id, languages.source, languages.target,
                                DoubaoVoiceSelection{*voice, *model, false});
}

Result<Bytes, EngineError> doubao_start_for_clone(std::string_view session_id, const DoubaoLanguages& languages,
                                                  const DoubaoClonedVoice& clone) {
    if (auto valid = clone.validate_for_translation(); !valid) return fail(protocol_error(valid.error().display()));
    if (!voiced_target(languages.target)) return fail(fixed_voice_target_error());
    return doubao_start_request(session_id, languages.source, languages.target,
                                DoubaoVoiceSelection{clone.speaker_id, kDoubaoCloneModel, true});
}

Result<Bytes, EngineError> doubao_start_request_for(std::string_view session_id, const DoubaoLanguages& languages,
                                                    const std::optional<std::string>& voice,
                                                    const std::optional<DoubaoClonedVoice>& clone, bool relay) {
    if (clone) {
        // A personal clone lives in the user's own Doubao account, which the relay does not use.
        if (relay) return fail(protocol_error("personal cloned voice cannot be used with the Orvane managed service"));
        return doubao_start_for_clone(session_id, languages, *clone);
    }
    return doubao_start_for_voice(session_id, languages, voice);
}

bool doubao_status_is_failure(std::uint64_t status) { return status != kDoubaoStatusOk; }

std::optional<std::string> doubao_unevented_failure(ByteView reply, std::string_view secret) {
    if (doubao_reply_event(reply)) return std::nullopt;
    const auto status = doubao_reply_status(reply);
    if (!status || !doubao_status_is_failure(*status)) return std::nullopt;
    return doubao_session_failed_text(reply, secret);
}

DoubaoHandshakeStep doubao_handshake_step(ByteView message, std::string_view secret) {
    const auto event = doubao_reply_event(message);
    if (event == doubao_event::kSessionStarted) return DoubaoHandshakeStarted{};
    if (event == doubao_event::kSessionFailed) return protocol_error(doubao_session_failed_text(message, secret));
    // Some bad starts are answered without an event code: waiting on would only run into the
    // time limit and lose the service's reason.
    if (auto failure = doubao_unevented_failure(message, secret)) return protocol_error(std::move(*failure));
    // A damaged answer to the start cannot be trusted as a success, and no other answer will
    // follow it: end the start now with what the service said rather than at the time limit.
    const auto damaged = doubao_damaged_reply_event(message);
    if (damaged == doubao_event::kSessionStarted || damaged == doubao_event::kSessionFailed) {
        return protocol_error(doubao_session_failed_text(message, secret));
    }
    return DoubaoHandshakeWait{};
}

std::shared_ptr<const ServiceDialect> make_doubao_dialect(const SessionOptions& options) {
    return std::make_shared<DoubaoDialect>(options.doubao_voice, options.doubao_cloned_voice);
}

}  // namespace orvane::detail
