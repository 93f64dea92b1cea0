// Case mapping of single characters from the system's Unicode tables, whatever the process's
// own locale.
#pragma once

namespace orvane::platform {

// The simple (one character) lower-case form of a code point; the character itself when it has
// none or when the system has no Unicode tables.
char32_t simple_lower_case(char32_t c) noexcept;

}  // namespace orvane::platform
