// The table of spoken languages every translation service can be asked for, with display names.
// All of it is constant data; any thread may use it without locking.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orvane/api/provider_kind.hpp"

namespace orvane {

// One row of the language table. The texts are static for the life of the program.
struct Language {
    std::string_view code;          // "en", "zh-Hans", "pt-BR", "yue", ...; unique in the table
    std::string_view native_name;   // the language's name for itself
    std::string_view chinese_name;  // Simplified Chinese
    std::string_view english_name;
};

// All 89 rows in their fixed order; the Gemini service's lists are the first 79 of them.
std::span<const Language> language_table();

// The row whose code equals `code` byte for byte (no case folding, trimming or fall-back to the
// primary subtag), or nullptr. The row lives for the life of the program.
const Language* find_language(std::string_view code);

// The row's English name when `english`, else its Chinese name; a code that is not in the table
// comes back unchanged.
std::string language_display_name(std::string_view code, bool english);

// For the Gemini service only, "zh" becomes "zh-Hans" and "pt" becomes "pt-BR"; every other code
// comes back as given. The result is not checked against the table.
std::string_view normalize_language_code(ProviderKind provider, std::string_view code);

// False for the scripts written without spaces between words ("zh", "ja", "th", "lo", "km", "my",
// "yue", "sh-CN", "yue-CN", "zh-Hans", "zh-Hant"); true for every other text.
bool language_separates_words(std::string_view code);

}  // namespace orvane
