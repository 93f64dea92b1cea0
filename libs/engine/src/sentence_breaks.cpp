#include "sentence_breaks.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>
#include <unicode/utext.h>

#include "unicode_text.hpp"

namespace orvane::sentences {
namespace {

// Abbreviations the locales' own lists lack, each ending no sentence where a capital follows
// ("e.g. Berlin", "ca. 300").
std::span<const std::string_view> extra_abbreviations(std::string_view language) {
    static constexpr std::array<std::string_view, 5> kGerman = {"bzw.", "ca.", "z. B.", "d. h.", "u. a."};
    static constexpr std::array<std::string_view, 6> kEnglish = {"e.g.", "i.e.", "No.", "Dr.", "St.", "Mt."};
    static constexpr std::array<std::string_view, 4> kFrench = {"p.", "ex.", "p. ex.", "Mme."};
    if (language == "de") return kGerman;
    if (language == "en") return kEnglish;
    if (language == "fr") return kFrench;
    return {};
}

// Languages that write an ordinal as a number with a point ("3. Quartal").
bool writes_ordinal_points(std::string_view language) {
    static constexpr std::array<std::string_view, 18> kLanguages = {"bs", "cs", "da", "de", "et", "fi", "hr", "hu", "is",
                                                                   "lv", "nb", "nn", "no", "pl", "sk", "sl", "sr", "tr"};
    return std::find(kLanguages.begin(), kLanguages.end(), language) != kLanguages.end();
}

// The primary language subtag, lowercase ASCII: "de" of "de-AT".
std::string primary_language(std::string_view code) {
    std::string out;
    for (const char c : code) {
        if (c == '-' || c == '_' || c == '@') break;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out.push_back(static_cast<char>(c | 0x20));
        else return {};
    }
    return out.size() <= 8 ? out : std::string();
}

// The sentence rules of one language: ICU's, and the words that ICU's data for the language lists
// as abbreviations ("exceptions/SentenceBreak": "Mr.", "z.", "Nr."). ICU's own filter
// ("@ss=standard") suppresses a break after any word that merely ends in one of them (German
// lists "r." and "z.", so "weiter. Der" and "Umsatz. Nr." would run on); here a break is kept
// unless the whole word before it, or the last two or three words, are one.
struct Rules {
    std::unique_ptr<icu::BreakIterator> iterator;  // null where ICU cannot give them
    std::set<std::string, std::less<>> abbreviations;
};

std::set<std::string, std::less<>> listed_abbreviations(const std::string& language) {
    std::set<std::string, std::less<>> out;
    for (const std::string_view extra : extra_abbreviations(language)) out.emplace(extra);
    if (language.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(U_ICUDATA_NAME "-brkitr", language.c_str(), &status);
    UResourceBundle* exceptions = ures_getByKey(bundle, "exceptions", nullptr, &status);
    UResourceBundle* list = ures_getByKey(exceptions, "SentenceBreak", nullptr, &status);
    if (U_SUCCESS(status)) {
        for (std::int32_t i = 0; i < ures_getSize(list); ++i) {
            std::int32_t length = 0;
            UErrorCode item = U_ZERO_ERROR;
            const UChar* text = ures_getStringByIndex(list, i, &length, &item);
            if (U_FAILURE(item)) continue;
            std::string word;
            icu::UnicodeString(text, length).toUTF8String(word);
            out.insert(std::move(word));
        }
    }
    ures_close(list);
    ures_close(exceptions);
    ures_close(bundle);
    return out;
}

const Rules& rules_for(const std::string& language) {
    thread_local std::map<std::string, Rules, std::less<>> rules;
    if (const auto found = rules.find(language); found != rules.end()) return found->second;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.empty() ? "root" : language.c_str());
    Rules made;
    made.iterator.reset(icu::BreakIterator::createSentenceInstance(locale, status));
    if (U_FAILURE(status)) made.iterator.reset();
    made.abbreviations = listed_abbreviations(language);
    return rules.emplace(language, std::move(made)).first->second;
}

// Whether the text before `at` ends with a listed abbreviation: its last word, or its last two or
// three words joined by single spaces ("z. B.").
bool after_abbreviation(std::string_view text, std::size_t at, const std::set<std::string, std::less<>>& abbreviations) {
    std::string_view before = text::trim_end(text.substr(0, at));
    if (abbreviations.empty() || !before.ends_with('.')) return false;
    std::string words;
    for (int count = 0; count < 3 && !before.empty(); ++count) {
        std::size_t start = before.size();
        while (start > 0 && before[start - 1] != ' ' && before[start - 1] != '\n' && before[start - 1] != '\t') --start;
        std::string_view word = before.substr(start);
        // An opening bracket or quote before the word is not part of it.
        while (!word.empty() && (word.front() == '(' || word.front() == '"' || word.front() == '\'')) word.remove_prefix(1);
        words = words.empty() ? std::string(word) : std::string(word) + " " + words;
        if (abbreviations.contains(words)) return true;
        before = text::trim_end(before.substr(0, start));
    }
    return false;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the sentence before `at` ends in a number's point with nothing but white space after
// it: "3. " (an ordinal where the language writes them so).
bool after_number_point(std::string_view text, std::size_t at) {
    const std::string_view before = text::trim_end(text.substr(0, at));
    if (before.size() < 2 || before.back() != '.' || !is_ascii_digit(before[before.size() - 2])) return false;
    std::size_t start = before.size() - 1;
    while (start > 0 && is_ascii_digit(before[start - 1])) --start;
    // A number of its own, not the end of "v1.2." or "A4.".
    return start == 0 || before[start - 1] == ' ' || before[start - 1] == '(';
}

// A mark that may follow a sentence's end mark: closing quotes and brackets.
bool is_closing(char32_t c) {
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION || c == U'"' || c == U'\'';
}

}  // namespace

std::vector<std::size_t> sentence_ends(std::string_view text, std::string_view language_code) {
    std::vector<std::size_t> ends;
    if (text.empty()) return ends;
    const std::string language = primary_language(language_code);
    const Rules& rules = rules_for(language);
    if (rules.iterator) {
        UErrorCode status = U_ZERO_ERROR;
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) rules.iterator->setText(&utext, status);
        if (U_SUCCESS(status)) {
            const bool ordinals = writes_ordinal_points(language);
            for (std::int32_t at = rules.iterator->first(); (at = rules.iterator->next()) != icu::BreakIterator::DONE;) {
                const auto end = static_cast<std::size_t>(at);
                if (end >= text.size()) break;
                if (ordinals && after_number_point(text, end)) continue;
                if (after_abbreviation(text, end, rules.abbreviations)) continue;
                ends.push_back(end);
            }
        }
        utext_close(&utext);
    }
    ends.push_back(text.size());
    return ends;
}

bool ends_a_sentence(std::string_view text_in, std::string_view language) {
    std::string_view trimmed = text::trim_end(text_in);
    // Closing quotes and brackets after the mark.
    for (;;) {
        if (trimmed.empty()) return false;
        const std::size_t last = text::char_start_before(trimmed, trimmed.size());
        std::size_t at = last;
        const char32_t c = text::decode_at(trimmed, at);
        if (!is_closing(c)) {
            if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_S_TERM)) return false;
            break;
        }
        trimmed = trimmed.substr(0, last);
    }
    // A point after a number may be a decimal's ("3." of "3.5" still coming).
    if (trimmed.size() >= 2 && trimmed.back() == '.' && is_ascii_digit(trimmed[trimmed.size() - 2])) return false;
    // The rules end a sentence here when a new one follows: an abbreviation's point does not.
    const std::string probe = std::string(text::trim_end(text_in)) + " A";
    const std::vector<std::size_t> ends = sentence_ends(probe, language);
    return ends.size() >= 2 && ends[ends.size() - 2] == probe.size() - 1;
}

std::size_t finished_sentences(std::string_view text_in, std::string_view language) {
    if (text::trim(text_in).empty()) return 0;
    const std::size_t ends = sentence_ends(text_in, language).size();
    return ends_a_sentence(text_in, language) ? ends : ends - 1;
}

std::size_t begun_sentences(std::string_view text_in, std::string_view language) {
    std::size_t begun = 0;
    std::size_t from = 0;
    for (const std::size_t end : sentence_ends(text_in, language)) {
        if (!text::trim(text_in.substr(from, end - from)).empty()) ++begun;
        from = end;
    }
    return begun;
}

std::size_t after_sentences(std::string_view text_in, std::string_view language, std::size_t count) {
    if (count == 0) return 0;
    std::size_t from = 0;
    std::size_t seen = 0;
    for (const std::size_t end : sentence_ends(text_in, language)) {
        if (!text::trim(text_in.substr(from, end - from)).empty() && ++seen == count) return end;
        from = end;
    }
    return text_in.size();
}

}  // namespace orvane::sentences
