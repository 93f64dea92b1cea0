/*
 * Maps each provider kind to a long display name and a lower-case short name. The views refer to
 * string literals, so they stay valid for the whole run.
 */
#include "orvane/api/provider_kind.hpp"

#include "orvane/core/panic.hpp"

namespace orvane {

std::string_view provider_display_name(ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return "DoubaoAst";
        case ProviderKind::GeminiLiveTranslate: return "GeminiLiveTranslate";
        case ProviderKind::OpenAiTranslate: return "OpenAiTranslate";
        case ProviderKind::QwenLiveTranslate: return "QwenLiveTranslate";
    }
    // Reached only when the value matches none of the cases, for example after casting a bad
    // integer.
    panic("unknown ProviderKind");
}

std::string_view provider_short_name(ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return "doubao";
        case ProviderKind::GeminiLiveTranslate: return "gemini";
        case ProviderKind::OpenAiTranslate: return "openai";
        case ProviderKind::QwenLiveTranslate: return "qwen";
    }
    panic("unknown ProviderKind");
}

}  // namespace orvane
