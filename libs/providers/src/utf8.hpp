// UTF-8 checks for texts that arrive as bytes (environment values, binary service messages).
#pragma once

#include <string>
#include <string_view>

namespace orvane::detail {

bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes as text, each ill-formed sequence (its longest prefix that could have started a
// valid one, at least one byte) replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace orvane::detail
