// Standard base64 (RFC 4648 alphabet with '=' padding), as the JSON translation services carry
// their audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Length of the encoded text of `byte_count` bytes, padding included.
constexpr std::size_t base64_encoded_size(std::size_t byte_count) noexcept { return (byte_count + 2) / 3 * 4; }

// Appends the padded encoding of `bytes` to `out` (one allocation at most).
void base64_encode_append(std::string& out, std::span<const std::uint8_t> bytes);

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: the text's length is a multiple of 4, '=' appears only as one or two
// padding characters at the end, every other character is in the alphabet (no white space, no
// URL-safe letters), and the bits a padded group leaves over are zero, so every byte sequence
// has exactly one accepted text. None for anything else; the empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace orvane
