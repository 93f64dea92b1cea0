#include "admission/admission_decision.hpp"

#include "account/price_texts.hpp"

namespace orvane {

std::optional<std::string_view> admission_refusal(const Profile& profile, const AdmissionRequest& request) {
    if (request.stopped) return admission_text::kTranslationStopped;
    // Only Doubao and Qwen sessions are billed, so only they are admitted, with either access.
    if (request.kind != ProviderKind::DoubaoAst && request.kind != ProviderKind::QwenLiveTranslate) {
        return admission_text::kPriceUnavailable;
    }
    if (request.personal_access) {
        if (request.personal_key_present) return std::nullopt;
        return admission_text::kPersonalKeyMissing;
    }
    const auto price = usable_model_price(profile, static_cast<int>(provider_index(request.kind)));
    if (!price) return admission_text::kPriceUnavailable;
    const auto needed = reservation_cost(profile.reserve_window_ms, price->micro_per_minute_per_stream);
    if (!needed) return admission_text::kPriceUnavailable;
    if (usable_session_funds(profile) < *needed) return admission_text::kInsufficientBalance;
    return std::nullopt;
}

}  // namespace orvane
