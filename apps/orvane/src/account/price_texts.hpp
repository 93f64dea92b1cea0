// The account's money, sign-in method and price texts as the header, the account page and the
// session panel show them, and the usable model price they rest on. Pure functions; no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/api/account_records.hpp"
#include "orvane/core/uint128.hpp"

namespace orvane {

// The price of the model of service `service_index` ("doubao" for 0, "qwen" for 3) that can be
// charged: per-minute billing, a version, the wallet's currency, a positive price (for USD a
// whole number of thousandths, and a price derived from CNY equal to the CNY price at the
// announced rate); none otherwise and always for the services 1 and 2.
std::optional<Price> usable_model_price(const Profile& profile, int service_index);

// "¥12.346" for 12,345,500 CNY micro-units: symbol (¥ for CNY, $ for USD, else the code
// itself), three decimals with halves rounded away from zero, a U+2212 minus sign below -499.
std::string format_micro_amount(std::int64_t amount_micro, std::string_view currency);

// "Google · <email>" and/or "手机号 <masked phone>" (Google first), else "Orvane 账号"; then
// the user's id; joined by " · ".
std::string format_sign_in_methods(const User& user);

// What the price texts depend on in the window.
struct ModelPriceInputs {
    int meeting_provider_index = 0;
    int venue_provider_index = 0;
    bool microphone_ready = false;
    bool listen_source_ready = false;
    int active_mode = 0;  // 2: venue interpretation
    bool english = false;
};

struct ModelPriceTexts {
    std::string meeting_minutes_left;
    std::string venue_minutes_left;
    bool balance_insufficient = false;
    std::string price_value;
    std::string price_label;
    std::string price_note;
    friend bool operator==(const ModelPriceTexts&, const ModelPriceTexts&) = default;
};

// The minutes-left texts, the insufficient-balance flag and the price texts; `account` is
// absent when signed out.
ModelPriceTexts format_model_price_label(const ModelPriceInputs& inputs, const Profile* account);

// The funds a session can draw on: min(balance, available + min(reserved, session reserve)),
// each part counted from 0.
std::int64_t usable_session_funds(const Profile& account);

// ceil(reserve_window_ms × price / 60000) in 128 bits: what one reservation window costs;
// none when the window is outside 1,000 to 600,000 ms or the price is negative.
std::optional<UInt128> reservation_cost(std::int64_t reserve_window_ms, std::int64_t micro_per_minute);

}  // namespace orvane
