/*
 * Looks up languages by code and answers questions about a code's name, provider spelling and word
 * spacing. Codes are compared exactly, including case.
 */
#include "orvane/api/languages.hpp"

#include <array>

#include "language_table.hpp"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 11> kCodesWithoutWordSpaces = {
    "zh", "ja", "th", "lo", "km", "my", "yue", "sh-CN", "yue-CN", "zh-Hans", "zh-Hant",
};

}  // namespace

std::span<const Language> language_table() { return kLanguageTable; }

// The pointer refers to a row of the shared table; null means the code is unknown.
const Language* find_language(std::string_view code) {
    for (const Language& language : kLanguageTable) {
        if (language.code == code) return &language;
    }
    return nullptr;
}

std::string language_display_name(std::string_view code, bool english) {
    const Language* language = find_language(code);
    if (language == nullptr) return std::string(code);
    return std::string(english ? language->english_name : language->chinese_name);
}

// Only Gemini's bare "zh" and "pt" change. Otherwise the caller's own view comes back, so its text
// must outlive the result.
std::string_view normalize_language_code(ProviderKind provider, std::string_view code) {
    if (provider != ProviderKind::GeminiLiveTranslate || code.size() != 2) return code;
    if (code == "zh") return "zh-Hans";
    if (code == "pt") return "pt-BR";
    return code;
}

// A code that is not listed, even an unknown one, counts as separating words.
bool language_separates_words(std::string_view code) {
    for (const std::string_view packed : kCodesWithoutWordSpaces) {
        if (packed == code) return false;
    }
    return true;
}

}  // namespace orvane
