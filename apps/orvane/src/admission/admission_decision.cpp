/*
 * Turns the admission outcome into a refusal text, or none for a start; a stop request is answered
 * first, before the profile is looked at.
 */
#include "admission/admission_decision.hpp"

#include "admission/admission.hpp"

namespace orvane {

std::optional<std::string_view> admission_refusal(const Profile& profile, const AdmissionRequest& request) {
    if (request.stopped) return admission_text::kTranslationStopped;
    switch (admission_outcome(profile, request.kind, request.personal_access, request.personal_key_present)) {
        case AdmissionOutcome::Start: return std::nullopt;
        case AdmissionOutcome::KeyMissing: return admission_text::kPersonalKeyMissing;
        case AdmissionOutcome::InsufficientBalance: return admission_text::kInsufficientBalance;
        // admission_outcome already has a profile and does not return SignInRequired; the case
        // completes the switch and shares the price text.
        case AdmissionOutcome::SignInRequired:
        case AdmissionOutcome::PriceUnavailable: break;
    }
    return admission_text::kPriceUnavailable;
}

}  // namespace orvane
