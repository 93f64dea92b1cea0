// The admission decision: usable prices (CNY/USD conversion included), the reservation window,
// the funds check and the access modes.
#include "admission/admission_decision.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "account/price_texts.hpp"

namespace orvane {
namespace {

// The value ends in 807, so it is no multiple of 1000. The two largest-amount rows below depend on
// that: the plain one takes 807 off to get a USD price in whole thousands, while the -usd3 one
// leaves it on the CNY side.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A managed Qwen account in CNY, 1000 per minute, a 60 s window and ample funds.
Profile qwen_account() {
    Profile profile;
    profile.billing_unit = "per_minute";
    profile.reserve_window_ms = 60'000;
    // One 60 s window at 1000 per minute costs 1000, so a million covers it a thousand times and
    // funds do not decide a case unless its row changes the wallet.
    profile.wallet = Wallet{"CNY", 1'000'000, 0, 0, 1'000'000};
    Price price;
    price.version = "2025-01";
    price.currency = "CNY";
    price.micro_per_minute_per_stream = 1000;
    profile.model_prices["qwen"] = price;
    // Doubao shares the price so that a managed Doubao start can be admitted. Gemini and OpenAI
    // get no entry.
    profile.model_prices["doubao"] = price;
    return profile;
}

// The same in USD, stating a CNY amount at a rate.
Profile usd_account(std::int64_t usd, std::optional<std::int64_t> cny, std::optional<std::int64_t> rate,
                    std::string version = "2025-01") {
    // Only the wallet and the qwen entry move to USD. The doubao entry stays in CNY and no longer
    // matches the wallet.
    Profile profile = qwen_account();
    profile.wallet.currency = "USD";
    Price& price = profile.model_prices["qwen"];
    price.currency = "USD";
    price.version = std::move(version);
    price.micro_per_minute_per_stream = usd;
    price.cny_micro_per_minute_per_stream = cny;
    price.usd_cny_rate_micro = rate;
    // The FX version follows the CNY amount, not the rate. A row with a rate alone therefore
    // carries neither of the other two conversion fields.
    if (cny) price.fx_version = "fx-1";
    return profile;
}

TEST(UsableModelPrice, ConversionAndCurrencyRules) {
    struct Case {
        const char* name;
        Profile profile;
        bool usable;
    };
    // The profile comes in by value, so an edit touches that row's copy alone.
    const auto edited = [](Profile profile, const std::function<void(Profile&)>& edit) {
        edit(profile);
        return profile;
    };
    const auto one_micro = [](Profile& p) { p.model_prices["qwen"].micro_per_minute_per_stream = 1; };
    // The conversion is CNY amount × 1,000,000 / rate, and the USD price must equal it: 14000 ×
    // 1,000,000 / 7,000,000 = 2000. With the -usd3 suffix the result goes to the nearest thousand
    // first, so 14350 gives 2050 and then 2000. Without the suffix 2050 is compared as it is and
    // 2000 fails. A USD price must also be a multiple of 1000, which is why 1500 fails with no
    // conversion stated.
    const Case cases[] = {
        {"CNY 1 micro", edited(qwen_account(), one_micro), true},
        {"other billing unit", edited(qwen_account(), [](Profile& p) { p.billing_unit = "per_second"; }), false},
        {"wallet in USD", edited(qwen_account(), [](Profile& p) { p.wallet.currency = "USD"; }), false},
        {"USD 1500", usd_account(1500, std::nullopt, std::nullopt), false},
        {"USD 2000", usd_account(2000, std::nullopt, std::nullopt), true},
        {"CNY 14000 at 7 makes 2000", usd_account(2000, 14'000, 7'000'000), true},
        {"CNY 14000 at 7 is not 3000", usd_account(3000, 14'000, 7'000'000), false},
        {"-usd3 rounds 2.05 to 2", usd_account(2000, 14'350, 7'000'000, "v2-usd3"), true},
        {"without -usd3 2.05 must be exact", usd_account(2000, 14'350, 7'000'000), false},
        {"suffix alone is a version", usd_account(2000, 14'350, 7'000'000, "-usd3"), true},
        {"halves up: 999.5 is 1000", usd_account(1000, 1999, 2'000'000), true},
        {"halves up: not 999", usd_account(999, 1999, 2'000'000), false},
        {"rate without CNY amount", usd_account(2000, std::nullopt, 7'000'000), false},
        {"CNY amount without rate", usd_account(2000, 14'000, std::nullopt), false},
        {"zero rate", usd_account(2000, 14'000, 0), false},
        {"zero CNY amount", usd_account(2000, 0, 7'000'000), false},
        {"CNY amount without FX version",
         edited(usd_account(2000, 14'000, 7'000'000), [](Profile& p) { p.model_prices["qwen"].fx_version.reset(); }),
         false},
        {"CNY amount with empty FX version",
         edited(usd_account(2000, 14'000, 7'000'000), [](Profile& p) { p.model_prices["qwen"].fx_version = ""; }),
         false},
        {"CNY amount on a CNY price",
         edited(qwen_account(),
                [](Profile& p) {
                    // At rate 1 these 1000 equal the price itself and the FX version is set, so
                    // the numbers agree and the row is refused because a CNY price may not state a
                    // conversion.
                    p.model_prices["qwen"].cny_micro_per_minute_per_stream = 1000;
                    p.model_prices["qwen"].usd_cny_rate_micro = 1'000'000;
                    p.model_prices["qwen"].fx_version = "fx";
                }),
         false},
        // The largest amounts convert without overflow: INT64_MAX × 10^6 at rate 10^6 is itself.
        {"largest CNY amount", usd_account(kMax - kMax % 1000, kMax - kMax % 1000, 1'000'000), true},
        {"largest CNY amount, -usd3", usd_account(kMax / 1000 * 1000, kMax, 1'000'000, "a-usd3"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows check only whether a price comes back, not which amount it holds.
        EXPECT_EQ(usable_model_price(c.profile, 3).has_value(), c.usable);
    }
}

TEST(AdmissionDecision, WindowFundsAndAccessModes) {
    struct Case {
        const char* name;
        std::function<void(Profile&)> edit;
        AdmissionRequest request;
        // The text shown to the user when the start is refused, or nullopt when it is admitted.
        std::optional<std::string> refusal;
    };
    // After the provider come three flags: personal access, a personal key being present, and
    // translation already stopped. The rows below set them in that order.
    const AdmissionRequest managed_qwen{ProviderKind::QwenLiveTranslate, false, false, false};
    // Spendable funds are available plus the smaller of the two reserves, capped by the balance,
    // with a negative available counted as zero. Balance 1000, available 0, wallet reserve 500 and
    // session reserve 1000 give 500, short of the 1000 needed. With available 500 the sum is
    // exactly 1000 and the start is admitted.
    const auto wallet = [](std::int64_t balance, std::int64_t available, std::int64_t reserved,
                           std::int64_t session) {
        // Captures by value, because the returned edit runs in the loop long after these
        // parameters are gone.
        return [=](Profile& p) {
            p.wallet.balance_micro = balance;
            p.wallet.available_micro = available;
            p.wallet.reserved_micro = reserved;
            p.session_reserved_micro = session;
        };
    };
    const auto window = [](std::int64_t ms) { return [=](Profile& p) { p.reserve_window_ms = ms; }; };
    const auto none = [](Profile&) {};
    // The window may run from 1000 to 600000 ms, both ends included. Outside it the refusal is the
    // price text, not the funds text, even with ample money in the wallet.
    const Case cases[] = {
        {"ample funds", none, managed_qwen, std::nullopt},
        {"doubao", none, {ProviderKind::DoubaoAst, false, false, false}, std::nullopt},
        {"window 999", window(999), managed_qwen, "所选模型价格暂不可用"},
        {"window 1000", window(1000), managed_qwen, std::nullopt},
        {"window 600000", window(600'000), managed_qwen, std::nullopt},
        {"window 600001", window(600'001), managed_qwen, "所选模型价格暂不可用"},
        {"reserved for this session counts up to the wallet's", wallet(1000, 0, 500, 1000), managed_qwen, "余额不足"},
        {"available plus reserved covers", wallet(1000, 500, 500, 1000), managed_qwen, std::nullopt},
        {"capped by the balance", wallet(999, 5000, 0, 0), managed_qwen, "余额不足"},
        {"negative available with a session reserve", wallet(1000, -5000, 1000, 1000), managed_qwen, std::nullopt},
        {"negative balance", wallet(-1, 5000, 0, 0), managed_qwen, "余额不足"},
        {"largest amounts",
         [](Profile& p) {
             // Ten minutes at the largest price cost ten times INT64_MAX, so even the largest
             // wallet falls short. A product that wrapped round in 64 bits could wrongly admit
             // this start.
             p.wallet = Wallet{"CNY", kMax, kMax, 0, kMax};
             p.session_reserved_micro = kMax;
             p.reserve_window_ms = 600'000;
             p.model_prices["qwen"].micro_per_minute_per_stream = kMax;
         },
         managed_qwen, "余额不足"},
        {"largest wallet, small price",
         [](Profile& p) {
             // Available plus the session reserve would pass INT64_MAX here. The sum has to
             // survive that and still cover a cost of 1000.
             p.wallet = Wallet{"CNY", kMax, kMax, 0, kMax};
             p.session_reserved_micro = kMax;
         },
         managed_qwen, std::nullopt},
        {"one micro for one second",
         [](Profile& p) {
             // One micro per minute for one second is 1/60 of a micro, which rounds up to 1. A
             // wallet holding exactly 1 covers it.
             p.reserve_window_ms = 1000;
             p.model_prices["qwen"].micro_per_minute_per_stream = 1;
             p.wallet = Wallet{"CNY", 1, 0, 0, 1};
         },
         managed_qwen, std::nullopt},
        {"no usable price", [](Profile& p) { p.model_prices.clear(); }, managed_qwen, "所选模型价格暂不可用"},
        {"gemini managed", none, {ProviderKind::GeminiLiveTranslate, false, false, false}, "所选模型价格暂不可用"},
        {"openai managed", none, {ProviderKind::OpenAiTranslate, false, false, false}, "所选模型价格暂不可用"},
        {"gemini with a key", none, {ProviderKind::GeminiLiveTranslate, true, true, false}, "所选模型价格暂不可用"},
        {"openai with a key", none, {ProviderKind::OpenAiTranslate, true, true, false}, "所选模型价格暂不可用"},
        {"personal key, no price needed", [](Profile& p) { p.model_prices.clear(); },
         {ProviderKind::QwenLiveTranslate, true, true, false}, std::nullopt},
        {"personal access without a key", none, {ProviderKind::DoubaoAst, true, false, false}, "请配置个人密钥"},
        {"stopped", none, {ProviderKind::QwenLiveTranslate, false, false, true}, "翻译已停止"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh account, so edits do not build up from row to row.
        Profile profile = qwen_account();
        c.edit(profile);
        const auto refusal = admission_refusal(profile, c.request);
        // The refusal is turned into an owned string so that the texts are compared, and an
        // admitted start stays nullopt.
        EXPECT_EQ(refusal ? std::optional<std::string>(*refusal) : std::nullopt, c.refusal);
    }
}

}  // namespace
}  // namespace orvane
