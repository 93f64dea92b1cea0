/*
 * Makes random version 4 UUIDs with OpenSSL and formats them as lowercase text, with or without
 * dashes. The text functions start from new_uuid_v4_bytes(), so a generator failure reaches their
 * callers as a panic too.
 */
#include "orvane/core/uuid.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include "orvane/core/panic.hpp"

namespace orvane {

std::array<std::uint8_t, 16> new_uuid_v4_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    // OpenSSL's generator is seeded from the system's (getrandom on Linux).
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        panic(fmt::format("no random bytes for a UUID (OpenSSL error {})", ERR_get_error()));
    }
    // The upper four bits are replaced and the lower four stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Two bits are fixed here, so the first digit of this byte is 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return bytes;
}

std::string format_uuid(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 group the 32 digits as 8-4-4-4-12, which makes 36
        // characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) id.push_back('-');
        id.push_back(kHex[bytes[i] >> 4]);
        id.push_back(kHex[bytes[i] & 0x0F]);
    }
    return id;
}

std::string new_uuid_v4() { return format_uuid(new_uuid_v4_bytes()); }

std::string new_uuid_v4_hex() {
    std::string id = new_uuid_v4();
    std::erase(id, '-');
    return id;
}

}  // namespace orvane
