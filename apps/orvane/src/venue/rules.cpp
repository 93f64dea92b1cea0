/*
 * Decides what a venue session may run with: which service, speakers, languages and voice, and
 * what keeps it from starting. Most rules first pass the saved settings through
 * effective_venue_settings, so that checks, key lookup and routing agree on the service that
 * really runs. Readiness reports the first obstacle it meets, and the editing functions change a
 * caller's working copy in place. Nothing is stored here between calls; the device catalog, keys
 * and settings come in as arguments.
 */
#include "venue/rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "admission/admission.hpp"
#include "bindings/voices/qwen_voice.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/voice_validation.hpp"
#include "settings/venue_settings.hpp"
#include "voices/voice_choices.hpp"

namespace orvane::venue {
namespace {

std::string pick_rule(bool english, std::string_view zh, std::string_view en) { return std::string(english ? en : zh); }

// Nothing but white space, Unicode white space (the ideographic space) included, as every
// other key check of the program trims.
bool blank(std::string_view text) { return utf8::trim(text).empty(); }

// Compares an output's saved selection with one catalog device. "default" matches whichever device
// the catalog names as default, and "uid:abc" matches the device with id "abc"; other selections
// match nothing, so an output with no speaker chosen blocks no device.
bool used_by(const VenueOutputSettings& output, const VenueDeviceChoice& device, const VenueCatalogSnapshot& catalog) {
    if (output.output == "default") return catalog.default_output_id == device.id;
    return output.output.starts_with("uid:") && std::string_view(output.output).substr(4) == device.id;
}

// After a service, source or voice change: the working copy takes the repaired target, outputs
// and (for Doubao) source of its effective form.
void adjust_after_change(VenueSettings& venue) {
    // The repair runs on an effective copy and only the chosen fields are copied back.
    // `venue.provider` is left alone, so a saved "gemini" stays saved although the target and
    // source now fit Doubao.
    VenueSettings e = effective_venue_settings(venue);
    default_venue_target(e);
    venue.target_language = e.target_language;
    venue.additional_outputs = e.additional_outputs;
    if (e.provider == "doubao") venue.source_language = e.source_language;
}

}  // namespace

// Reduces the catalog to its ids and leaves the meaning of `selection` to resolve_venue_device.
// Used for capture and output devices alike, each with its own default id.
std::optional<std::string> resolve_catalog_device(const std::vector<VenueDeviceChoice>& devices,
                                                  const std::optional<std::string>& default_id,
                                                  std::string_view selection) {
    std::vector<std::string> ids;
    ids.reserve(devices.size());
    for (const VenueDeviceChoice& device : devices) ids.push_back(device.id);
    return resolve_venue_device(selection, ids, default_id);
}

ProviderKind provider_kind_from_name(std::string_view service) {
    if (service == "qwen") return ProviderKind::QwenLiveTranslate;
    if (service == "gemini") return ProviderKind::GeminiLiveTranslate;
    if (service == "openai") return ProviderKind::OpenAiTranslate;
    // An unknown or empty name ends up as Doubao, so callers get a usable kind but no sign of a
    // misspelt one.
    return ProviderKind::DoubaoAst;
}

// A key made only of white space counts as missing.
bool venue_key_configured(const ProviderKeys& keys, ProviderKind kind) {
    const auto& key = keys.key(kind);
    return key.has_value() && !blank(*key);
}

// Replaces the services a venue session does not run on, "gemini" and "openai", with Doubao and
// settles the target again for it. Other settings come back as they were, and the caller's copy is
// not changed. Applying it to its own result changes nothing, since the provider is by then
// neither of the two.
VenueSettings effective_venue_settings(const VenueSettings& venue) {
    VenueSettings effective = venue;
    if (venue.provider == "gemini" || venue.provider == "openai") {
        effective.provider = "doubao";
        default_venue_target(effective);
    }
    return effective;
}

// Because of the replacement, this never returns the Gemini or OpenAI kind. Use it rather than the
// saved provider name when looking up the key a session needs.
ProviderKind venue_session_kind(const VenueSettings& venue) {
    return provider_kind_from_name(effective_venue_settings(venue).provider);
}

bool venue_session_key_configured(const VenueSettings& venue, const ProviderKeys& keys) {
    return venue_key_configured(keys, venue_session_kind(venue));
}

// Returns the resolved speaker ids in output order, or the text of the first rule broken. Outputs
// are checked one by one, language before speaker, so a fault in output 1 hides any in output 2.
Result<std::vector<std::string>, std::string> venue_output_speakers(const VenueSettings& venue,
                                                                    const VenueCatalogSnapshot& catalog, bool english) {
    const std::vector<VenueOutputSettings> outputs = venue_outputs(venue);
    if (outputs.size() > kMaxVenueOutputs || (venue.multi_output && outputs.size() < 2)) {
        // The 32 is written into both texts, so a change of kMaxVenueOutputs has to be carried
        // over here.
        return fail(pick_rule(english, "多路输出模式需要 2–32 路输出", "Multi-output mode requires 2–32 outputs"));
    }
    std::vector<std::string> speakers;
    speakers.reserve(outputs.size());
    // Counts from 1 because `n` is shown to the user.
    for (std::size_t n = 1; n <= outputs.size(); ++n) {
        const VenueOutputSettings& output = outputs[n - 1];
        if (!venue_languages_for_target(venue, output.target_language)) {
            return fail(english ? fmt::format("Output {}: choose a supported target language", n)
                                : fmt::format("输出 {}：请选择模型支持的目标语言", n));
        }
        auto speaker = resolve_catalog_device(catalog.output_devices, catalog.default_output_id, output.output);
        if (!speaker) {
            return fail(english ? fmt::format("Output {}: select an available speaker", n)
                                : fmt::format("输出 {}：请选择可用的播报扬声器", n));
        }
        // Compares resolved ids, not selections: one output on "default" and another on the "uid:"
        // of that same device count as the same speaker.
        if (std::find(speakers.begin(), speakers.end(), *speaker) != speakers.end()) {
            return fail(pick_rule(english, "每路输出请选择不同的播报扬声器", "Each output needs a different speaker"));
        }
        speakers.push_back(std::move(*speaker));
    }
    return speakers;
}

// The checks run in a fixed order and the first that fails is reported; nothing means ready. Only
// a missing personal key sets `personal_key_missing`, which lets the caller tell that case from
// the others without reading the text.
std::optional<VenueReadinessBlocker> venue_readiness_blocker(const VenueReadinessInputs& inputs,
                                                             const Settings& settings, const ProviderKeys& keys) {
    const auto blocked = [](std::string text, bool personal_key_missing = false) {
        return std::optional<VenueReadinessBlocker>(VenueReadinessBlocker{std::move(text), personal_key_missing});
    };
    const bool english = inputs.english;
    const VenueSettings eff = effective_venue_settings(settings.venue);
    // Comes first because without a readable catalog the device checks below would blame the
    // user's selection.
    if (!inputs.catalog_error.empty()) return blocked(std::string(inputs.catalog_error));
    if (!resolve_catalog_device(inputs.catalog.capture_devices, inputs.catalog.default_capture_id, eff.input)) {
        return blocked(pick_rule(english, "请选择可用的采集设备", "Select an available capture device"));
    }
    if (auto speakers = venue_output_speakers(eff, inputs.catalog, english); !speakers) {
        return blocked(std::move(speakers.error()));
    }
    const ProviderKind kind = provider_kind_from_name(eff.provider);
    // Personal keys and the Qwen workspace matter only outside managed mode, so a managed session
    // skips both checks.
    if (!inputs.managed) {
        if (!venue_key_configured(keys, kind)) {
            return blocked(pick_rule(english, "请配置当前服务的 API Key", "Configure an API Key for this service"), true);
        }
        if (eff.provider == "qwen" && inputs.qwen_workspace_state != 0) {
            return blocked(
                pick_rule(english, "请检查北京业务空间 ID 或 API URL", "Check the Beijing workspace ID or API URL"));
        }
    }
    if (!normalize_venue_settings(eff)) {
        return blocked(pick_rule(english, "请选择当前模型与音色支持的目标语言",
                                 "Choose a target language supported by the selected service and voice"));
    }
    // The voice is resolved only to see whether it can be; the route is dropped here and built
    // again by venue_route_for_session. The error text goes through redact_secrets because it is
    // shown to the user.
    if (auto voice = resolve_qwen_voice(kind, settings_with_venue(eff, settings), keys); !voice) {
        return blocked(redact_secrets(voice.error()));
    }
    return std::nullopt;
}

std::optional<std::string> venue_readiness_check(const VenueReadinessInputs& inputs, const Settings& settings,
                                                 const ProviderKeys& keys) {
    auto blocker = venue_readiness_blocker(inputs, settings, keys);
    if (!blocker) return std::nullopt;
    return std::move(blocker->text);
}

// Gives the new source and target if the languages can be swapped. The current target must be
// offered as a source, and the swapped settings must still normalize, which covers the opposite
// direction. The settings themselves are not changed; the caller applies the pair.
std::optional<std::pair<std::string, std::string>> reversed_venue_languages(const Settings& settings) {
    const VenueSettings eff = effective_venue_settings(settings.venue);
    // Several outputs can have several targets, so there is no single language to become the
    // source.
    if (eff.multi_output) return std::nullopt;
    const std::vector<std::string> sources = venue_language_options(eff);
    if (std::find(sources.begin(), sources.end(), eff.target_language) == sources.end()) return std::nullopt;
    VenueSettings swapped = eff;
    std::swap(swapped.source_language, swapped.target_language);
    if (!normalize_venue_settings(swapped)) return std::nullopt;
    return std::pair{swapped.source_language, swapped.target_language};
}

Result<SessionOptions, std::string> venue_route_for_session(bool managed, const Settings& settings,
                                                            const ProviderKeys& keys) {
    const VenueSettings eff = effective_venue_settings(settings.venue);
    // The effective venue settings are merged in first and the clones cleared afterwards, so a
    // clone brought in by the merge is dropped too.
    Settings copy = settings_with_venue(eff, settings);
    if (managed) {
        copy.selected_qwen_clone.clear();
        copy.selected_doubao_clone.clear();
    }
    auto route = resolve_qwen_voice(provider_kind_from_name(eff.provider), copy, keys);
    if (!route) return fail(route.error());
    if (managed) {
        // A managed session never carries a personal voice.
        route->qwen_clone.reset();
        route->qwen_realtime_clone = false;
    }
    return session_options_of(std::move(*route));
}

std::string venue_route_label(const VenueSettings& venue, bool managed) {
    // The label call asks whether the session is personal, hence the negation.
    return session_service_label(provider_kind_from_name(venue.provider), !managed);
}

// Applies one choice from the page to the working copy. Nothing returned means success, a string
// is the error. Each error is returned before any field is written, so a refused choice leaves
// `venue` as it was.
std::optional<std::string> select_venue_provider_choice(VenueSettings& venue, bool managed, int kind,
                                                        std::string_view value) {
    const std::string invalid = "invalid venue choice";
    switch (static_cast<VenueChoiceKind>(kind)) {
        // Devices and target return at once, skipping the repair below; a target picked by the
        // user is kept as picked, and an unsupported one shows up in the readiness check.
        case VenueChoiceKind::Input: venue.input = std::string(value); return std::nullopt;
        case VenueChoiceKind::Output: venue.output = std::string(value); return std::nullopt;
        case VenueChoiceKind::Target: venue.target_language = std::string(value); return std::nullopt;
        case VenueChoiceKind::Service:
            if (value != "doubao" && value != "qwen") return invalid;
            venue.provider = std::string(value);
            break;
        case VenueChoiceKind::Source: venue.source_language = std::string(value); break;
        case VenueChoiceKind::Voice:
            if (venue.provider == "doubao") {
                // An empty value is accepted and leaves the Doubao voice unset.
                if (!value.empty() && !is_fixed_doubao_voice(value)) return std::string("saved Doubao voice is hidden");
                venue.doubao_voice = std::string(value);
                venue.selected_doubao_clone.clear();
            } else if (venue.provider == "qwen") {
                // The three kinds of Qwen voice exclude each other, so each branch also resets the
                // others' fields. Anything that is neither the realtime value nor a preset is
                // taken as a personal voice id, which is why the managed check sits in the last
                // branch.
                if (value == kQwenRealtimeVoiceValue) {
                    venue.qwen_realtime_clone = true;
                    venue.selected_qwen_clone.clear();
                } else if (is_qwen_preset_voice(value)) {
                    venue.qwen_voice = std::string(value);
                    venue.qwen_realtime_clone = false;
                    venue.selected_qwen_clone.clear();
                } else {
                    if (managed) return std::string("personal voice ids are unavailable in managed mode");
                    venue.selected_qwen_clone = std::string(value);
                    venue.qwen_realtime_clone = false;
                }
            } else {
                return invalid;
            }
            break;
        // `kind` arrives as a plain int, so numbers outside the enum end here.
        default: return invalid;
    }
    adjust_after_change(venue);
    return std::nullopt;
}

// Adds an output with the first speaker and the first target language not yet in use. The number
// of outputs is not limited here; venue_output_speakers refuses too many.
void append_venue_output(VenueSettings& venue, const VenueCatalogSnapshot& catalog) {
    const std::vector<VenueOutputSettings> outputs = venue_outputs(venue);
    // Stays empty when every listed speaker is taken; the output is still added and the user has
    // to choose one.
    std::string speaker;
    for (const VenueDeviceChoice& device : catalog.output_devices) {
        const bool used = std::any_of(outputs.begin(), outputs.end(),
                                      [&](const VenueOutputSettings& output) { return used_by(output, device, catalog); });
        if (!used) {
            speaker = "uid:" + device.id;
            break;
        }
    }
    // The targets the page offers: those of the service the venue really runs on.
    const std::vector<std::string_view> candidates = venue_target_candidates(effective_venue_settings(venue));
    // The fallback when all candidates are taken is the first one again, as outputs may share a
    // language. If the candidates were "en", "ja" and "ko" with "en" and "ja" in use, the loop
    // would pick "ko".
    std::string target = candidates.empty() ? "en" : std::string(candidates.front());
    for (const std::string_view candidate : candidates) {
        const bool taken = std::any_of(outputs.begin(), outputs.end(),
                                       [&](const VenueOutputSettings& output) { return output.target_language == candidate; });
        if (!taken) {
            target = std::string(candidate);
            break;
        }
    }
    venue.additional_outputs.push_back(VenueOutputSettings{std::move(speaker), std::move(target)});
}

// Uses the same admission rule as meetings and translates its outcome. Note that `personal` and
// `kind` change places in the call.
VenueAdmission venue_admission(const std::optional<Profile>& account, bool personal, ProviderKind kind,
                               bool key_configured) {
    switch (admit_meeting_start(account, kind, personal, key_configured)) {
        case AdmissionOutcome::SignInRequired: return VenueAdmission::NeedsSignIn;
        case AdmissionOutcome::PriceUnavailable: return VenueAdmission::PriceUnavailable;
        case AdmissionOutcome::InsufficientBalance: return VenueAdmission::BalanceInsufficient;
        case AdmissionOutcome::KeyMissing: return VenueAdmission::PersonalKeyMissing;
        case AdmissionOutcome::Start: break;
    }
    return VenueAdmission::Admitted;
}

// Returns an empty view for an admitted session, so callers can test for emptiness. The views
// point at string literals and stay valid for the whole run.
std::string_view venue_admission_notice(VenueAdmission verdict) {
    switch (verdict) {
        case VenueAdmission::NeedsSignIn: return "需要登录";
        case VenueAdmission::PriceUnavailable: return "所选模型价格暂不可用";
        case VenueAdmission::BalanceInsufficient: return "余额不足";
        case VenueAdmission::PersonalKeyMissing: return "请配置个人密钥";
        case VenueAdmission::Admitted: break;
    }
    return {};
}

}  // namespace orvane::venue
