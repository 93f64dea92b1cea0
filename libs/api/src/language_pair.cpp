/*
 * Builds, parses, prints and reverses language pairs, and tells which languages a provider
 * accepts. A pair holds a speak direction and a listen direction; text is split at its separators,
 * and both codes of a direction are looked up in the shared language table before a pair is made.
 * The provider checks work on plain codes instead, normalizing them first and then searching the
 * provider's source and target lists.
 */
#include "orvane/api/language_pair.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "language_table.hpp"
#include "orvane/api/languages.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

constexpr std::string_view kArrow = "->";

constexpr std::array<std::string_view, 2> kDoubaoLanguages = {"zh", "en"};

// Takes the leading rows of the shared language table, so the order of that table decides what
// Gemini accepts: a row moved across the kGeminiLanguageRows boundary changes the list.
constexpr std::array<std::string_view, kGeminiLanguageRows> kGeminiLanguages = [] {
    std::array<std::string_view, kGeminiLanguageRows> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = kLanguageTable[i].code;
    return codes;
}();

constexpr std::array<std::string_view, 13> kOpenAiLanguages = {
    "en", "zh", "es", "pt", "fr", "ja", "ru", "de", "ko", "hi", "id", "vi", "it",
};

// Qwen translates into the first 29 of its source languages only.
constexpr std::size_t kQwenTargetCount = 29;
// Order matters here, because the target list is a prefix of this array. "fa" at index 28 is the
// last target and "yue" at index 29 is the first code that is source only. Inserting a code
// earlier pushes "fa" out of the targets unless the count grows too.
constexpr std::array<std::string_view, 60> kQwenSourceLanguages = {
    "zh", "en", "ar", "de", "fr", "es", "pt",  "id", "it", "ko",  "ru", "th", "vi", "ja", "tr",
    "hi", "ms", "nl", "ur", "nb", "sv", "da",  "he", "fi", "pl",  "is", "cs", "fil", "fa", "yue",
    "el", "af", "ast", "be", "bg", "bn", "bs", "ca", "ceb", "et", "gl", "gu", "hr", "hu", "jv",
    "kk", "kn", "ky", "lv", "mk", "ml", "mr", "pa", "ro", "sk", "sl", "sw", "tg", "az", "uk",
};

// Both views point into the text that was split, so they must not outlive it.
struct Split {
    std::string_view source;
    std::string_view target;
};

// Cuts at the first arrow and checks nothing else. "->en" gives an empty source, and "en->fr->de"
// gives "en" and "fr->de"; the later table lookup has to turn down such codes.
std::optional<Split> split_at_arrow(std::string_view text) {
    const auto arrow = text.find(kArrow);
    if (arrow == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, arrow), text.substr(arrow + kArrow.size())};
}

bool contains(std::span<const std::string_view> codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// The four codes are speak source, speak target, listen source and listen target, so listening
// runs opposite to speaking.
LanguagePair LanguagePair::zh_to_en() { return LanguagePair(LanguagePairKind::ZhToEn, "zh", "en", "en", "zh"); }

LanguagePair LanguagePair::en_to_zh() { return LanguagePair(LanguagePairKind::EnToZh, "en", "zh", "zh", "en"); }

// Unknown codes and a language paired with itself give nullopt. Comparing row pointers is enough
// for the latter, since equal codes find the same row. The pair is built from the table's codes,
// not from the caller's views.
std::optional<LanguagePair> resolve_language_pair(std::string_view source, std::string_view target) {
    const Language* from = find_language(source);
    const Language* to = find_language(target);
    if (from == nullptr || to == nullptr || from == to) return std::nullopt;
    if (from->code == "zh" && to->code == "en") return LanguagePair::zh_to_en();
    if (from->code == "en" && to->code == "zh") return LanguagePair::en_to_zh();
    return LanguagePair(LanguagePairKind::Other, from->code, to->code, to->code, from->code);
}

// Unlike the two-code form, this accepts equal source and target and keeps the kind Separate even
// when the directions mirror each other, as in "zh->en|en->zh".
std::optional<LanguagePair> resolve_language_pairs(std::string_view speak_source, std::string_view speak_target,
                                                   std::string_view listen_source, std::string_view listen_target) {
    const Language* rows[] = {find_language(speak_source), find_language(speak_target), find_language(listen_source),
                              find_language(listen_target)};
    for (const Language* row : rows) {
        if (row == nullptr) return std::nullopt;
    }
    return LanguagePair(LanguagePairKind::Separate, rows[0]->code, rows[1]->code, rows[2]->code, rows[3]->code);
}

std::optional<LanguagePair> parse_language_pair(std::string_view text) {
    // The bar is looked for before any arrow, because a text with two directions also contains
    // arrows and would otherwise be cut at the first one.
    if (const auto bar = text.find('|'); bar != std::string_view::npos) {
        // A second "|" stays in the listen part, where it spoils a code.
        const auto speak = split_at_arrow(text.substr(0, bar));
        const auto listen = split_at_arrow(text.substr(bar + 1));
        if (!speak || !listen) return std::nullopt;
        return resolve_language_pairs(speak->source, speak->target, listen->source, listen->target);
    }
    // The short spellings have no arrow and need their own test; "zh->en" reaches the same pair
    // through the lookup below.
    if (text == "zh-en") return LanguagePair::zh_to_en();
    if (text == "en-zh") return LanguagePair::en_to_zh();
    const auto split = split_at_arrow(text);
    if (!split) return std::nullopt;
    return resolve_language_pair(split->source, split->target);
}

// The result can be read back by parse_language_pair: "zh-en" for a fixed pair, "fr->de" for
// another two-way pair, "fr->de|ja->en" for separate directions. Changing a spelling here means
// changing the parser as well.
std::string language_pair_description(const LanguagePair& pair) {
    switch (pair.kind()) {
        case LanguagePairKind::ZhToEn: return "zh-en";
        case LanguagePairKind::EnToZh: return "en-zh";
        case LanguagePairKind::Other: {
            std::string text(pair.speak_source());
            text += kArrow;
            text += pair.speak_target();
            return text;
        }
        case LanguagePairKind::Separate: {
            std::string text(pair.speak_source());
            text += kArrow;
            text += pair.speak_target();
            text += '|';
            text += pair.listen_source();
            text += kArrow;
            text += pair.listen_target();
            return text;
        }
    }
    panic("unknown LanguagePairKind");
}

// For a two-way pair, swapping the speak codes is enough, because the listen direction is derived
// from them: "fr->de" becomes "de->fr". Separate directions trade places without being turned
// round, so "fr->de|ja->en" becomes "ja->en|fr->de".
LanguagePair reverse_language_pair(const LanguagePair& pair) {
    std::optional<LanguagePair> reversed;
    switch (pair.kind()) {
        case LanguagePairKind::ZhToEn:
        case LanguagePairKind::EnToZh:
        case LanguagePairKind::Other:
            reversed = resolve_language_pair(pair.speak_target(), pair.speak_source());
            break;
        case LanguagePairKind::Separate:
            reversed = resolve_language_pairs(pair.listen_source(), pair.listen_target(), pair.speak_source(),
                                              pair.speak_target());
            break;
    }
    // Resolving again succeeds as long as the pair's codes are still in the table, so an empty
    // result is a broken invariant and not bad input.
    if (!reversed) panic("existing language pair");
    return *reversed;
}

std::span<const std::string_view> provider_source_languages(ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return kDoubaoLanguages;
        case ProviderKind::GeminiLiveTranslate: return kGeminiLanguages;
        case ProviderKind::OpenAiTranslate: return kOpenAiLanguages;
        case ProviderKind::QwenLiveTranslate: return kQwenSourceLanguages;
    }
    panic("unknown ProviderKind");
}

std::span<const std::string_view> provider_target_languages(ProviderKind provider) {
    if (provider == ProviderKind::QwenLiveTranslate) {
        return std::span<const std::string_view>(kQwenSourceLanguages).first(kQwenTargetCount);
    }
    return provider_source_languages(provider);
}

bool provider_supports_language_pair(ProviderKind provider, bool relaxed, std::string_view source,
                                     std::string_view target) {
    // Normalizing comes before the comparison and the lookups. For Gemini, "zh" and "zh-Hans" thus
    // count as the same language and are refused as a pair.
    source = normalize_language_code(provider, source);
    target = normalize_language_code(provider, target);
    if (source == target) return false;
    if (!contains(provider_source_languages(provider), source)) return false;
    if (!contains(provider_target_languages(provider), target)) return false;
    if (relaxed || provider != ProviderKind::DoubaoAst) return true;
    // Without the relaxed flag Doubao only pairs a language with Chinese or English.
    return source == "zh" || source == "en" || target == "zh" || target == "en";
}

// One direction does not imply the other: Qwen takes "yue" to "en" but not "en" to "yue", so that
// pair fails here.
bool provider_supports_both_directions(ProviderKind provider, bool relaxed, std::string_view a, std::string_view b) {
    return provider_supports_language_pair(provider, relaxed, a, b) &&
           provider_supports_language_pair(provider, relaxed, b, a);
}

}  // namespace orvane
