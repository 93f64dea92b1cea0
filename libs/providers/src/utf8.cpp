/*
 * Both functions walk the bytes from the front and ask sequence_at what starts at the current
 * offset. Validation stops at the first ill-formed part; the lossy conversion writes a replacement
 * character there and goes on behind the bytes reported as consumed.
 */
#include "utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace orvane::detail {

namespace {

// The length of the well-formed sequence at `at`, or 0 with `consumed` set to the number of
// bytes that form the ill-formed part.
std::size_t sequence_at(std::string_view bytes, std::size_t at, std::size_t& consumed) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // 0x80..0xC1 and 0xF5..0xFF start no sequence, so such a byte is replaced alone.
        return 0;
    }
    // Only the second byte has a narrowed range. For E2 82 41 the third byte fails with `consumed`
    // at 2, so the lossy text gets one U+FFFD for E2 82 and then reads 0x41 afresh as "A".
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const std::uint8_t next = byte(at + i);
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        if (next < min || next > max) return 0;
        consumed = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_at(bytes, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_at(bytes, at, consumed);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // `consumed` is at least 1, so the loop advances on bad input too.
            at += consumed;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace orvane::detail
