// The factory's choice of dialect per service.
#include <fmt/format.h>

#include "doubao_session.hpp"
#include "json_dialects.hpp"
#include "runtime_session.hpp"

// GCC 12 reports Asio's coroutine frame allocation (its own operator new/delete pair) as a
// mismatch at the end of every awaitable function; the pair does match.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace orvane::detail {

namespace {

// Stands in for a service whose dialect has not landed yet: the credentials check every
// service makes first, then a refusal that names the service.
class UnavailableDialect final : public ServiceDialect {
public:
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartContext context) const override {
        if (!context.relay) {
            auto key = require_api_key(context);
            if (!key) co_return fail(std::move(key.error()));
        }
        co_return fail(protocol_error(
            fmt::format("{} sessions are not available in this build", provider_display_name(context.kind))));
    }
};

}  // namespace

std::shared_ptr<const ServiceDialect> make_service_dialect(ProviderKind kind, const ProviderKeys& keys,
                                                           const SessionOptions& options) {
    switch (kind) {
        case ProviderKind::DoubaoAst: return make_doubao_dialect(options);
        case ProviderKind::GeminiLiveTranslate: return make_gemini_dialect();
        case ProviderKind::OpenAiTranslate: return make_openai_dialect();
        case ProviderKind::QwenLiveTranslate: return make_qwen_dialect(keys, options);
        default: break;
    }
    (void)keys;
    (void)options;
    return std::make_shared<UnavailableDialect>();
}

}  // namespace orvane::detail
