// The usable per-minute price of a service and the reserve-window arithmetic.
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "account/price_texts.hpp"
#include "admission/admission.hpp"

namespace orvane {
namespace {

// A USD account whose qwen price passes every rule, so a row that breaks one thing shows that rule
// alone. The usd3 suffix matters: 100000 at 7.1 is about 14084.5, and only rounding to whole
// thousands makes that 14000.
Profile usd_profile() {
    Profile profile;
    profile.billing_unit = "per_minute";
    profile.reserve_window_ms = 60000;
    profile.wallet.currency = "USD";
    Price price;
    price.version = "2025-06-usd3";
    price.currency = "USD";
    price.micro_per_minute_per_stream = 14000;  // round(100000 * 1000 / 7100000) * 1000
    price.cny_micro_per_minute_per_stream = 100000;
    price.usd_cny_rate_micro = 7100000;
    price.fx_version = "fx-1";
    profile.model_prices["qwen"] = price;
    return profile;
}

TEST(UsableModelPrice, EveryRuleOfThePriceTable) {
    struct Case {
        std::string name;
        // Applied to a fresh copy of the usable profile.
        std::function<void(Profile&)> change;
        bool usable;
    };
    const Case cases[] = {
        {"as given", [](Profile&) {}, true},
        {"billed per token", [](Profile& p) { p.billing_unit = "per_token"; }, false},
        {"no version", [](Profile& p) { p.model_prices["qwen"].version.clear(); }, false},
        {"other currency", [](Profile& p) { p.wallet.currency = "CNY"; }, false},
        {"zero price", [](Profile& p) { p.model_prices["qwen"].micro_per_minute_per_stream = 0; }, false},
        {"USD not a multiple of 1000",
         [](Profile& p) {
             // 14085 is what the conversion gives when rounded to a whole micro, and the version
             // has lost its suffix. The amounts agree, so the row fails only because 14085 is not
             // a multiple of 1000.
             p.model_prices["qwen"].micro_per_minute_per_stream = 14085;
             p.model_prices["qwen"].version = "2025-06";
         },
         false},
        {"exact conversion without the usd3 suffix",
         [](Profile& p) {
             // 71000 at 7.1 is exactly 10000, so no rounding to thousands is needed and the
             // version may go without the suffix.
             auto& price = p.model_prices["qwen"];
             price.version = "2025-06";
             price.cny_micro_per_minute_per_stream = 71000;
             price.micro_per_minute_per_stream = 10000;
         },
         true},
        {"conversion off by one step", [](Profile& p) { p.model_prices["qwen"].micro_per_minute_per_stream = 15000; },
         false},
        {"rate missing", [](Profile& p) { p.model_prices["qwen"].usd_cny_rate_micro.reset(); }, false},
        {"fx version empty", [](Profile& p) { p.model_prices["qwen"].fx_version = ""; }, false},
        {"rate without a CNY amount",
         [](Profile& p) { p.model_prices["qwen"].cny_micro_per_minute_per_stream.reset(); }, false},
        {"no conversion at all",
         [](Profile& p) {
             // The CNY amount and the rate must be both present or both absent. The FX version
             // stays set here and does no harm without them.
             p.model_prices["qwen"].cny_micro_per_minute_per_stream.reset();
             p.model_prices["qwen"].usd_cny_rate_micro.reset();
         },
         true},
        {"CNY amount in a CNY price",
         [](Profile& p) {
             // Wallet and price change together so that their currencies still match. What remains
             // wrong is the conversion stated on a CNY price.
             p.wallet.currency = "CNY";
             p.model_prices["qwen"].currency = "CNY";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile = usd_profile();
        c.change(profile);
        EXPECT_EQ(usable_model_price(profile, ProviderKind::QwenLiveTranslate).has_value(), c.usable);
    }
    const Profile profile = usd_profile();
    // The table holds a qwen entry only, and another provider does not fall back to it.
    EXPECT_FALSE(usable_model_price(profile, ProviderKind::DoubaoAst).has_value());
    EXPECT_FALSE(usable_model_price(profile, ProviderKind::GeminiLiveTranslate).has_value());
}

TEST(Admission, ReserveWindowAmountRoundsUpAndNeverOverflows) {
    // The cost is window × price / 60000, rounded up. A full minute costs the price itself.
    EXPECT_EQ(reservation_cost(60000, 1000), UInt128{1000});
    EXPECT_EQ(reservation_cost(1000, 1000), UInt128{17});  // 16.67 rounded up
    EXPECT_EQ(reservation_cost(1000, 0), UInt128{0});
    // The largest price over the longest window: 10 × (2^63 - 1), above 64 bits.
    const std::uint64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(reservation_cost(600000, std::numeric_limits<std::int64_t>::max()), UInt128::product(max, 10));
    // The same amount written as high and low halves: 10 × (2^63 - 1) is 5 × 2^64 - 10, which is 4
    // in the high half and 2^64 - 10 in the low one.
    EXPECT_EQ(reservation_cost(600000, std::numeric_limits<std::int64_t>::max()), UInt128(4, 18446744073709551606u));
    // Adding 59999 before dividing by 60000 rounds up. This window does not divide evenly, so
    // rounding is tested above 64 bits too.
    EXPECT_EQ(reservation_cost(599999, std::numeric_limits<std::int64_t>::max()),
              (UInt128::product(max, 599999) + 59999) / 60000);
    // A negative price has no cost at all, which callers can tell apart from the zero cost of a
    // free one.
    EXPECT_EQ(reservation_cost(1000, -1), std::nullopt);
}

TEST(Admission, WindowBoundsAreInclusive) {
    Profile profile = usd_profile();
    // The longest window costs 140000 at this price. With the largest funds in the wallet, only
    // the window bounds can change the outcome.
    profile.wallet.balance_micro = profile.wallet.available_micro = std::numeric_limits<std::int64_t>::max();
    for (const auto& [window, outcome] : {std::pair{999, AdmissionOutcome::PriceUnavailable},
                                          std::pair{1000, AdmissionOutcome::Start},
                                          std::pair{600000, AdmissionOutcome::Start},
                                          std::pair{600001, AdmissionOutcome::PriceUnavailable}}) {
        SCOPED_TRACE(window);
        profile.reserve_window_ms = window;
        // The two flags stay false, which keeps this a managed start where price and window count.
        EXPECT_EQ(admit_meeting_start(profile, ProviderKind::QwenLiveTranslate, false, false), outcome);
    }
}

TEST(Admission, SpendableSumsWithoutOverflow) {
    Profile profile;
    const auto max = std::numeric_limits<std::int64_t>::max();
    profile.wallet.balance_micro = max;
    profile.wallet.available_micro = max;
    profile.wallet.reserved_micro = max;
    profile.session_reserved_micro = max;
    // Available plus reserve is 2^64 - 2, which fits in unsigned 64 bits but not in signed ones.
    // The balance then caps it at INT64_MAX.
    EXPECT_EQ(spendable_micro(profile), static_cast<std::uint64_t>(max));
}

}  // namespace
}  // namespace orvane
