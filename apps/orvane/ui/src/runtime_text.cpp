/*
 * Turns a composed message into Chinese or English by matching it against paired templates and
 * rebuilding it from the other side's template. Templates are parsed once into literal and
 * placeholder pieces, sorted when the catalogue is built, and only read after that. A lookup tries
 * whole-text entries and frames first, then splits off a leading code, then splits at joiners.
 * Captured values and split parts go back through the same lookup one level deeper, and a text
 * that nothing describes comes back unchanged.
 */
#include "orvane/ui/runtime_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace orvane::ui {
namespace {

// Bounds the recursion: levels 0 to 4 do work, level 5 returns its text as it stands. A template
// that is one bare placeholder captures its whole input, so without this limit it could recurse on
// the same text forever.
constexpr int kMaxDepth = 5;
constexpr std::string_view kCodeSeparator = ": ";
constexpr std::string_view kJoiner = " \u00b7 ";

// The literal is a view into the template's text, so that text must outlive every parsed piece.
struct Piece {
    bool placeholder = false;
    std::uint64_t index = 0;   // placeholder
    std::string_view literal;  // literal
};

// Empty braces take the next automatic number; explicit numbers leave that counter alone, so "{}
// {1} {}" gives 0, 1, 1. One leading plus is accepted. Anything else that is not wholly digits, or
// overflows 64 bits, gives none.
std::optional<std::uint64_t> placeholder_index(std::string_view inside, std::uint64_t& automatic) {
    if (inside.empty()) return automatic++;
    if (inside.front() == '+') inside.remove_prefix(1);
    if (inside.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + inside.size(), value);
    if (error != std::errc() || end != inside.data() + inside.size()) return std::nullopt;
    return value;
}

// Literal pieces are never empty and never stand side by side, which lets the matcher use the
// literal after a placeholder as its end mark.
std::vector<Piece> parse_template(std::string_view text) {
    std::vector<Piece> pieces;
    std::uint64_t automatic = 0;
    size_t literal_start = 0;
    size_t search = 0;
    while (true) {
        const size_t open = text.find('{', search);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('}', open + 1);
        const auto index = close == std::string_view::npos
                               ? std::nullopt
                               : placeholder_index(text.substr(open + 1, close - open - 1), automatic);
        // The literal start has not moved past the last good placeholder, so "a {0} b {x} {1}"
        // becomes "a ", placeholder 0 and the literal " b {x} {1}".
        if (!index) break;  // the rest, braces included, is literal text
        if (open > literal_start) pieces.push_back({false, 0, text.substr(literal_start, open - literal_start)});
        pieces.push_back({true, *index, {}});
        literal_start = search = close + 1;
    }
    if (literal_start < text.size()) pieces.push_back({false, 0, text.substr(literal_start)});
    return pieces;
}

// Counted in bytes, placeholders left out: "Step {} of {}" gives 5 + 4 = 9.
size_t literal_length(const std::vector<Piece>& pieces) {
    size_t length = 0;
    for (const auto& piece : pieces) {
        if (!piece.placeholder) length += piece.literal.size();
    }
    return length;
}

struct Capture {
    std::uint64_t index;
    std::string value;
};

// Matches the whole text in one pass from left to right, without backtracking: a placeholder ends
// at the first place its following literal occurs. "{0}: {1}" on "A: B: C" captures "A" and "B:
// C". A capture may be empty.
std::optional<std::vector<Capture>> match(const std::vector<Piece>& pieces, std::string_view text) {
    std::vector<Capture> captures;
    auto store = [&captures](std::uint64_t index, std::string_view value) {
        // An index that occurs twice in a template keeps its last value; the two are not compared.
        for (auto& capture : captures) {
            if (capture.index == index) {
                capture.value = std::string(value);
                return;
            }
        }
        captures.push_back({index, std::string(value)});
    };
    size_t at = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        if (!piece.placeholder) {
            // The position never exceeds the text's size, and substr shortens at the end, so a
            // text that is too short compares unequal instead of throwing.
            if (text.substr(at, piece.literal.size()) != piece.literal) return std::nullopt;
            at += piece.literal.size();
            continue;
        }
        if (k + 1 == pieces.size()) {
            store(piece.index, text.substr(at));
            at = text.size();
            continue;
        }
        const Piece& next = pieces[k + 1];
        // Two placeholders in a row have no literal between them to tell where the first value
        // ends.
        if (next.placeholder) return std::nullopt;
        const size_t found = text.find(next.literal, at);
        if (found == std::string_view::npos) return std::nullopt;
        store(piece.index, text.substr(at, found - at));
        // Stops before the literal; the next round checks and consumes it.
        at = found;
    }
    if (at != text.size()) return std::nullopt;
    return captures;
}

const std::string* captured(const std::vector<Capture>& captures, std::uint64_t index) {
    for (const auto& capture : captures) {
        if (capture.index == index) return &capture.value;
    }
    return nullptr;
}

// None when the template asks for an index that was not captured; captures it does not use are
// dropped.
std::optional<std::string> render(const std::vector<Piece>& pieces, const std::vector<Capture>& captures) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!piece.placeholder) {
            out += piece.literal;
            continue;
        }
        const std::string* value = captured(captures, piece.index);
        if (value == nullptr) return std::nullopt;
        out += *value;
    }
    return out;
}

bool is_code(std::string_view prefix) {
    return !prefix.empty() && std::all_of(prefix.begin(), prefix.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

// The length is that of the Chinese side alone, and it orders the entries for both directions.
struct RuntimeTextCatalogue::Compiled {
    std::vector<Piece> chinese;
    std::vector<Piece> english;
    size_t literal_length;
    bool localize_values;
};

RuntimeTextCatalogue::RuntimeTextCatalogue(std::span<const CatalogueEntry> entries,
                                           std::span<const std::string_view> frames) {
    entries_.reserve(entries.size());
    for (const auto& entry : entries) {
        auto chinese = parse_template(entry.chinese);
        const size_t length = literal_length(chinese);
        entries_.push_back(Compiled{std::move(chinese), parse_template(entry.english), length, entry.localize_values});
    }
    frames_.reserve(frames.size());
    for (const std::string_view frame : frames) {
        auto pieces = parse_template(frame);
        const size_t length = literal_length(pieces);
        // Both sides are the same pieces, so a frame only changes the values inside it.
        frames_.push_back(Compiled{pieces, pieces, length, true});
    }
    // The entry with the most literal Chinese text is tried first, so a template never takes a
    // text that a more specific entry describes; ties keep catalogue order.
    const auto longest_first = [](const Compiled& a, const Compiled& b) { return a.literal_length > b.literal_length; };
    std::stable_sort(entries_.begin(), entries_.end(), longest_first);
    std::stable_sort(frames_.begin(), frames_.end(), longest_first);
}

// Defaulted here because the vectors' element type is complete only in this file.
RuntimeTextCatalogue::~RuntimeTextCatalogue() = default;
RuntimeTextCatalogue::RuntimeTextCatalogue(RuntimeTextCatalogue&&) noexcept = default;
RuntimeTextCatalogue& RuntimeTextCatalogue::operator=(RuntimeTextCatalogue&&) noexcept = default;

std::size_t RuntimeTextCatalogue::size() const { return entries_.size(); }

std::optional<std::string> RuntimeTextCatalogue::render_by(const std::vector<Compiled>& entries, std::string_view text,
                                                            bool english, bool from_other_language, int depth) const {
    for (const auto& entry : entries) {
        // Within its own language only an entry that localizes its values changes anything.
        if (!from_other_language && !entry.localize_values) continue;
        const auto& target = english ? entry.english : entry.chinese;
        // For English output from the other language, the Chinese side is matched and the English
        // side rendered. Within one language both are the same template, so the wording stays and
        // only the values change.
        const auto& source = from_other_language ? (english ? entry.chinese : entry.english) : target;
        auto captures = match(source, text);
        if (!captures) continue;
        if (entry.localize_values) {
            for (auto& capture : *captures) capture.value = localize(capture.value, english, depth + 1);
        }
        // If the target cannot be rendered, the search goes on with the next entry.
        if (auto result = render(target, *captures)) return result;
    }
    return std::nullopt;
}

std::string RuntimeTextCatalogue::localize(std::string_view text, bool english, int depth) const {
    if (text.empty() || depth >= kMaxDepth) return std::string(text);

    // An entry of the other language, then one of the requested language that a handler
    // composed around a message, then a frame written alike in both.
    if (auto result = render_by(entries_, text, english, true, depth)) return std::move(*result);
    if (auto result = render_by(entries_, text, english, false, depth)) return std::move(*result);
    if (auto result = render_by(frames_, text, english, false, depth)) return std::move(*result);

    // No entry describes the whole text: an upper-case code before ": " stays as it is...
    if (const size_t colon = text.find(kCodeSeparator); colon != std::string_view::npos) {
        const std::string_view code = text.substr(0, colon);
        if (is_code(code)) {
            return std::string(code) + std::string(kCodeSeparator) +
                   localize(text.substr(colon + kCodeSeparator.size()), english, depth + 1);
        }
    }
    // ...and texts joined with " · " are rendered piece by piece.
    if (text.find(kJoiner) != std::string_view::npos) {
        std::string out;
        size_t start = 0;
        while (true) {
            const size_t found = text.find(kJoiner, start);
            // With no further joiner the count is npos, which takes the rest of the text. Empty
            // pieces stay empty, so every joiner is kept.
            const std::string_view piece = text.substr(start, found == std::string_view::npos ? found : found - start);
            out += localize(piece, english, depth + 1);
            if (found == std::string_view::npos) break;
            out += kJoiner;
            start = found + kJoiner.size();
        }
        return out;
    }
    return std::string(text);
}

// Built on the first call, which C++ makes safe across threads, and shared from then on.
const RuntimeTextCatalogue& runtime_texts() {
    static const RuntimeTextCatalogue catalogue(runtime_text_catalogue(), runtime_text_frames());
    return catalogue;
}

// The depth counts towards the same limit, so a caller passing 5 or more gets the text back
// unchanged.
std::string localize_runtime_text(std::string_view text, bool english, int depth) {
    return runtime_texts().localize(text, english, depth);
}

std::string localize_runtime_text_default(std::string_view text, bool english) {
    return localize_runtime_text(text, english, 0);
}

}  // namespace orvane::ui
