/*
 * Turns the held profile's micro-unit integers into the texts and the balance flag of the session
 * panel. The label function clamps the service indexes, asks for a chargeable price, works out the
 * funds a session can use and divides them by that price to get the minutes left. Sums and
 * products run in 128-bit integers, so 64-bit inputs can't overflow them, and no floating point is
 * involved. Nothing is stored between calls. The price check has to come before the arithmetic,
 * because it rules out the zero price that the minutes division can't take.
 */
#include "account/account_amounts.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace orvane {
namespace {

using Wide = __int128;
using UWide = unsigned __int128;

struct ModelName {
    std::string_view chinese;
    std::string_view english;
};
constexpr std::array<ModelName, kServiceCount> kModelNames{{
    {"豆包同声传译 2.0", "Doubao AST 2.0"},
    {"Gemini 3.5 Live Translate", "gemini-3.5-live-translate-preview"},
    {"OpenAI gpt-realtime-translate", "gpt-realtime-translate"},
    {"千问 qwen3.8-livetranslate", "qwen3.8-livetranslate-flash-realtime"},
}};

// The key of a service in the profile's model prices; empty for services without one.
std::string_view model_price_key(int service_index) {
    switch (service_index) {
        case 0: return "doubao";
        case 3: return "qwen";
        default: return {};
    }
}

// An index outside the list falls back to service 0, so the result can index kModelNames directly.
int clamp_service(int index) { return index >= 0 && index < kServiceCount ? index : 0; }

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// round(a / b) with halves up, in unsigned 128-bit arithmetic.
UWide rounded_quotient(UWide a, UWide b) { return (a + b / 2) / b; }

// A price without a CNY amount passes unchecked; otherwise the USD amount must follow exactly from
// the CNY amount and the rate. With 1,000,000 CNY micro at rate 7,200,000, the plain form expects
// 138,889, while a "-usd3" version rounds to whole thousandths first and expects 139,000.
bool fx_consistent(const Price& price) {
    if (!price.cny_micro_per_minute_per_stream) return true;
    const std::int64_t cny = *price.cny_micro_per_minute_per_stream;
    if (cny <= 0 || price.currency != "USD") return false;
    if (!price.usd_cny_rate_micro || *price.usd_cny_rate_micro < 1) return false;
    if (!price.fx_version || price.fx_version->empty()) return false;
    const auto rate = static_cast<UWide>(*price.usd_cny_rate_micro);
    const auto amount = static_cast<UWide>(cny);
    const bool usd3 = price.version.size() >= 5 && price.version.ends_with("-usd3");
    const UWide expected =
        usd3 ? rounded_quotient(amount * 1000, rate) * 1000 : rounded_quotient(amount * 1'000'000, rate);
    return expected == static_cast<UWide>(price.micro_per_minute_per_stream);
}

std::int64_t non_negative(std::int64_t value) { return std::max<std::int64_t>(value, 0); }

// Funds a session can draw on: min(balance, available + min(reserved, session reservation)).
Wide usable_funds(const Profile& profile) {
    // Negative amounts count as zero. With balance 10, available 6, reserved 4 and session
    // reservation 3, the result is min(10, 6 + 3) = 9: the session's own reservation is added
    // back, but not what else is reserved.
    const Wide balance = non_negative(profile.wallet.balance_micro);
    const Wide reserved = non_negative(profile.wallet.reserved_micro);
    const Wide session = non_negative(profile.session_reserved_micro);
    const Wide available = non_negative(profile.wallet.available_micro);
    return std::min(balance, available + std::min(reserved, session));
}

std::string minutes_text(Wide usable, std::int64_t micro_per_minute) {
    // Whole seconds, rounded down: 10,000,000 micro at 1,000,000 per minute is 600 seconds, shown
    // as "10.0".
    const Wide seconds = usable * 60 / micro_per_minute;
    if (seconds > static_cast<Wide>(std::numeric_limits<std::uint64_t>::max())) return {};
    const auto whole = static_cast<std::uint64_t>(seconds);
    // These would otherwise print as "0.0", which is kept for less than one second.
    if (whole >= 1 && whole <= 5) return "<0.1";
    // Tenths are cut, not rounded, so the text never promises more than the funds cover: 119
    // seconds gives "1.9".
    return fmt::format("{}.{}", whole / 60, (whole / 6) % 10);
}

std::string price_value_text(const Price& price) {
    const std::int64_t amount = price.micro_per_minute_per_stream;
    if (price.currency == "USD") {
        // Cutting below the thousandth loses nothing for a price that passed usable_model_price,
        // which accepts USD only in multiples of 1000: 139,000 becomes "$0.139".
        return fmt::format("${}.{:03}", amount / 1'000'000, (amount % 1'000'000) / 1000);
    }
    return format_micro_amount(amount, price.currency);
}

}  // namespace

std::string format_micro_amount(std::int64_t amount_micro, std::string_view currency) {
    std::string_view symbol = currency;
    if (currency == "CNY") symbol = "¥";
    if (currency == "USD") symbol = "$";
    // The sign follows the rounded value: -499 rounds to zero and shows none, while -500 rounds to
    // one thousandth and gets it.
    const std::string_view sign = amount_micro < -499 ? "−" : "";
    // The magnitude in unsigned arithmetic, so the most negative amount has one too.
    const std::uint64_t magnitude = amount_micro < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount_micro)
                                                     : static_cast<std::uint64_t>(amount_micro);
    // Adding half a thousandth rounds the magnitude: 12,345,500 becomes 12,346 and prints as
    // 12.346. The largest magnitude, 2^63, leaves room for the 500.
    const std::uint64_t thousandths = (magnitude + 500) / 1000;
    return fmt::format("{}{}{}.{:03}", sign, symbol, thousandths / 1000, thousandths % 1000);
}

// Methods other than "google" and "sms" add no part of their own. The order is fixed here and
// doesn't follow the order in login_methods.
std::string format_sign_in_methods(const User& user) {
    std::vector<std::string> parts;
    if (contains(user.login_methods, "google")) {
        parts.push_back(fmt::format("Google · {}", user.email ? std::string_view(*user.email) : "邮箱未提供"));
    }
    if (contains(user.login_methods, "sms")) {
        parts.push_back(fmt::format("手机号 {}", user.phone_masked ? std::string_view(*user.phone_masked) : "已绑定"));
    }
    if (parts.empty()) parts.emplace_back("Orvane 账号");
    parts.push_back(user.id);
    return fmt::format("{}", fmt::join(parts, " · "));
}

// The pointer leads into the profile's own price map, so it must not outlive the profile or a
// change to that entry.
const Price* usable_model_price(const Profile& profile, int service_index) {
    const std::string_view key = model_price_key(service_index);
    if (key.empty()) return nullptr;
    const auto found = profile.model_prices.find(key);
    if (found == profile.model_prices.end()) return nullptr;
    const Price& price = found->second;
    if (profile.billing_unit != "per_minute") return nullptr;
    if (price.version.empty()) return nullptr;
    // The minutes left come from dividing wallet funds by this price, which only makes sense in
    // one currency.
    if (price.currency != profile.wallet.currency) return nullptr;
    // Must precede fx_consistent, which casts the amount to unsigned, and keeps a zero divisor out
    // of minutes_text.
    if (price.micro_per_minute_per_stream < 1) return nullptr;
    if (price.currency == "USD" && price.micro_per_minute_per_stream % 1000 != 0) return nullptr;
    if (!fx_consistent(price)) return nullptr;
    return &price;
}

std::string format_minutes_left(std::int64_t usable_micro, std::int64_t micro_per_minute) {
    return minutes_text(non_negative(usable_micro), micro_per_minute);
}

PriceLabelTexts format_model_price_label(const PriceLabelInputs& inputs, const Profile* profile) {
    PriceLabelTexts texts;
    const int meeting = clamp_service(inputs.provider_index);
    const int venue = clamp_service(inputs.venue_provider_index);

    if (profile) {
        const Wide usable = usable_funds(*profile);
        // The meeting minutes need at least one ready audio input; the venue minutes below don't
        // depend on either.
        if (inputs.microphone_ready || inputs.listen_source_ready) {
            if (const Price* price = usable_model_price(*profile, meeting)) {
                texts.meeting_minutes_left = minutes_text(usable, price->micro_per_minute_per_stream);
            }
        }
        if (const Price* price = usable_model_price(*profile, venue)) {
            texts.venue_minutes_left = minutes_text(usable, price->micro_per_minute_per_stream);
        }
    }

    const int shown = inputs.active_mode == 2 ? venue : meeting;
    const Price* price = profile ? usable_model_price(*profile, shown) : nullptr;
    if (profile && price && shown != 1 && shown != 2) {
        const std::int64_t window = profile->reserve_window_ms;
        // A window outside one second to ten minutes leaves the flag false instead of judging the
        // balance by it.
        if (window >= 1000 && window <= 600'000) {
            const Wide product = static_cast<Wide>(window) * price->micro_per_minute_per_stream;
            // A product beyond 64 bits is taken as more than the user can have.
            if (product > static_cast<Wide>(std::numeric_limits<std::int64_t>::max())) {
                texts.balance_insufficient = true;
            } else {
                // Rounded up to the next micro-unit: a 1000 ms window at 1000 per minute needs 17,
                // not 16. Funds equal to the need are enough.
                const Wide needed = (product + 59'999) / 60'000;
                texts.balance_insufficient = usable_funds(*profile) < needed;
            }
        }
    }

    const ModelName& name = kModelNames[static_cast<std::size_t>(shown)];
    // Minutes already filled in stay in the result; the price value and note stay empty.
    if (!price) {
        texts.price_label = inputs.english_ui ? "Model pricing to be announced" : "模型价格待定";
        return texts;
    }
    texts.price_value = price_value_text(*price);
    texts.price_label = inputs.english_ui ? fmt::format("{} · {} / minute", name.english, texts.price_value)
                                          : fmt::format("{} · 每分钟 {}", name.chinese, texts.price_value);
    texts.price_note = price->version;
    if (price->fx_version) texts.price_note += fmt::format(" · FX {}", *price->fx_version);
    return texts;
}

}  // namespace orvane
