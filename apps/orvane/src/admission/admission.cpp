#include "admission/admission.hpp"

#include "account/price_texts.hpp"

#include <algorithm>
#include <limits>

namespace orvane {
namespace {

constexpr std::int64_t kMsPerMinute = 60000;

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
    // The price rules are the account texts' own; they number the services as the window does.
    switch (kind) {
        case ProviderKind::DoubaoAst: return usable_model_price(profile, 0);
        case ProviderKind::QwenLiveTranslate: return usable_model_price(profile, 3);
        case ProviderKind::GeminiLiveTranslate:
        case ProviderKind::OpenAiTranslate: return std::nullopt;
    }
    return std::nullopt;
}

std::uint64_t reserve_amount_micro(std::int64_t per_minute_micro, std::int64_t window_ms) {
    const __int128 needed = (static_cast<__int128>(window_ms) * per_minute_micro + (kMsPerMinute - 1)) / kMsPerMinute;
    if (needed <= 0) return 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    return needed > static_cast<__int128>(kMax) ? kMax : static_cast<std::uint64_t>(needed);
}

std::uint64_t spendable_micro(const Profile& profile) {
    // Never negative: each part counts from 0.
    return static_cast<std::uint64_t>(usable_session_funds(profile));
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
