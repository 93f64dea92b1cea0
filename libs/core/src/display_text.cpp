/*
 * Prepares untrusted or damaged text for display by sorting its code points into kept, replaced by
 * a space, or dropped. display_clean() repairs invalid UTF-8 and applies that sorting,
 * visible_text() also removes characters that draw nothing, and display_escaped() spells out what
 * would otherwise be altered. Text that is already clean skips the first and last of these
 * conversions and is copied unchanged.
 */
#include "orvane/core/display_text.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

enum class DisplayTreatment { Keep, Space, Drop };

constexpr DisplayTreatment display_treatment_of(char32_t c) noexcept {
    // This test must come before the next one, whose ranges also cover tab, the line breaks and
    // 0x85 and would drop them, joining the words on either side.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return DisplayTreatment::Space;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return DisplayTreatment::Drop;
    // These are the bidirectional embedding, override and isolate controls, which can reorder the
    // text around them.
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return DisplayTreatment::Drop;
    return DisplayTreatment::Keep;
}

}  // namespace

bool is_display_clean(std::string_view text) noexcept {
    if (!utf8::is_valid(text)) return false;
    for (std::size_t at = 0; at < text.size();) {
        // decode_at() moves at past the character it reads, which is why the loop has no step of
        // its own.
        if (display_treatment_of(utf8::decode_at(text, at)) != DisplayTreatment::Keep) return false;
    }
    return true;
}

std::string display_clean(std::string_view text) {
    if (is_display_clean(text)) return std::string(text);
    const std::string whole = utf8::to_lossy(text);
    std::string out;
    out.reserve(whole.size());
    for (std::size_t at = 0; at < whole.size();) {
        const std::size_t start = at;
        const char32_t c = utf8::decode_at(whole, at);
        switch (display_treatment_of(c)) {
            case DisplayTreatment::Keep: out.append(whole, start, at - start); break;
            case DisplayTreatment::Space:
                // CR LF is one break.
                if (c == U'\r' && at < whole.size() && whole[at] == '\n') ++at;
                out.push_back(' ');
                break;
            case DisplayTreatment::Drop: break;
        }
    }
    return out;
}

bool draws_as_nothing(char32_t c) noexcept {
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string visible_text(std::string_view text) {
    // Cleaning comes first, so the filter receives repaired UTF-8.
    return utf8::without_chars(display_clean(text), [](char32_t c) { return draws_as_nothing(c); });
}

std::string display_escaped(std::string_view text) {
    if (is_display_clean(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = utf8::decode_at(text, at);
        // decode_at() yields 0xFFFD for a bad byte too; comparing the source bytes tells that from
        // a real U+FFFD, which is kept. A stray byte 0xFF becomes \x{FF}.
        if (c == 0xFFFD && text.compare(start, at - start, "\xEF\xBF\xBD") != 0) {
            out += fmt::format("\\x{{{:X}}}", static_cast<unsigned char>(text[start]));
        } else if (display_treatment_of(c) != DisplayTreatment::Keep) {
            out += fmt::format("\\u{{{:X}}}", static_cast<std::uint32_t>(c));
        } else {
            out.append(text, start, at - start);
        }
    }
    return out;
}

}  // namespace orvane
