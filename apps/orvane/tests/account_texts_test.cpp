// Money amounts, the sign-in methods line and the price and minutes-left texts.
#include <limits>

#include <gtest/gtest.h>

#include "account/account_amounts.hpp"

namespace orvane {
namespace {

// Amounts are millionths shown with three decimals, so the rounding step is 500: 12'345'500 is
// 12.3455 and becomes 12.346. -499 rounds to zero and loses its minus, while -500 becomes −0.001.
TEST(MicroAmount, RoundsHalvesAwayFromZeroAndSignsOnlyVisibleAmounts) {
    struct Case {
        std::int64_t amount;
        const char* currency;
        const char* text;
    };
    // Currency codes match by exact case, and one without a symbol is printed as it stands, hence
    // "usd0.000". The minimum int64 is here because its magnitude does not fit in an int64, so
    // plain negation would overflow.
    const Case cases[] = {
        {12'345'500, "CNY", "¥12.346"},
        {-1'000'000, "USD", "−$1.000"},
        {500, "EUR", "EUR0.001"},
        {-499, "CNY", "¥0.000"},
        {-500, "CNY", "−¥0.001"},
        {499, "CNY", "¥0.000"},
        {0, "usd", "usd0.000"},
        {1'234'567'890, "USD", "$1234.568"},
        {std::numeric_limits<std::int64_t>::max(), "CNY", "¥9223372036854.776"},
        {std::numeric_limits<std::int64_t>::min(), "CNY", "−¥9223372036854.776"},
        {std::numeric_limits<std::int64_t>::min() + 1, "USD", "−$9223372036854.776"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(format_micro_amount(c.amount, c.currency), c.text);
    }
}

// The methods list decides what is shown, not the contact data: an empty list gives the generic
// account text even with an email and a phone present. Names match by exact case, so "Google" is
// not recognised, and the list's own order has no effect.
TEST(SignInMethods, GoogleFirstThenPhoneThenTheId) {
    struct Case {
        std::vector<std::string> methods;
        std::optional<std::string> email;
        std::optional<std::string> phone;
        const char* text;
    };
    const Case cases[] = {
        {{"sms", "google"}, "ada@example.com", std::nullopt, "Google · ada@example.com · 手机号 已绑定 · u-1"},
        {{"google"}, std::nullopt, std::nullopt, "Google · 邮箱未提供 · u-1"},
        {{"sms"}, std::nullopt, "138****0000", "手机号 138****0000 · u-1"},
        {{}, "ada@example.com", "138****0000", "Orvane 账号 · u-1"},
        {{"passkey", "Google"}, std::nullopt, std::nullopt, "Orvane 账号 · u-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        User user;
        user.id = "u-1";
        user.login_methods = c.methods;
        user.email = c.email;
        user.phone_masked = c.phone;
        EXPECT_EQ(format_sign_in_methods(user), c.text);
    }
}

// Doubao and Qwen get the same price, and no other model has one, which the Gemini and OpenAI
// cases depend on. The whole balance is available, and the window of 60'000 ms is one minute, so a
// balance below one minute's price counts as insufficient.
Profile priced_profile(std::int64_t balance, std::int64_t price, std::string currency = "CNY") {
    Profile profile;
    profile.billing_unit = "per_minute";
    profile.reserve_window_ms = 60'000;
    profile.wallet.currency = currency;
    profile.wallet.balance_micro = balance;
    profile.wallet.available_micro = balance;
    Price model;
    model.version = "2026-01";
    model.currency = currency;
    model.micro_per_minute_per_stream = price;
    profile.model_prices.emplace("doubao", model);
    profile.model_prices.emplace("qwen", model);
    return profile;
}

TEST(PriceLabel, MinutesLeftAndInsufficientBalance) {
    struct Case {
        const char* name;
        std::int64_t balance;
        std::int64_t price;
        int provider;
        bool ready;
        const char* minutes;
        bool insufficient;
    };
    // Minutes are balance divided by price: 1'500'000 / 1'000'000 gives "1.5". 50'000 is 0.05
    // minutes, or three seconds, and shows as "<0.1" so that it differs from a true zero. A result
    // too large to show leaves the text empty.
    const Case cases[] = {
        {"ten minutes", 10'000'000, 1'000'000, 0, true, "10.0", false},
        {"three seconds", 50'000, 1'000'000, 0, true, "<0.1", true},
        {"nothing left", 0, 1'000'000, 3, true, "0.0", true},
        {"not ready: no meeting minutes", 10'000'000, 1'000'000, 0, false, "", false},
        {"Gemini has no service price", 0, 1'000'000, 1, true, "", false},
        {"OpenAI has no service price", 0, 1'000'000, 2, true, "", false},
        {"index beyond the list is Doubao", 10'000'000, 1'000'000, 7, true, "10.0", false},
        {"one and a half minutes", 1'500'000, 1'000'000, 3, true, "1.5", false},
        {"huge balance, tiny price", std::numeric_limits<std::int64_t>::max(), 1, 0, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile profile = priced_profile(c.balance, c.price);
        // Both provider indexes get the same value, so a case does not depend on which mode is
        // active. The microphone alone is enough for meeting minutes.
        const PriceLabelInputs inputs{.provider_index = c.provider, .venue_provider_index = c.provider,
                                      .microphone_ready = c.ready, .listen_source_ready = false};
        const auto texts = format_model_price_label(inputs, &profile);
        EXPECT_EQ(texts.meeting_minutes_left, c.minutes);
        EXPECT_EQ(texts.balance_insufficient, c.insufficient);
    }
}

TEST(PriceLabel, PriceTextsByLanguageAndCurrency) {
    Profile profile = priced_profile(10'000'000, 1'234'567, "CNY");
    const PriceLabelInputs chinese{.provider_index = 3};
    auto texts = format_model_price_label(chinese, &profile);
    // 1'234'567 millionths round up to 1.235, but the minutes use the exact price: 10'000'000 /
    // 1'234'567 is just over 8.1.
    EXPECT_EQ(texts.price_value, "¥1.235");
    EXPECT_EQ(texts.price_label, "千问 qwen3.8-livetranslate · 每分钟 ¥1.235");
    EXPECT_EQ(texts.price_note, "2026-01");
    EXPECT_EQ(texts.venue_minutes_left, "8.1");

    Profile dollars = priced_profile(10'000'000, 1'234'000, "USD");
    // A rate version adds the FX part to the note; the first profile has none and shows the price
    // version alone.
    dollars.model_prices.at("doubao").fx_version = "fx-7";
    const PriceLabelInputs english{.provider_index = 0, .english_ui = true};
    texts = format_model_price_label(english, &dollars);
    EXPECT_EQ(texts.price_value, "$1.234");
    EXPECT_EQ(texts.price_label, "Doubao AST 2.0 · $1.234 / minute");
    EXPECT_EQ(texts.price_note, "2026-01 · FX fx-7");

    // The venue service decides while the venue mode is active.
    const PriceLabelInputs venue{.provider_index = 0, .venue_provider_index = 1, .active_mode = 2};
    // Provider 0 has a price in this profile, yet mode 2 looks at venue index 1, which has none.
    texts = format_model_price_label(venue, &profile);
    EXPECT_EQ(texts.price_label, "模型价格待定");
    EXPECT_EQ(texts.price_value, "");
    EXPECT_FALSE(texts.balance_insufficient);

    // Without a profile the label is the sole text; comparing the whole struct checks that every
    // other field keeps its default.
    texts = format_model_price_label(PriceLabelInputs{.english_ui = true}, nullptr);
    EXPECT_EQ(texts, (PriceLabelTexts{.price_label = "Model pricing to be announced"}));
}

TEST(PriceLabel, UnusablePricesAndReservationWindow) {
    // The currency matters here: the CNY price of 1'234'567 in the previous test is not whole
    // thousandths either, and it is accepted.
    Profile profile = priced_profile(10'000'000, 1'000'000, "USD");
    profile.model_prices.at("doubao").micro_per_minute_per_stream = 1'000'500;  // not whole thousandths
    EXPECT_EQ(usable_model_price(profile, 0), nullptr);
    EXPECT_NE(usable_model_price(profile, 3), nullptr);
    // The billing unit belongs to the profile, so changing it rules out the Qwen price that was
    // usable a moment ago.
    profile.billing_unit = "per_token";
    EXPECT_EQ(usable_model_price(profile, 3), nullptr);

    // Outside 1 s to 10 min the window gives no verdict.
    Profile poor = priced_profile(0, 1'000'000);
    // The balance is zero, so the window alone decides: 600'001 ms is one past the limit, and
    // 600'000 is still inside it.
    poor.reserve_window_ms = 600'001;
    EXPECT_FALSE(format_model_price_label(PriceLabelInputs{}, &poor).balance_insufficient);
    poor.reserve_window_ms = 600'000;
    EXPECT_TRUE(format_model_price_label(PriceLabelInputs{}, &poor).balance_insufficient);

    // Reserved funds count up to the session's reservation.
    Profile reserved = priced_profile(2'000'000, 1'000'000);
    // Nothing is available, and of the 2'000'000 reserved this session holds 1'000'000, so that
    // smaller sum counts: one minute at this price. It equals the cost of the one-minute window,
    // which is enough to avoid the insufficient mark.
    reserved.wallet.available_micro = 0;
    reserved.wallet.reserved_micro = 2'000'000;
    reserved.session_reserved_micro = 1'000'000;
    const PriceLabelInputs ready{.microphone_ready = true};
    const auto texts = format_model_price_label(ready, &reserved);
    EXPECT_EQ(texts.meeting_minutes_left, "1.0");
    EXPECT_FALSE(texts.balance_insufficient);
}

}  // namespace
}  // namespace orvane
