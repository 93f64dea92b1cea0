// Standard base64: the RFC 4648 vectors, round trips of every short length, and the strict
// decoder's refusals.
#include "orvane/core/base64.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesTheRfcVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base64_encode(bytes_of(c.plain)), c.encoded);
        EXPECT_EQ(base64_decode(c.encoded), bytes_of(c.plain));
    }
    // Both letters past 'z' and the high bytes.
    const std::vector<std::uint8_t> high = {0xFB, 0xEF, 0xFF, 0x00};
    EXPECT_EQ(base64_encode(high), "++//AA==");
    EXPECT_EQ(base64_decode("++//AA=="), high);
}

TEST(Base64, RoundTripsEveryLengthAndAppendsAfterExistingText) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 70; ++length) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        std::string out = "prefix:";
        base64_encode_append(out, bytes);
        ASSERT_EQ(out.size(), 7 + base64_encoded_size(length));
        EXPECT_EQ(out.substr(0, 7), "prefix:");
        EXPECT_EQ(base64_decode(std::string_view(out).substr(7)), bytes);
    }
}

TEST(Base64, TheDecoderRefusesEverythingButTheCanonicalText) {
    using namespace std::string_view_literals;
    const std::string_view refused[] = {
        "Zg"sv,        // no padding
        "Zg="sv,       // short padding
        "Zg==="sv,     // too much padding
        "Z==="sv,      // a lone sextet
        "=Zm8"sv,      // padding first
        "Zm=8"sv,      // padding inside
        "Zm8=Zm8="sv,  // padding in the middle of the text
        "Zh=="sv,      // bits beyond the last byte set
        "Zm9="sv,      // the same with two bytes
        "Zm9\n"sv,     // white space
        "Zm 9"sv,      //
        "Zm9-"sv,      // URL-safe alphabet
        "Zm9_"sv,      //
        "Zm9\xC3"sv,   // a byte outside ASCII
        "Zm\0v"sv,     // a NUL
    };
    for (const std::string_view text : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(base64_decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace orvane
