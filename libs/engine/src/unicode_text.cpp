/*
 * Counts, slices, trims and lower-cases UTF-8 text by character, while callers pass and get back
 * bytes. The free functions walk the text from its start with decode_at, which moves the byte
 * position past the character it reads, so their cost grows with the text. CharIndex makes that
 * walk once in assign and then works by index, so assign has to come before its trims.
 */
#include "unicode_text.hpp"

#include <cstring>

#include <unicode/uchar.h>

#include "orvane/platform/text_case.hpp"

namespace orvane::text {
namespace {

char32_t lower(char32_t c) { return platform::simple_lower_case(c); }

}  // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) decode_at(text, at);
    return count;
}

std::string_view slice_chars(std::string_view text, std::size_t from, std::size_t to) {
    // With "añb", 1 and 2, the first loop stops at byte 1 and the second at byte 3, so the two
    // bytes of ñ come back. A `from` past the end, or a `to` not above `from`, gives an empty
    // view.
    std::size_t at = 0;
    std::size_t index = 0;
    while (index < from && at < text.size()) {
        decode_at(text, at);
        ++index;
    }
    const std::size_t begin = at;
    while (index < to && at < text.size()) {
        decode_at(text, at);
        ++index;
    }
    return text.substr(begin, at - begin);
}

std::string_view prefix_chars(std::string_view text, std::size_t count) { return slice_chars(text, 0, count); }

namespace {

// Bytes from `at` up to the first character that may have a lower-case form: ASCII, and the
// caseless blocks U+3000 to U+9FFF (CJK, kana) and U+B000 to U+D7FF (Hangul), which are most of
// what captions hold.
std::size_t caseless_run_end(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (at < size) {
        if (at + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char byte = bytes[at];
        if (byte < 0x80) {
            ++at;
            continue;
        }
        // EA leads U+A000 to U+AFFF, where some letters have case, so it ends the run. ED counts
        // only with a second byte below A0, which stops short of the surrogates. A sequence cut
        // off by the end of the text ends the run too.
        const bool caseless_block = (byte >= 0xE3 && byte <= 0xE9) || (byte >= 0xEB && byte <= 0xEC) ||
                                    (byte == 0xED && at + 1 < size && bytes[at + 1] < 0xA0);
        if (!caseless_block || at + 2 >= size || (bytes[at + 1] & 0xC0) != 0x80 || (bytes[at + 2] & 0xC0) != 0x80) {
            break;
        }
        at += 3;
    }
    return at;
}

// A-Z to a-z eight bytes at a time; bytes of multi-byte sequences (0x80 and up) stay as they are.
void ascii_lower_in_place(char* data, std::size_t size) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        // With the top bits cleared no byte carries into its neighbour. 'A' is 0x41 + 0x3F = 0x80,
        // while 'Z' is 0x5A + 0x25 = 0x7F and only '[' reaches 0x80.
        const std::uint64_t low7 = word & ~kHigh;
        const std::uint64_t at_least_a = low7 + 0x3F3F3F3F3F3F3F3Full;  // high bit where >= 'A'
        const std::uint64_t past_z = low7 + 0x2525252525252525ull;      // high bit where > 'Z'
        const std::uint64_t upper = at_least_a & ~past_z & ~word & kHigh;
        // 0x80 shifted by two is 0x20, the bit that turns 'A' (0x41) into 'a' (0x61).
        word |= upper >> 2;
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < size; ++i) {
        if (data[i] >= 'A' && data[i] <= 'Z') data[i] = static_cast<char>(data[i] + 32);
    }
}

}  // namespace

void to_lower_into(std::string_view text, std::string& out) {
    // `out` is emptied before `text` is read, so `text` must not be a view of it.
    out.clear();
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t run_end = caseless_run_end(text, at);
        // The run may hold ASCII capitals, so it is copied whole and lowered in place. An empty
        // run means the next character needs the full mapping.
        if (run_end > at) {
            const std::size_t from = out.size();
            out.append(text.data() + at, run_end - at);
            ascii_lower_in_place(out.data() + from, run_end - at);
            at = run_end;
            continue;
        }
        append_utf8(out, lower(decode_at(text, at)));
    }
}

std::string to_lower(std::string_view text) {
    std::string out;
    to_lower_into(text, out);
    return out;
}

void CharIndex::assign(std::string_view text) {
    // Only the view is kept: the caller's bytes must outlive later slices.
    text_ = text;
    // Sized for the worst case (all ASCII) and cut back after, so the loop never grows them.
    chars_.resize(text.size());
    offsets_.resize(text.size() + 1);
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        offsets_[count] = static_cast<std::uint32_t>(at);
        chars_[count] = decode_at(text, at);
    }
    // The closing entry lets slice take `to` equal to size(): "aé" gives offsets 0, 1 and 3.
    offsets_[count] = static_cast<std::uint32_t>(text.size());
    chars_.resize(count);
    offsets_.resize(count + 1);
}

void CharIndex::trim(std::size_t& from, std::size_t& to) const {
    while (from < to && is_whitespace(chars_[from])) ++from;
    trim_end(from, to);
}

void CharIndex::trim_end(std::size_t from, std::size_t& to) const {
    while (to > from && is_whitespace(chars_[to - 1])) --to;
}

bool closes_what_stands_before(char32_t c) {
    // A comma or ")" gives true; "(" and "-" fall to the default, as letters do.
    switch (static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)))) {
        case U_END_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION: return true;
        case U_OTHER_PUNCTUATION:
            return c != U'"' && c != U'\'' && c != U'#' && c != U'@' && c != U'&' && c != U'*' && c != U'¿' && c != U'¡';
        default: return false;
    }
}

}  // namespace orvane::text
