// Money, sign-in method and price texts of the account, and the usable model price.
#include "account/price_texts.hpp"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "orvane/ui/runtime_text.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

// Amounts are millionths of the currency unit, shown with three decimals. 12'345'500 is 12.3455, a
// tie that rounds up to 12.346. For negative amounts the tie moves away from zero, so -500 gives
// 0.001 with a minus, while -499 rounds to zero and loses its sign. The minus stands before the
// symbol. Only exact codes get a symbol: "EUR" and the lower-case "cny" are printed as they are.
// The smallest 64-bit value is included because its magnitude does not fit in a signed 64-bit
// integer.
TEST(AccountTexts, MicroAmountsRoundHalvesAwayFromZeroWithTheCurrencySymbol) {
    struct Case {
        std::int64_t amount;
        const char* currency;
        const char* text;
    };
    const Case cases[] = {
        {12'345'500, "CNY", "¥12.346"},
        {-1'000'000, "USD", "−$1.000"},
        {500, "EUR", "EUR0.001"},
        {-499, "CNY", "¥0.000"},
        {-500, "CNY", "−¥0.001"},
        {0, "cny", "cny0.000"},
        {std::numeric_limits<std::int64_t>::max(), "USD", "$9223372036854.776"},
        {std::numeric_limits<std::int64_t>::min(), "USD", "−$9223372036854.776"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(format_micro_amount(c.amount, c.currency), c.text);
    }
}

TEST(AccountTexts, SignInMethodsListGoogleFirstThenPhoneThenTheId) {
    // The methods are given as sms, then google, but the text starts with Google: the order is
    // fixed by the formatter and not by the account. A linked phone without a masked number reads
    // as linked only.
    User user{"u-9", "Lin", std::string("lin@example.com"), std::nullopt, {"sms", "google"}};
    EXPECT_EQ(format_sign_in_methods(user), "Google · lin@example.com · 手机号 已绑定 · u-9");
    user.email.reset();
    user.phone_masked = "138****8000";
    EXPECT_EQ(format_sign_in_methods(user), "Google · 邮箱未提供 · 手机号 138****8000 · u-9");
    // The masked phone number is still set here, but it is not printed, because details appear
    // only with their own sign-in method. With neither Google nor sms the text falls back to the
    // general account label and the id.
    user.login_methods = {"wechat"};
    EXPECT_EQ(format_sign_in_methods(user), "Orvane 账号 · u-9");
}

// The English Account page read "Phone 已绑定 · u-9": every part of the summary, not only its
// pattern, has an English form.
TEST(AccountTexts, SignInMethodsReadWhollyInEnglish) {
    struct Case {
        std::optional<std::string> email;
        std::optional<std::string> phone;
        std::vector<std::string> methods;
        const char* english;
    };
    // The row with sms alone has no email either, yet it says nothing about a missing email. That
    // remark belongs to the Google part.
    const Case cases[] = {
        {"lin@example.com", std::nullopt, {"sms", "google"}, "Google · lin@example.com · Phone linked · u-9"},
        {std::nullopt, "138****8000", {"google", "sms"}, "Google · No email provided · Phone 138****8000 · u-9"},
        {std::nullopt, std::nullopt, {"sms"}, "Phone linked · u-9"},
        {std::nullopt, std::nullopt, {"wechat"}, "Orvane account · u-9"},
    };
    for (const Case& c : cases) {
        const User user{"u-9", "Lin", c.email, c.phone, c.methods};
        // The localizer is fed the formatter's real output instead of a copied string, so a change
        // of wording in one that the other does not follow fails here.
        const std::string chinese = format_sign_in_methods(user);
        SCOPED_TRACE(chinese);
        EXPECT_EQ(ui::localize_runtime_text_default(chinese, true), c.english);
        EXPECT_EQ(ui::localize_runtime_text_default(chinese, false), chinese);
    }
}

TEST(AccountTexts, MinutesLeftAndPriceTexts) {
    // The first two arguments are the balance and the available amount. The price is 1'000'000 a
    // minute, shown as ¥1.000, so 10'000'000 pays for 10.0 minutes.
    const Profile account = test::account_with(10'000'000, 10'000'000);
    ModelPriceInputs inputs{.meeting_provider_index = 0, .microphone_ready = true};
    ModelPriceTexts texts = format_model_price_label(inputs, &account);
    EXPECT_EQ(texts.meeting_minutes_left, "10.0");
    EXPECT_EQ(texts.venue_minutes_left, "10.0");
    EXPECT_FALSE(texts.balance_insufficient);
    EXPECT_EQ(texts.price_value, "¥1.000");
    EXPECT_EQ(texts.price_label, "豆包同声传译 2.0 · 每分钟 ¥1.000");
    EXPECT_EQ(texts.price_note, "v3");

    // The same inputs object is changed step by step, so the later checks in this test still run
    // with service 3 and in English. For this service the note adds the exchange-rate version to
    // the price version.
    inputs.meeting_provider_index = 3;
    inputs.english = true;
    texts = format_model_price_label(inputs, &account);
    EXPECT_EQ(texts.price_label, "qwen3.8-livetranslate-flash-realtime · ¥1.000 / minute");
    EXPECT_EQ(texts.price_note, "v3 · FX fx-7");

    // Neither side ready: no meeting minutes, the venue keeps its own.
    inputs.microphone_ready = false;
    EXPECT_EQ(format_model_price_label(inputs, &account).meeting_minutes_left, "");

    // Funds worth three seconds.
    const Profile poor = test::account_with(50'000, 50'000);
    inputs.microphone_ready = true;
    // 50'000 at 1'000'000 a minute is 0.05 minutes. A small positive remainder reads "<0.1", so it
    // cannot be mistaken for nothing left.
    EXPECT_EQ(format_model_price_label(inputs, &poor).meeting_minutes_left, "<0.1");
    EXPECT_TRUE(format_model_price_label(inputs, &poor).balance_insufficient);
}

// Services 1 and 2 have no price to hold the balance against, so even an account with zero funds
// is not called insufficient. The price value stays empty and the label says that pricing is
// pending.
TEST(AccountTexts, ServicesWithoutServicePricesAreNeverInsufficient) {
    const Profile empty = test::account_with(0, 0);
    for (const int service : {1, 2}) {
        SCOPED_TRACE(service);
        const ModelPriceTexts texts = format_model_price_label(ModelPriceInputs{.meeting_provider_index = service}, &empty);
        EXPECT_FALSE(texts.balance_insufficient);
        EXPECT_EQ(texts.price_label, "模型价格待定");
        EXPECT_EQ(texts.price_value, "");
    }
    // A null profile is allowed: without an account the label is the same pending text, here in
    // English.
    EXPECT_EQ(format_model_price_label(ModelPriceInputs{.english = true}, nullptr).price_label,
              "Model pricing to be announced");
}

// A USD price derived from 7 CNY a minute at 7.1 CNY per USD, in whole thousandths: 0.986 USD.
void derived_usd(Profile& profile, std::int64_t usd_micro, std::string fx_version) {
    // The wallet changes currency together with the price, because a price in another currency
    // than the wallet's is refused on that ground alone and the derivation would not be tested.
    profile.wallet.currency = "USD";
    Price& price = profile.model_prices["qwen"];
    price.version = "2026-usd3";
    price.currency = "USD";
    // The amount is passed in so that rows can try a right and a wrong one. 7'000'000 × 1'000'000
    // / 7'100'000 is about 985'915, which is 986'000 to the nearest thousandth and 985'000 when
    // truncated.
    price.micro_per_minute_per_stream = usd_micro;
    price.cny_micro_per_minute_per_stream = 7'000'000;
    price.usd_cny_rate_micro = 7'100'000;
    price.fx_version = std::move(fx_version);
}

TEST(AccountTexts, AReservationWindowCostingMoreThan64BitsIsInsufficient) {
    Profile profile = test::account_with(1, 1);
    // The funds are the largest possible, so the expected refusal cannot come from a small
    // balance.
    profile.wallet.balance_micro = profile.wallet.available_micro = std::numeric_limits<std::int64_t>::max();
    profile.reserve_window_ms = 600'000;
    // This price is about 9.2 × 10^15. Multiplied by the window of 600'000 ms it gives about 5.5 ×
    // 10^21, which no 64-bit integer holds, and such a window must count as insufficient instead
    // of wrapping round to a small cost.
    profile.model_prices["doubao"].micro_per_minute_per_stream = std::numeric_limits<std::int64_t>::max() / 1000;
    EXPECT_TRUE(format_model_price_label(ModelPriceInputs{}, &profile).balance_insufficient);
}

// The first two rows show that the unedited profile has usable Doubao and Qwen prices, so each
// later refusal of those two services comes from the row's own edit. Services 1 and 2 are refused
// without any edit.
TEST(AccountTexts, UsableModelPriceNeedsPerMinuteBillingInTheWalletsCurrency) {
    struct Case {
        const char* name;
        std::function<void(Profile&)> edit;
        int service;
        bool usable;
    };
    const Case cases[] = {
        {"doubao", [](Profile&) {}, 0, true},
        {"qwen", [](Profile&) {}, 3, true},
        {"gemini never", [](Profile&) {}, 1, false},
        {"openai never", [](Profile&) {}, 2, false},
        {"billing per token", [](Profile& p) { p.billing_unit = "per_token"; }, 0, false},
        {"no version", [](Profile& p) { p.model_prices["doubao"].version.clear(); }, 0, false},
        {"other currency", [](Profile& p) { p.model_prices["doubao"].currency = "USD"; }, 0, false},
        {"zero price", [](Profile& p) { p.model_prices["doubao"].micro_per_minute_per_stream = 0; }, 0, false},
        {"USD in thousandths",
         [](Profile& p) {
             // Wallet and price move to USD together to keep the currencies equal. 12'000 is
             // exactly 0.012 USD and is accepted.
             p.wallet.currency = "USD";
             p.model_prices["qwen"].currency = "USD";
             p.model_prices["qwen"].micro_per_minute_per_stream = 12'000;
         },
         3, true},
        {"USD below a thousandth",
         [](Profile& p) {
             p.wallet.currency = "USD";
             p.model_prices["qwen"].currency = "USD";
             // One millionth more than the row above is no longer a whole thousandth of a dollar,
             // so the price is refused and not rounded.
             p.model_prices["qwen"].micro_per_minute_per_stream = 12'001;
         },
         3, false},
        {"missing model", [](Profile& p) { p.model_prices.erase("qwen"); }, 3, false},
        {"USD from CNY at the rate", [](Profile& p) { derived_usd(p, 986'000, "fx-1"); }, 3, true},
        {"USD from CNY off the rate", [](Profile& p) { derived_usd(p, 985'000, "fx-1"); }, 3, false},
        {"USD from CNY without FX version", [](Profile& p) { derived_usd(p, 986'000, ""); }, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Funds of one millionth are enough here: whether a price is usable does not depend on
        // whether the account can pay it.
        Profile profile = test::account_with(1, 1);
        c.edit(profile);
        EXPECT_EQ(usable_model_price(profile, c.service).has_value(), c.usable);
    }
}

TEST(AccountTexts, UsableFundsDrawOnAtMostTheSessionReserve) {
    // 800000 available plus min(800000 reserved, 300000 session reserve), capped by the balance.
    EXPECT_EQ(usable_session_funds(test::account_with(5'000'000, 800'000, 800'000, 300'000)), 1'100'000);
    // The available amount is ten times the balance, and the balance is the cap.
    EXPECT_EQ(usable_session_funds(test::account_with(500'000, 5'000'000)), 500'000);
    // Negative amounts end at zero, so callers never get negative funds.
    EXPECT_EQ(usable_session_funds(test::account_with(-5, -5, -5, -5)), 0);
}

TEST(AccountTexts, TheLargestAmountsStayExact) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // available + reserve is above 63 bits; the balance caps it.
    EXPECT_EQ(usable_session_funds(test::account_with(kMax, kMax, kMax, kMax)), kMax);
    // kMax - 1 available plus 1 from the reserve is exactly kMax, the largest sum that still fits.
    EXPECT_EQ(usable_session_funds(test::account_with(kMax, kMax - 1, 1, 1)), kMax);

    struct Case {
        std::int64_t funds;
        std::int64_t price;
        const char* minutes;
    };
    // The time is funds × 60 / price in seconds, so the product needs more than 64 bits even where
    // the result fits. At a price of 60 the seconds equal the funds. At 59 they exceed the 63-bit
    // range, and the text is then empty instead of a wrapped or capped number.
    const Case cases[] = {
        {kMax, 60, "153722867280912930.1"},  // (2^63 - 1) seconds exactly
        {kMax, 59, ""},                      // seconds above 63 bits
        {kMax, 1, ""},
        {kMax, kMax, "1.0"},                 // 60 seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // Both reserve amounts are zero, so the usable funds are exactly the row's number.
        const Profile account = test::account_with(c.funds, c.funds, 0, 0, c.price);
        const ModelPriceTexts texts = format_model_price_label(ModelPriceInputs{.microphone_ready = true}, &account);
        EXPECT_EQ(texts.meeting_minutes_left, c.minutes);
    }
}

// The stored USD price must equal the CNY price × 1'000'000 / rate. The rows sit at the edge of
// the range, where rounding through a double or wrapping at 64 bits would accept a wrong price or
// refuse a right one.
TEST(AccountTexts, DerivedPricesAreCheckedExactlyAtTheLargestAmounts) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        const char* version;
        // kMax - 807 is 9'223'372'036'854'775'000, a whole number of thousandths, so the rule
        // against smaller fractions does not decide these rows. The "one off" row is one
        // thousandth, 1000 millionths, lower.
        std::int64_t cny;
        std::int64_t rate;
        std::int64_t usd;
        bool usable;
    };
    const Case cases[] = {
        // cny × 10^6 is far above 64 bits; at a rate of 1 the USD price is the CNY price.
        {"largest at par", "v9", kMax - 807, 1'000'000, kMax - 807, true},
        {"largest at par, one off", "v9", kMax - 807, 1'000'000, kMax - 1807, false},
        // 9223372036854775000 / 7.1 = 1299066484064052816.9..., in whole thousandths.
        {"largest in thousandths", "2026-usd3", kMax - 807, 7'100'000, 1'299'066'484'064'053'000, true},
        {"largest in thousandths, truncated", "2026-usd3", kMax - 807, 7'100'000, 1'299'066'484'064'052'000, false},
        // The smallest rate: the derived price is above 63 bits and matches nothing.
        {"rate of one micro", "v9", kMax - 807, 1, kMax - 807, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile = test::account_with(1, 1);
        profile.wallet.currency = "USD";
        Price& price = profile.model_prices["qwen"];
        price.version = c.version;
        price.currency = "USD";
        price.micro_per_minute_per_stream = c.usd;
        price.cny_micro_per_minute_per_stream = c.cny;
        price.usd_cny_rate_micro = c.rate;
        // The version is filled in because a derived price without one is refused whatever its
        // amount.
        price.fx_version = "fx-1";
        EXPECT_EQ(usable_model_price(profile, 3).has_value(), c.usable);
    }
}

}  // namespace
}  // namespace orvane
