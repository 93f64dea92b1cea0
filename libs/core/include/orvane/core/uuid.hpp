// Random version-4 UUIDs from the operating system's generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvane {

// 16 bytes from getrandom(2) with the version (4) and RFC 4122 variant bits set. Panics when the
// generator cannot deliver: an id must never repeat, so no weaker source stands in.
std::array<std::uint8_t, 16> new_uuid_v4_bytes();

// The 36-character lower-case hyphenated form, e.g. "1b4e28ba-2fa1-41d2-883f-0016d3cca427"
// (groups of 8, 4, 4, 4 and 12 hex digits; the 15th character is '4'). Any thread.
std::string new_uuid_v4();

// The same 32 hex digits without hyphens.
std::string new_uuid_v4_hex();

// The hyphenated text of `bytes`.
std::string format_uuid(const std::array<std::uint8_t, 16>& bytes);

}  // namespace orvane
