/*
 * Checks the IPv4 and IPv6 literal tests against one table that gives the expected answer of both
 * for every text, so an address of one family must also be refused by the other.
 */
#include "net_text.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane::net::detail {
namespace {

TEST(AddressLiterals, OnlyWholeAddressesOfTheirFamilyCount) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        bool ipv4;
        bool ipv6;
    };
    // The longest form has 45 characters (six groups of "ffff:" and a 15-character IPv4 part); the
    // last case, at 54, exceeds it. The `sv` suffix keeps the full length of texts with a NUL,
    // where a conversion from a plain pointer would stop.
    const Case cases[] = {
        {"127.0.0.1", true, false},
        {"255.255.255.255", true, false},
        {"0.0.0.0", true, false},
        {"256.0.0.1", false, false},
        {"127.1", false, false},
        {"1.2.3.4.", false, false},
        {" 1.2.3.4", false, false},
        {"::1", false, true},
        {"2001:db8::8a2e:370:7334", false, true},
        {"::ffff:192.168.100.200", false, true},
        {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", false, true},  // the longest form
        {"fe80::1%eth0", false, false},                                   // a zone is no literal
        {"fe80::1%1", false, false},
        {"1:2:3:4:5:6:7:8:9", false, false},
        {"localhost", false, false},
        {"", false, false},
        // Text after a NUL byte used to be ignored: only the part before it was parsed.
        {"1.2.3.4\0evil"sv, false, false},
        {"::1\0x"sv, false, false},
        {std::string_view("1111:2222:3333:4444:5555:6666:7777:8888:9999:0000:aaaa"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(is_ipv4_literal(c.text), c.ipv4);
        EXPECT_EQ(is_ipv6_literal(c.text), c.ipv6);
    }
}

}  // namespace
}  // namespace orvane::net::detail
