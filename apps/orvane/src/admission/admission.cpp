#include "admission/admission.hpp"

#include <algorithm>
#include <limits>

namespace orvane {
namespace {

using u128 = unsigned __int128;

constexpr std::int64_t kMsPerMinute = 60000;
constexpr std::string_view kUsd = "USD";
constexpr std::string_view kUsd3Suffix = "-usd3";

std::uint64_t positive(std::int64_t value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

// floor((a + floor(b / 2)) / b): halves round up.
u128 rounded_division(u128 a, u128 b) { return (a + b / 2) / b; }

bool conversion_matches(const Price& price) {
    if (!price.cny_micro_per_minute_per_stream) return !price.usd_cny_rate_micro;
    const std::int64_t cny = *price.cny_micro_per_minute_per_stream;
    if (cny <= 0 || price.currency != kUsd) return false;
    if (!price.usd_cny_rate_micro || *price.usd_cny_rate_micro < 1) return false;
    if (!price.fx_version || price.fx_version->empty()) return false;
    const u128 rate = static_cast<u128>(*price.usd_cny_rate_micro);
    u128 expected = 0;
    if (price.version.size() >= kUsd3Suffix.size() && price.version.ends_with(kUsd3Suffix)) {
        expected = rounded_division(static_cast<u128>(cny) * 1000, rate) * 1000;
    } else {
        expected = rounded_division(static_cast<u128>(cny) * 1'000'000, rate);
    }
    return expected == static_cast<u128>(price.micro_per_minute_per_stream);
}

}  // namespace

std::optional<std::string_view> model_price_key(ProviderKind kind) {
    switch (kind) {
        case ProviderKind::DoubaoAst: return "doubao";
        case ProviderKind::QwenLiveTranslate: return "qwen";
        case ProviderKind::GeminiLiveTranslate:
        case ProviderKind::OpenAiTranslate: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Price> usable_model_price(const Profile& profile, ProviderKind kind) {
    const auto key = model_price_key(kind);
    if (!key) return std::nullopt;
    const auto found = profile.model_prices.find(*key);
    if (found == profile.model_prices.end()) return std::nullopt;
    const Price& price = found->second;
    if (profile.billing_unit != "per_minute" || price.version.empty()) return std::nullopt;
    if (price.currency != profile.wallet.currency || price.micro_per_minute_per_stream < 1) return std::nullopt;
    if (price.currency == kUsd && price.micro_per_minute_per_stream % 1000 != 0) return std::nullopt;
    if (!conversion_matches(price)) return std::nullopt;
    return price;
}

std::uint64_t reserve_amount_micro(std::int64_t per_minute_micro, std::int64_t window_ms) {
    const __int128 needed = (static_cast<__int128>(window_ms) * per_minute_micro + (kMsPerMinute - 1)) / kMsPerMinute;
    if (needed <= 0) return 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    return needed > static_cast<__int128>(kMax) ? kMax : static_cast<std::uint64_t>(needed);
}

std::uint64_t spendable_micro(const Profile& profile) {
    const Wallet& wallet = profile.wallet;
    const std::uint64_t held = std::min(positive(wallet.reserved_micro), positive(profile.session_reserved_micro));
    return std::min(positive(wallet.balance_micro), positive(wallet.available_micro) + held);
}

AdmissionOutcome admit_meeting_start(const std::optional<Profile>& account, ProviderKind kind,
                                     bool personal_key_mode, bool personal_key_present) {
    if (!account) return AdmissionOutcome::SignInRequired;
    if (!model_price_key(kind)) return AdmissionOutcome::PriceUnavailable;
    if (personal_key_mode) return personal_key_present ? AdmissionOutcome::Start : AdmissionOutcome::KeyMissing;
    const auto price = usable_model_price(*account, kind);
    if (!price) return AdmissionOutcome::PriceUnavailable;
    const std::int64_t window = account->reserve_window_ms;
    if (window < kMinReserveWindowMs || window > kMaxReserveWindowMs) return AdmissionOutcome::PriceUnavailable;
    const std::uint64_t needed = reserve_amount_micro(price->micro_per_minute_per_stream, window);
    return spendable_micro(*account) >= needed ? AdmissionOutcome::Start : AdmissionOutcome::InsufficientBalance;
}

}  // namespace orvane
