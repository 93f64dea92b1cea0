/*
 * Converts bytes to padded base64 text and back. Encoding packs three bytes into a 24-bit number
 * and looks up four 6-bit pieces in the alphabet; decoding reverses this through a table built
 * from the same alphabet at compile time. The decoder is strict: a wrong length, a character
 * outside the alphabet, misplaced padding or nonzero unused bits gives nullopt.
 */
#include "orvane/core/base64.hpp"

#include <array>

namespace orvane {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

// The cast keeps the index within 0 to 255 where char is signed; '=' maps to kInvalid like other
// characters outside the alphabet.
std::uint8_t sextet(char c) { return kDecode[static_cast<unsigned char>(c)]; }

}  // namespace

// Existing text in out is kept. The bytes must not lie in out's own storage, since the resize may
// move it.
void base64_encode_append(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t start = out.size();
    out.resize(start + base64_encoded_size(bytes.size()));
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes of "Man" form 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
        const std::uint32_t n =
            static_cast<std::uint32_t>(bytes[i]) << 16 | static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        o[0] = kAlphabet[n >> 18];
        o[1] = kAlphabet[(n >> 12) & 63];
        o[2] = kAlphabet[(n >> 6) & 63];
        o[3] = kAlphabet[n & 63];
        o += 4;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return;
    // One or two bytes remain, and the missing low bits stay zero: "Ma" gives 19, 22 and 4, so
    // "TWE=".
    std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    o[3] = '=';
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    base64_encode_append(out, bytes);
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // Nonempty text has at least four characters here, so reading the second to last is in bounds.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding);
    // A padded last group is left out of the main loop, where its '=' would be rejected.
    const std::size_t whole_groups = padding == 0 ? text.size() / 4 : text.size() / 4 - 1;
    std::uint8_t* o = out.data();
    const char* in = text.data();
    for (std::size_t g = 0; g < whole_groups; ++g, in += 4) {
        const std::uint8_t a = sextet(in[0]), b = sextet(in[1]), c = sextet(in[2]), d = sextet(in[3]);
        // kInvalid has the top bits set, which no sextet has.
        if (((a | b | c | d) & 0xC0) != 0) return std::nullopt;
        const std::uint32_t n = static_cast<std::uint32_t>(a) << 18 | static_cast<std::uint32_t>(b) << 12 |
                                static_cast<std::uint32_t>(c) << 6 | d;
        o[0] = static_cast<std::uint8_t>(n >> 16);
        o[1] = static_cast<std::uint8_t>(n >> 8);
        o[2] = static_cast<std::uint8_t>(n);
        o += 3;
    }
    if (padding == 0) return out;
    // The last group: "xx==" carries one byte, "xxx=" two; the bits beyond them must be zero.
    const std::uint8_t a = sextet(in[0]), b = sextet(in[1]);
    if (a == kInvalid || b == kInvalid) return std::nullopt;
    std::uint32_t n = static_cast<std::uint32_t>(a) << 18 | static_cast<std::uint32_t>(b) << 12;
    if (padding == 1) {
        const std::uint8_t c = sextet(in[2]);
        // Only the top four bits of the third sextet are used: "TWE=" passes with E as 4, while
        // "TWF=" fails with F as 5.
        if (c == kInvalid || (c & 0x03) != 0) return std::nullopt;
        n |= static_cast<std::uint32_t>(c) << 6;
        o[0] = static_cast<std::uint8_t>(n >> 16);
        o[1] = static_cast<std::uint8_t>(n >> 8);
    } else {
        // "TQ==" passes because Q is 16, whose low four bits are zero, and it decodes to the byte
        // 77.
        if ((b & 0x0F) != 0) return std::nullopt;
        o[0] = static_cast<std::uint8_t>(n >> 16);
    }
    return out;
}

}  // namespace orvane
