/*
 * Checks 128-bit multiplication, division and comparison, first against tables of known words and
 * then against each other. The tables probe the edges of the 64-bit words, while a repeatable
 * pseudo-random run covers operand sizes in between. The last tests apply the type to sample-rate
 * conversion and to comparisons with built-in integers.
 */
#include "orvane/core/uint128.hpp"

#include <cstdint>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

namespace orvane {

// Found by GoogleTest through argument-dependent lookup, so failures show both words.
void PrintTo(const UInt128& value, std::ostream* out) { *out << "{" << value.high() << ", " << value.low() << "}"; }

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();

// The largest case can be followed by hand: (2^64 - 1) squared is 2^128 - 2^65 + 1, which gives
// the high word 2^64 - 2 and the low word 1.
TEST(UInt128, ProductsAreExactUpToTheLargestOperands) {
    // Expected words computed independently with arbitrary-precision integers.
    struct Case {
        std::uint64_t a, b;
        UInt128 product;
    };
    const Case cases[] = {
        {kMax, kMax, UInt128(18446744073709551614u, 1)},
        {kMaxSigned, 600000, UInt128(299999, 18446744073708951616u)},
        {123456789012345678, 987654321098765432, UInt128(6609981178781634, 11144622436905182352u)},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 32, UInt128(1, 0)},
        {0xFFFF'FFFF, 0x1'0000'0001, UInt128(0, kMax)},
        {0, kMax, UInt128(0, 0)},
        {1, kMax, UInt128(0, kMax)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(UInt128::product(c.a, c.b), c.product);
        // The swapped order must give the same words, which catches a carry that is handled for
        // one operand only.
        EXPECT_EQ(UInt128::product(c.b, c.a), c.product);
    }
}

TEST(UInt128, DivisionByA64BitDivisorGivesQuotientAndRemainder) {
    struct Case {
        UInt128 dividend;
        std::uint64_t divisor;
        // The quotient needs 128 bits because a small divisor leaves it large: dividing by 1
        // returns the whole dividend. The remainder is below the divisor and so fits 64 bits.
        UInt128 quotient;
        std::uint64_t remainder;
    };
    const Case cases[] = {
        {UInt128(kMax, kMax), kMax, UInt128(1, 1), 0},
        {UInt128(kMax, kMax), 1, UInt128(kMax, kMax), 0},
        {UInt128(kMax, kMax), 3, UInt128(6148914691236517205, 6148914691236517205), 0},
        {UInt128(1, 0), 0x1'0000'0001, UInt128(0, 0xFFFF'FFFF), 1},
        {UInt128(std::uint64_t{1} << 63, 12345), 0x8000'0000'0000'0007, UInt128(0, 18446744073709551602u), 12443},
        {UInt128(0xFFFF'FFFF, 0), 0xFFFF'FFFF'0000'0001, UInt128(0, 0xFFFF'FFFF), 18446744065119617025u},
        {UInt128(12345, kMax - 1), 0x8000'0000'0000'0001, UInt128(0, 24691), 9223372036854751115u},
        {UInt128(4, 18446744073709551606u), 10, UInt128(0, kMaxSigned), 0},
        {UInt128(0, 7), 8, UInt128(0, 0), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dividend.high() << ":" << c.dividend.low() << " / " << c.divisor);
        const UInt128::DivMod result = UInt128::divide(c.dividend, c.divisor);
        EXPECT_EQ(result.quotient, c.quotient);
        EXPECT_EQ(result.remainder, c.remainder);
        // The operators are checked as well as divide(), so that the two ways to the same result
        // cannot drift apart.
        EXPECT_EQ(c.dividend / c.divisor, c.quotient);
        EXPECT_EQ(c.dividend % c.divisor, c.remainder);
    }
}

// Divisors of every size against products of every size: quotient × divisor + remainder gives
// the dividend back and the remainder stays below the divisor.
TEST(UInt128, DivisionUndoesMultiplicationAcrossOperandSizes) {
    // The fixed seed makes a failure repeatable. It must not be zero, because the xorshift steps
    // below would then yield zero forever.
    std::uint64_t state = 0x9E37'79B9'7F4A'7C15;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        // Shifting by 0 to 63 bits spreads the operands over all magnitudes. The % 64 keeps the
        // shift below the width of the type, beyond which it would be undefined.
        const std::uint64_t a = next() >> (next() % 64);
        const std::uint64_t b = next() >> (next() % 64);
        // Setting the lowest bit rules out a zero divisor, at the price of testing odd divisors
        // only.
        const std::uint64_t divisor = (next() >> (next() % 64)) | 1;
        // The sum cannot wrap: the largest product is 2^128 - 2^65 + 1, and the added part is
        // below 2^64.
        const UInt128 dividend = UInt128::product(a, b) + next() % divisor;
        const UInt128::DivMod result = UInt128::divide(dividend, divisor);
        ASSERT_LT(result.remainder, divisor) << a << " " << b << " " << divisor;
        ASSERT_EQ(result.quotient * divisor + result.remainder, dividend) << a << " " << b << " " << divisor;
    }
}

// Frame counts of the longest sessions converted between rates (the resampler's expected output,
// the playback queue's milliseconds): exact where the result fits 64 bits, detected where not.
TEST(UInt128, SamplePositionsOfTheLongestSessionsConvertExactly) {
    struct Case {
        std::uint64_t frames, to_rate, from_rate;
        bool fits;
        std::uint64_t converted;
    };
    const Case cases[] = {
        {kMax, 48000, 48000, true, kMax},
        {kMax / 6, 48000, 8000, true, 18446744073709551612u},
        {kMax / 6 + 1, 48000, 8000, false, 0},
        {kMax, 1000, 48000, true, 384307168202282325},
        {kMax, 48000, 8000, false, 0},
        {kMax, 8000, 48000, true, kMax / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.to_rate << " / " << c.from_rate);
        // Multiplying first keeps the result exact. From 8000 to 48000 the factor is 6: kMax / 6
        // frames give 18446744073709551612, which fits, and one frame more gives
        // 18446744073709551618, which does not.
        const UInt128 converted = UInt128::product(c.frames, c.to_rate) / c.from_rate;
        EXPECT_EQ(converted.fits_64(), c.fits);
        if (c.fits) {
            EXPECT_EQ(converted.low(), c.converted);
        }
    }
}

TEST(UInt128, ComparesExactlyWithSignedAndUnsignedIntegers) {
    const UInt128 above_signed = UInt128::product(kMaxSigned, 10);
    EXPECT_GT(above_signed, kMaxSigned);
    EXPECT_GT(above_signed, kMax);
    // Converted to unsigned, -1 would become the largest 64-bit value and compare as greater, so
    // the sign has to be looked at first.
    EXPECT_GT(UInt128(0), -1);
    EXPECT_GT(UInt128(0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(UInt128(17), 17);
    EXPECT_LT(UInt128(17), 18u);
    EXPECT_LT(UInt128(kMax), UInt128(1, 0));
    EXPECT_TRUE(UInt128(kMax).fits_64());
    EXPECT_FALSE((UInt128(kMax) + 1).fits_64());
    EXPECT_EQ(UInt128(kMax) + 1, UInt128(1, 0));
    EXPECT_EQ(UInt128(kMax, kMax) + 1, UInt128(0, 0));  // wraps as unsigned types do
}

}  // namespace
}  // namespace orvane
