/*
 * Turns an account profile into the amounts, minutes, price label and shortage flag that the
 * window shows. format_model_price_label maps the window's two provider choices to service numbers
 * and asks usable_model_price for a price that passes every check; without one, the texts resting
 * on it stay empty or say that pricing is pending. With a price, the session funds are divided by
 * it for the minutes left and compared with the cost of one reservation window. Amounts are
 * integers in millionths of a currency unit, and products that can exceed 64 bits go through
 * UInt128. Nothing is kept between calls.
 */
#include "account/price_texts.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

namespace orvane {
namespace {

// Both bounds are inclusive: one second to ten minutes. reservation_cost gives no cost outside
// them.
constexpr std::int64_t kMinReserveWindowMs = 1'000;
constexpr std::int64_t kMaxReserveWindowMs = 600'000;

struct ModelName {
    std::string_view zh;
    std::string_view en;
};
// Indexed by service number, so the order must agree with usable_model_price, where 0 is Doubao
// and 3 is Qwen. Moving an entry would show one model's price under another model's name.
constexpr std::array<ModelName, 4> kModelNames = {{
    {"豆包同声传译 2.0", "Doubao AST 2.0"},
    {"Gemini 3.5 Live Translate", "gemini-3.5-live-translate-preview"},
    {"OpenAI gpt-realtime-translate", "gpt-realtime-translate"},
    {"千问 qwen3.8-livetranslate", "qwen3.8-livetranslate-flash-realtime"},
}};

// Keeps the result within kModelNames: a selection of -1 or 4 becomes service 0.
int service_index(int selected) { return selected >= 0 && selected < 4 ? selected : 0; }

bool has_method(const User& user, std::string_view name) {
    return std::find(user.login_methods.begin(), user.login_methods.end(), name) != user.login_methods.end();
}

// Minutes the funds buy at `price` per minute, with one truncated decimal; "<0.1" for 1 to 5
// seconds; empty when the number of seconds does not fit 64 bits.
std::string minutes_left(std::int64_t funds, std::int64_t price) {
    // Both are positive here: funds from usable_session_funds, a price from usable_model_price.
    const UInt128 seconds = UInt128::product(static_cast<std::uint64_t>(std::max<std::int64_t>(funds, 0)), 60) /
                            static_cast<std::uint64_t>(std::max<std::int64_t>(price, 1));
    // Checked before the narrowing below, which keeps just the low 64 bits.
    if (seconds > std::numeric_limits<std::int64_t>::max()) return {};
    const auto whole = static_cast<std::int64_t>(seconds.low());
    if (whole >= 1 && whole <= 5) return "<0.1";
    // Integer steps of six seconds make the decimal: funds of 1,000,000 at 300,000 per minute last
    // 200 seconds, so 200 / 60 = 3 and (200 / 6) % 10 = 3 give "3.3". Zero seconds also lands here
    // and reads "0.0".
    return fmt::format("{}.{}", whole / 60, (whole / 6) % 10);
}

// An empty text means that the service has no usable price, which differs from "0.0", the result
// for a priced service without funds.
std::string minutes_left_for(const Profile& account, int service) {
    const auto price = usable_model_price(account, service);
    if (!price) return {};
    return minutes_left(usable_session_funds(account), price->micro_per_minute_per_stream);
}

// round(a / b) with halves up, in unsigned 128-bit arithmetic.
UInt128 rounded_quotient(UInt128 a, std::uint64_t b) { return (a + b / 2) / b; }

// A USD price derived from a CNY price must be that price at the announced rate.
bool exchange_consistent(const Price& price) {
    // A rate without a CNY amount converts nothing: the price is malformed.
    if (!price.cny_micro_per_minute_per_stream) return !price.usd_cny_rate_micro;
    const std::int64_t cny = *price.cny_micro_per_minute_per_stream;
    // From here on the price claims to be converted, so it must be in USD and carry a positive
    // rate and a named rate version. The positive checks also make the unsigned casts below exact
    // and rule out a division by zero.
    if (cny <= 0 || price.currency != "USD") return false;
    if (!price.usd_cny_rate_micro || *price.usd_cny_rate_micro < 1) return false;
    if (!price.fx_version || price.fx_version->empty()) return false;
    const auto rate = static_cast<std::uint64_t>(*price.usd_cny_rate_micro);
    const auto amount = static_cast<std::uint64_t>(cny);
    const bool whole_thousandths = price.version.size() >= 5 && price.version.ends_with("-usd3");
    // With the suffix, the quotient is rounded to whole thousandths of a dollar and scaled back.
    // For 500,000 CNY micro-units at a rate of 7,200,000, that is 69 × 1000 = 69,000; without the
    // suffix it is 69,444, which usable_model_price has already refused as not a whole thousandth.
    const UInt128 expected = whole_thousandths ? rounded_quotient(UInt128::product(amount, 1000), rate) * 1000
                                               : rounded_quotient(UInt128::product(amount, 1'000'000), rate);
    return expected == price.micro_per_minute_per_stream;
}

std::string price_value(const Price& price) {
    const std::int64_t amount = price.micro_per_minute_per_stream;
    // Dropping the last three digits loses nothing, because usable_model_price accepts a USD price
    // only when they are zero: 69,000 gives "$0.069".
    if (price.currency == "USD") return fmt::format("${}.{:03}", amount / 1'000'000, (amount % 1'000'000) / 1000);
    return format_micro_amount(amount, price.currency);
}

}  // namespace

std::optional<Price> usable_model_price(const Profile& profile, int service_index) {
    std::string_view model;
    if (service_index == 0) {
        model = "doubao";
    } else if (service_index == 3) {
        model = "qwen";
    } else {
        return std::nullopt;
    }
    if (profile.billing_unit != "per_minute") return std::nullopt;
    const auto found = profile.model_prices.find(model);
    if (found == profile.model_prices.end()) return std::nullopt;
    const Price& price = found->second;
    // The currencies must match because the wallet's funds are later divided by this price and
    // compared with its cost without conversion.
    if (price.version.empty() || price.currency != profile.wallet.currency || price.micro_per_minute_per_stream <= 0) {
        return std::nullopt;
    }
    if (price.currency == "USD" && price.micro_per_minute_per_stream % 1000 != 0) return std::nullopt;
    if (!exchange_consistent(price)) return std::nullopt;
    return price;
}

std::string format_micro_amount(std::int64_t amount_micro, std::string_view currency) {
    std::string symbol;
    if (currency == "CNY") {
        symbol = "¥";
    } else if (currency == "USD") {
        symbol = "$";
    } else {
        symbol = std::string(currency);
    }
    // Amounts from -499 to -1 round to zero, so they get no sign; -500 is the first to show one,
    // as −0.001.
    const bool negative = amount_micro < -499;
    // |A| unsigned, so the most negative amount does not overflow; |A| + 500 still fits.
    const std::uint64_t magnitude =
        amount_micro < 0 ? 0 - static_cast<std::uint64_t>(amount_micro) : static_cast<std::uint64_t>(amount_micro);
    // Rounding the magnitude rather than the signed value sends halves away from zero: -1,500
    // becomes (1,500 + 500) / 1000 = 2, shown as −0.002.
    const std::uint64_t thousandths = (magnitude + 500) / 1000;
    return fmt::format("{}{}{}.{:03}", negative ? "−" : "", symbol, thousandths / 1000, thousandths % 1000);
}

std::string format_sign_in_methods(const User& user) {
    std::string text;
    const auto add = [&text](std::string_view part) {
        if (!text.empty()) text += " · ";
        text += part;
    };
    bool any = false;
    if (has_method(user, "google")) {
        add(fmt::format("Google · {}", user.email ? *user.email : std::string("邮箱未提供")));
        any = true;
    }
    if (has_method(user, "sms")) {
        add(fmt::format("手机号 {}", user.phone_masked ? *user.phone_masked : std::string("已绑定")));
        any = true;
    }
    // Reached when the list is empty or holds just methods other than these two, which are not
    // named in the text.
    if (!any) add("Orvane 账号");
    add(user.id);
    return text;
}

// Money already reserved for the session counts as spendable again, but no more of it than the
// wallet reports as reserved. With a balance of 5,000,000, 3,000,000 available, 2,000,000 reserved
// and a session reserve of 1,500,000, the result is 4,500,000.
std::int64_t usable_session_funds(const Profile& account) {
    const Wallet& wallet = account.wallet;
    const std::int64_t balance = std::max<std::int64_t>(wallet.balance_micro, 0);
    const std::int64_t reserved = std::max<std::int64_t>(wallet.reserved_micro, 0);
    const std::int64_t session = std::max<std::int64_t>(account.session_reserved_micro, 0);
    const std::int64_t available = std::max<std::int64_t>(wallet.available_micro, 0);
    // Two non-negative 64-bit amounts: their sum fits unsigned 64 bits.
    const std::uint64_t drawable =
        static_cast<std::uint64_t>(available) + static_cast<std::uint64_t>(std::min(reserved, session));
    // The cap at the balance also brings the sum back into the signed range.
    return static_cast<std::int64_t>(std::min(static_cast<std::uint64_t>(balance), drawable));
}

std::optional<UInt128> reservation_cost(std::int64_t reserve_window_ms, std::int64_t micro_per_minute) {
    if (reserve_window_ms < kMinReserveWindowMs || reserve_window_ms > kMaxReserveWindowMs) return std::nullopt;
    if (micro_per_minute < 0) return std::nullopt;
    // Adding 59,999 before dividing rounds any fraction up: 10,000 ms at 100,001 per minute is
    // 16,666.8 and costs 16,667.
    return (UInt128::product(static_cast<std::uint64_t>(reserve_window_ms), static_cast<std::uint64_t>(micro_per_minute)) +
            59'999) /
           60'000;
}

ModelPriceTexts format_model_price_label(const ModelPriceInputs& inputs, const Profile* account) {
    ModelPriceTexts texts;
    const int meeting = service_index(inputs.meeting_provider_index);
    const int venue = service_index(inputs.venue_provider_index);
    if (account != nullptr) {
        // With neither the microphone nor the listening source ready, the meeting text stays
        // empty; the venue text has no such condition.
        if (inputs.microphone_ready || inputs.listen_source_ready) {
            texts.meeting_minutes_left = minutes_left_for(*account, meeting);
        }
        texts.venue_minutes_left = minutes_left_for(*account, venue);
    }

    // The label, note and shortage flag describe the active mode's service alone, while the
    // minutes above cover both.
    const int service = inputs.active_mode == 2 ? venue : meeting;
    const std::optional<Price> price = account != nullptr ? usable_model_price(*account, service) : std::nullopt;
    if (account != nullptr && price) {
        // If the window is out of range there is no cost to compare, and the flag keeps its
        // default of false.
        if (const auto cost = reservation_cost(account->reserve_window_ms, price->micro_per_minute_per_stream)) {
            // A window whose cost does not even fit 64 bits is never affordable.
            const bool overflow = UInt128::product(static_cast<std::uint64_t>(account->reserve_window_ms),
                                                   static_cast<std::uint64_t>(price->micro_per_minute_per_stream)) >
                                  std::numeric_limits<std::int64_t>::max();
            // Funds exactly equal to the cost are sufficient.
            texts.balance_insufficient = overflow || usable_session_funds(*account) < *cost;
        }
    }

    // The minutes texts filled above are returned too, since the other service may still have a
    // price.
    if (!price) {
        texts.price_label = inputs.english ? "Model pricing to be announced" : "模型价格待定";
        return texts;
    }
    texts.price_value = price_value(*price);
    const ModelName& name = kModelNames[static_cast<std::size_t>(service)];
    texts.price_label = inputs.english ? fmt::format("{} · {} / minute", name.en, texts.price_value)
                                       : fmt::format("{} · 每分钟 {}", name.zh, texts.price_value);
    texts.price_note = price->version;
    if (price->fx_version) texts.price_note += fmt::format(" · FX {}", *price->fx_version);
    return texts;
}

}  // namespace orvane
