// Whether the signed-in account may start a translation session: the usable per-minute price
// of a service and the balance check for one reserve window. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/api/account_records.hpp"
#include "orvane/api/provider_kind.hpp"

namespace orvane {

inline constexpr std::int64_t kMinReserveWindowMs = 1000;
inline constexpr std::int64_t kMaxReserveWindowMs = 600000;

// The key of a service in `model_prices`: "doubao", "qwen"; none for the services that are
// never priced.
std::optional<std::string_view> model_price_key(ProviderKind kind);

// The service's per-minute price when the profile bills per minute, the price is versioned, in
// the wallet's currency, at least 1 micro-unit (a multiple of 1000 in USD), and its CNY
// conversion, when given, matches the rate; none otherwise.
std::optional<Price> usable_model_price(const Profile& profile, ProviderKind kind);

// What the wallet can spend on a session: min(balance, available + min(reserved, session
// reserved)), each amount taken as at least 0, without overflow.
std::uint64_t spendable_micro(const Profile& profile);

enum class AdmissionOutcome : std::uint8_t {
    Start,
    SignInRequired,
    PriceUnavailable,
    InsufficientBalance,
    KeyMissing,
};

// The decision once a current profile is in hand: only Doubao and Qwen are priced; in
// personal-key mode only the key counts; otherwise a usable price, a reserve window of 1000 to
// 600000 ms and a spendable amount of at least one window.
AdmissionOutcome admission_outcome(const Profile& profile, ProviderKind kind, bool personal_access,
                                   bool personal_key_present);

// The start check of a meeting: signed out first; then only Doubao and Qwen are priced; in
// personal-key mode only the key counts; otherwise a usable price, a reserve window of 1000 to
// 600000 ms and a spendable amount of at least one window.
AdmissionOutcome admit_meeting_start(const std::optional<Profile>& account, ProviderKind kind,
                                     bool personal_key_mode, bool personal_key_present);

}  // namespace orvane
