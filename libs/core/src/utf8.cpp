/*
 * Checks, decodes, repairs, encodes and trims UTF-8 text. One strict scanner, sequence_at, decides
 * what is well formed; validation, lossy conversion and multi-byte decoding all rest on it.
 * Counting and trimming step through the text one decoded character at a time, with a position
 * that the decoder moves forward. The trimming functions return views into the caller's text, so
 * that text must outlive them.
 */
#include "orvane/core/utf8.hpp"

namespace orvane::utf8 {

namespace {

// The length of the well-formed sequence at `at`, or 0 with `consumed` set to the number of
// bytes that form the ill-formed part. The second byte's range rules out overlong forms (E0,
// F0), surrogates (ED) and values above U+10FFFF (F4).
std::size_t sequence_at(std::string_view text, std::size_t at, std::size_t& consumed) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The caller makes sure that at is inside the text.
    const unsigned char lead = bytes[at];
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Leads that land here are stray continuation bytes (80 to BF), C0 and C1, which could
        // only start overlong forms, and F5 to FF.
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return 0;
        const unsigned char next = bytes[at + k];
        // Only the second byte has a narrowed range. ED A0 fails at once with consumed at 1,
        // because A0 is above 9F; E2 82 41 fails at the third byte with consumed at 2, so the 41
        // is left to be read as its own character.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
        consumed = k + 1;
    }
    return length;
}

}  // namespace

// Ill-formed input yields U+FFFD and moves at by one byte, so a loop over the text always makes
// progress.
char32_t decode_multibyte_at(std::string_view text, std::size_t& at) {
    std::size_t consumed = 0;
    const std::size_t length = sequence_at(text, at, consumed);
    if (length == 0) {
        ++at;
        return 0xFFFD;
    }
    // Indexed by sequence length. The entry for length 1 is 0, so an ASCII byte would decode to 0;
    // callers handle ASCII before coming here.
    constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(text[at]) & kLeadMask[length];
    // For E2 82 AC the lead gives 0x2, the second byte makes it 0x82 and the third 0x20AC.
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    at += length;
    return value;
}

bool is_valid(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_at(bytes, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string to_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    // Where the well-formed bytes not yet copied begin: they are copied a run at a time.
    std::size_t kept_from = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_at(bytes, at, consumed);
        if (length != 0) {
            at += length;
            continue;
        }
        // Copies the good run that ends just before the ill-formed part; the run is empty when two
        // such parts touch.
        out.append(bytes.substr(kept_from, at - kept_from));
        out += "\xEF\xBF\xBD";
        // Skipping consumed bytes gives one U+FFFD for a whole truncated sequence: 'a', E2, 82,
        // 'b' becomes 'a', U+FFFD, 'b'.
        at += consumed;
        kept_from = at;
    }
    out.append(bytes.substr(kept_from));
    return out;
}

// Writes c in the shortest form, from one to four bytes: 0x20AC becomes E2 82 AC. The value is not
// checked, so the caller passes a valid code point.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) decode_at(text, at);
    return count;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        // The decoder moves next, and begin follows only if the character was whitespace, so the
        // first other character is kept.
        std::size_t next = begin;
        if (!is_whitespace(decode_at(text, next))) break;
        begin = next;
    }
    return trim_end(text.substr(begin));
}

// Scans from the front, so that whitespace of several bytes is decoded whole. end moves past each
// character that is not whitespace: for "a b  " it goes to 1 and then 3, giving "a b". Text of
// nothing but whitespace leaves it at 0 and gives an empty view.
std::string_view trim_end(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!is_whitespace(decode_at(text, at))) end = at;
    }
    return text.substr(0, end);
}

}  // namespace orvane::utf8
