/*
 * Decides whether a session may start, as a chain of checks that ends at the first one that fails.
 * A meeting start first needs an account and leaves the rest to admission_outcome, which finds the
 * price of the service, turns price and reserve window into a cost, and compares that with the
 * usable funds. The answer comes from the arguments alone; nothing is reserved or charged here.
 */
#include "admission/admission.hpp"

#include "account/price_texts.hpp"


namespace orvane {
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

std::uint64_t spendable_micro(const Profile& profile) {
    // Never negative: each part counts from 0.
    return static_cast<std::uint64_t>(usable_session_funds(profile));
}

AdmissionOutcome admission_outcome(const Profile& profile, ProviderKind kind, bool personal_access,
                                   bool personal_key_present) {
    // Only Doubao and Qwen sessions are billed, so only they are admitted, with either access.
    if (!model_price_key(kind)) return AdmissionOutcome::PriceUnavailable;
    // Answers before price and funds are read, so a personal key can start a session even with an
    // empty wallet.
    if (personal_access) return personal_key_present ? AdmissionOutcome::Start : AdmissionOutcome::KeyMissing;
    const auto price = usable_model_price(profile, kind);
    if (!price) return AdmissionOutcome::PriceUnavailable;
    const auto needed = reservation_cost(profile.reserve_window_ms, price->micro_per_minute_per_stream);
    // No cost can be worked out from this window and price, which is reported as a price problem
    // and not as a low balance.
    if (!needed) return AdmissionOutcome::PriceUnavailable;
    // Equality is enough: a need of 500 is admitted with funds of 500 and refused with 499.
    return usable_session_funds(profile) >= *needed ? AdmissionOutcome::Start : AdmissionOutcome::InsufficientBalance;
}

AdmissionOutcome admit_meeting_start(const std::optional<Profile>& account, ProviderKind kind,
                                     bool personal_key_mode, bool personal_key_present) {
    if (!account) return AdmissionOutcome::SignInRequired;
    return admission_outcome(*account, kind, personal_key_mode, personal_key_present);
}

}  // namespace orvane
