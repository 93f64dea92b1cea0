// An unsigned 128-bit integer of two 64-bit words, for exact products of 64-bit amounts (money
// times windows, sample positions times rates) and their quotients. Compiler 128-bit types are
// not used: the Windows runtime lacks their division.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>
#include <cstdint>

namespace orvane {

class UInt128 {
public:
    constexpr UInt128() noexcept = default;
    constexpr explicit UInt128(std::uint64_t low) noexcept : low_(low) {}
    constexpr UInt128(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

    // a × b, exact.
    static constexpr UInt128 product(std::uint64_t a, std::uint64_t b) noexcept {
        const std::uint64_t a_lo = a & kLow32, a_hi = a >> 32;
        const std::uint64_t b_lo = b & kLow32, b_hi = b >> 32;
        const std::uint64_t lo_lo = a_lo * b_lo;
        const std::uint64_t hi_lo = a_hi * b_lo;
        const std::uint64_t lo_hi = a_lo * b_hi;
        const std::uint64_t hi_hi = a_hi * b_hi;
        // The middle column cannot overflow: each term is below 2^32 × 2^32 - 2^33 + 1 plus two
        // values below 2^32.
        const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & kLow32) + lo_hi;
        return UInt128(hi_hi + (hi_lo >> 32) + (middle >> 32), (middle << 32) | (lo_lo & kLow32));
    }

    constexpr std::uint64_t high() const noexcept { return high_; }
    constexpr std::uint64_t low() const noexcept { return low_; }
    constexpr bool fits_64() const noexcept { return high_ == 0; }

    // Modulo 2^128, as the built-in unsigned types wrap.
    friend constexpr UInt128 operator+(UInt128 a, UInt128 b) noexcept {
        const std::uint64_t low = a.low_ + b.low_;
        return UInt128(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr UInt128 operator+(UInt128 a, std::uint64_t b) noexcept { return a + UInt128(b); }

    // Modulo 2^128.
    friend constexpr UInt128 operator*(UInt128 a, std::uint64_t b) noexcept {
        const UInt128 low = product(a.low_, b);
        return UInt128(low.high_ + a.high_ * b, low.low_);
    }

    struct DivMod;
    // Quotient and remainder of a division by a non-zero 64-bit divisor (zero is the caller's
    // fault, as with the built-in types).
    static constexpr DivMod divide(UInt128 dividend, std::uint64_t divisor) noexcept;

    friend constexpr UInt128 operator/(UInt128 a, std::uint64_t b) noexcept;
    friend constexpr std::uint64_t operator%(UInt128 a, std::uint64_t b) noexcept;

    friend constexpr bool operator==(const UInt128&, const UInt128&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const UInt128& a, const UInt128& b) noexcept {
        if (a.high_ != b.high_) return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }

    // Exact against any built-in integer, negative ones included (every UInt128 is above them).
    template <std::integral T>
    friend constexpr bool operator==(const UInt128& a, T b) noexcept {
        return (a <=> b) == 0;
    }
    template <std::integral T>
    friend constexpr std::strong_ordering operator<=>(const UInt128& a, T b) noexcept {
        if constexpr (std::is_signed_v<T>) {
            if (b < 0) return std::strong_ordering::greater;
        }
        return a <=> UInt128(static_cast<std::uint64_t>(b));
    }

private:
    static constexpr std::uint64_t kLow32 = 0xFFFF'FFFFu;

    // (high:low) / divisor where high < divisor, so the quotient fits 64 bits: long division in
    // base 2^32 after normalising the divisor (Knuth's algorithm D with two digits).
    static constexpr std::uint64_t divide_narrow(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                                 std::uint64_t& remainder) noexcept {
        int shift = 0;
        while ((divisor & (std::uint64_t{1} << 63)) == 0) {
            divisor <<= 1;
            ++shift;
        }
        if (shift != 0) {
            high = (high << shift) | (low >> (64 - shift));
            low <<= shift;
        }
        const std::uint64_t d_hi = divisor >> 32, d_lo = divisor & kLow32;
        const std::uint64_t n_1 = low >> 32, n_0 = low & kLow32;

        std::uint64_t q_1 = high / d_hi;
        std::uint64_t r = high - q_1 * d_hi;
        while (q_1 > kLow32 || q_1 * d_lo > ((r << 32) | n_1)) {
            --q_1;
            r += d_hi;
            if (r > kLow32) break;
        }
        const std::uint64_t middle = ((high << 32) | n_1) - q_1 * divisor;

        std::uint64_t q_0 = middle / d_hi;
        r = middle - q_0 * d_hi;
        while (q_0 > kLow32 || q_0 * d_lo > ((r << 32) | n_0)) {
            --q_0;
            r += d_hi;
            if (r > kLow32) break;
        }
        remainder = (((middle << 32) | n_0) - q_0 * divisor) >> shift;
        return (q_1 << 32) | q_0;
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

struct UInt128::DivMod {
    UInt128 quotient;
    std::uint64_t remainder;
};

constexpr UInt128::DivMod UInt128::divide(UInt128 dividend, std::uint64_t divisor) noexcept {
    const std::uint64_t quotient_high = dividend.high_ / divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient_low = divide_narrow(dividend.high_ % divisor, dividend.low_, divisor, remainder);
    return DivMod{UInt128(quotient_high, quotient_low), remainder};
}

constexpr UInt128 operator/(UInt128 a, std::uint64_t b) noexcept { return UInt128::divide(a, b).quotient; }
constexpr std::uint64_t operator%(UInt128 a, std::uint64_t b) noexcept { return UInt128::divide(a, b).remainder; }

}  // namespace orvane
