/*
 * Collects the service keys and the Qwen workspace from environment variables and finds a
 * provider's key by its kind. Where a key has two variable names, they are tried in the order
 * written, and the first usable value wins.
 */
#include "orvane/providers/provider_keys.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "orvane/providers/qwen_workspace.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane {

namespace {

// The first of `names` holding a non-empty, valid UTF-8 value.
std::optional<std::string> first_set(const platform::Environment& environment,
                                     std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        auto value = environment.get(name);
        // An unusable value does not end the search: with ORVANE_GEMINI_API_KEY set but empty,
        // GEMINI_TRANSLATE_API_KEY is still read.
        if (value && !value->empty() && utf8::is_valid(*value)) return value;
    }
    return std::nullopt;
}

}  // namespace

ProviderKeys read_provider_keys(const platform::Environment& environment) {
    ProviderKeys keys;
    keys.doubao = first_set(environment, {"ORVANE_DOUBAO_API_KEY", "DOUBAO_TRANSLATE_API_KEY"});
    keys.gemini = first_set(environment, {"ORVANE_GEMINI_API_KEY", "GEMINI_TRANSLATE_API_KEY"});
    keys.openai = first_set(environment, {"ORVANE_OPENAI_API_KEY"});
    keys.qwen = first_set(environment, {"ORVANE_DASHSCOPE_API_KEY", "QIANWEN_TRANSLATE_API_KEY"});
    if (auto workspace = first_set(environment, {"ORVANE_QWEN_WORKSPACE_ID"})) {
        // A value the parser refuses is kept as written: the Qwen start reports it.
        keys.qwen_workspace_id = parse_qwen_workspace_id(*workspace).value_or(*workspace);
    }
    return keys;
}

ProviderKeys read_provider_keys_from_env() { return read_provider_keys(platform::ProcessEnvironment{}); }

std::optional<std::string>& ProviderKeys::key(ProviderKind provider) {
    // as_const selects the const overload below; without it this function would call itself
    // without end. Casting the const away is allowed because this object is not const here.
    return const_cast<std::optional<std::string>&>(std::as_const(*this).key(provider));
}

const std::optional<std::string>& ProviderKeys::key(ProviderKind provider) const {
    switch (provider) {
        case ProviderKind::DoubaoAst: return doubao;
        case ProviderKind::GeminiLiveTranslate: return gemini;
        case ProviderKind::OpenAiTranslate: return openai;
        case ProviderKind::QwenLiveTranslate: return qwen;
    }
    // Reached only by a value outside the four enumerators. The function returns a reference, so
    // it must name an existing member even then.
    return doubao;
}

bool ProviderKeys::has_key(ProviderKind provider) const {
    // read_provider_keys stores no empty key, but the reference from the non-const key() lets a
    // caller set one, so an empty text is tested for as well.
    const std::optional<std::string>& value = key(provider);
    return value.has_value() && !value->empty();
}

}  // namespace orvane
