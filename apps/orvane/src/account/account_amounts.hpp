// Presentation of the held profile: money amounts, the line of sign-in methods, and the price and
// minutes-left texts of the session panel. Pure functions; the UI thread writes their results to
// the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/api/account_records.hpp"

namespace orvane {

// The translation services in the order of the service lists.
inline constexpr int kServiceCount = 4;  // Doubao, Gemini, OpenAI, Qwen

// An amount in micro-units as "¥12.346", "−$1.000" (U+2212) or "EUR0.001": thousandths rounded
// half away from zero; amounts from -499 to 499 show no sign. Any 64-bit amount.
std::string format_micro_amount(std::int64_t amount_micro, std::string_view currency);

// "Google · EMAIL", "手机号 MASKED", or "Orvane 账号", then the user's id, joined by " · ".
std::string format_sign_in_methods(const User& user);

// The service price the profile offers for the service of `service_index` (0 Doubao, 3 Qwen;
// the others have no service price): present only when it can be charged as it stands.
const Price* usable_model_price(const Profile& profile, int service_index);

// What the price texts depend on besides the profile (the main window's properties).
struct PriceLabelInputs {
    int provider_index = 0;
    int venue_provider_index = 0;
    bool microphone_ready = false;
    bool listen_source_ready = false;
    int active_mode = 0;  // 2: venue interpretation
    bool english_ui = false;
};

// The texts and the flag to set on the main window.
struct PriceLabelTexts {
    std::string meeting_minutes_left{};
    std::string venue_minutes_left{};
    bool balance_insufficient = false;
    std::string price_value{};
    std::string price_label{};
    std::string price_note{};

    friend bool operator==(const PriceLabelTexts&, const PriceLabelTexts&) = default;
};

// `profile` is none when signed out.
PriceLabelTexts format_model_price_label(const PriceLabelInputs& inputs, const Profile* profile);

// Minutes of `usable_micro` at `micro_per_minute` ("10.0", "<0.1" for 1 to 5 seconds, empty when
// the count does not fit in 64 bits). `micro_per_minute` must be positive.
std::string format_minutes_left(std::int64_t usable_micro, std::int64_t micro_per_minute);

}  // namespace orvane
