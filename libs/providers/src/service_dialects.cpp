// The factory's choice of dialect per service.
#include <fmt/format.h>

#include "doubao_session.hpp"
#include "json_dialects.hpp"
#include "orvane/core/panic.hpp"
#include "runtime_session.hpp"


namespace orvane::detail {

// Builds the dialect that open_provider_session gives to its RuntimeSession. Qwen's is made from
// keys and options, Doubao's from the options alone, the other two from neither.
std::shared_ptr<const ServiceDialect> make_service_dialect(ProviderKind kind, const ProviderKeys& keys,
                                                           const SessionOptions& options) {
    switch (kind) {
        case ProviderKind::DoubaoAst: return make_doubao_dialect(options);
        case ProviderKind::GeminiLiveTranslate: return make_gemini_dialect();
        case ProviderKind::OpenAiTranslate: return make_openai_dialect();
        case ProviderKind::QwenLiveTranslate: return make_qwen_dialect(keys, options);
    }
    // A value outside the four cases stops here with its number, so callers do not receive a null
    // dialect.
    panic(fmt::format("no session dialect for provider kind {}", static_cast<int>(kind)));
}

}  // namespace orvane::detail
