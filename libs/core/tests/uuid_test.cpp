/*
 * Checks the shape and uniqueness of generated ids, and the formatting of fixed bytes.
 */
#include "orvane/core/uuid.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(Uuid, HasTheHyphenatedVersion4FormWithTheRfcVariant) {
    // The ids are random, so one sample could match by luck; 64 make a wrong version or variant
    // digit very likely to show.
    for (int i = 0; i < 64; ++i) {
        const std::string id = new_uuid_v4();
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t p = 0; p < id.size(); ++p) {
            if (p == 8 || p == 13 || p == 18 || p == 23) {
                EXPECT_EQ(id[p], '-');
            } else {
                EXPECT_TRUE(is_lower_hex(id[p]));
            }
        }
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    }
}

TEST(Uuid, NeverRepeatsAndTheHexFormDropsOnlyTheHyphens) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(new_uuid_v4()).second);
    const std::string hex = new_uuid_v4_hex();
    EXPECT_EQ(hex.size(), 32u);
    // The version digit moves from index 14 to 12 because two hyphens before it are gone.
    EXPECT_EQ(hex[12], '4');
    EXPECT_EQ(hex.find('-'), std::string::npos);
}

TEST(Uuid, FormatsBytesInOrder) {
    std::array<std::uint8_t, 16> bytes{};
    // Multiplying by 17 doubles the hex digit: 10 gives 170, or 0xaa, and 15 gives 255, which
    // still fits a byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(format_uuid(bytes), "00112233-4455-6677-8899-aabbccddeeff");
}

}  // namespace
}  // namespace orvane
