/*
 * Checks and repairs a stored venue set-up and resolves the voice and device it names. The check
 * and the repair look targets up in one candidate list, which follows from the service and, for
 * Doubao, from the source language and the voice as well; that is why the repair settles the
 * source before it builds the list. Most functions hand back copies or views, and only
 * default_venue_target writes to the caller's record.
 */
#include "settings/venue_settings.hpp"

#include <algorithm>

#include "orvane/api/language_pair.hpp"
#include "orvane/api/languages.hpp"
#include "orvane/core/panic.hpp"
#include "voices/voice_choices.hpp"

namespace orvane {
namespace {

// The services that detect the spoken language themselves.
bool detects_source(std::string_view provider) {
    // Exact, case-sensitive match. A name added here also needs its kind in venue_provider_kind,
    // or it would get the whole Doubao target list.
    return provider == "gemini" || provider == "openai" || provider == "qwen";
}

// venue_provider_kind turns unknown text into Doubao, so this test is what lets
// normalize_venue_settings refuse it.
bool known_venue_provider(std::string_view provider) { return provider == "doubao" || detects_source(provider); }

bool is_candidate(const std::vector<std::string_view>& candidates, std::string_view code) {
    return std::find(candidates.begin(), candidates.end(), code) != candidates.end();
}

// Returns a view, so callers copy it into a std::string before storing it.
std::string_view normalised_target(const VenueSettings& venue) {
    return normalize_language_code(venue_provider_kind(venue), venue.target_language);
}

}  // namespace

ProviderKind venue_provider_kind(const VenueSettings& venue) {
    if (venue.provider == "qwen") return ProviderKind::QwenLiveTranslate;
    if (venue.provider == "gemini") return ProviderKind::GeminiLiveTranslate;
    if (venue.provider == "openai") return ProviderKind::OpenAiTranslate;
    return ProviderKind::DoubaoAst;
}

std::vector<std::string> venue_language_options(const VenueSettings& venue) {
    if (detects_source(venue.provider)) return {"auto"};
    return {"zh", "en"};
}

std::vector<std::pair<std::string, std::string>> venue_source_choices(const VenueSettings& venue, bool english) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (std::string& code : venue_language_options(venue)) {
        // Built before code is moved from below; afterwards code can no longer be relied on to
        // hold its text.
        std::string label = code == "auto" && venue.provider == "qwen"
                                ? std::string(english ? "Auto detect · 60 input languages" : "自动识别 · 60 种输入语言")
                                : venue_language_label(code, english);
        choices.emplace_back(std::move(code), std::move(label));
    }
    return choices;
}

std::vector<VenueOutputSettings> venue_outputs(const VenueSettings& venue) {
    std::vector<VenueOutputSettings> outputs{{venue.output, venue.target_language}};
    if (venue.multi_output) {
        // With two further outputs stored, the result has three entries while multi_output is on
        // and one while it is off; the stored ones are kept either way.
        outputs.insert(outputs.end(), venue.additional_outputs.begin(), venue.additional_outputs.end());
    }
    return outputs;
}

std::vector<std::string_view> venue_target_candidates(const VenueSettings& venue) {
    const ProviderKind kind = venue_provider_kind(venue);
    const auto list = provider_target_languages(kind);
    if (detects_source(venue.provider)) return {list.begin(), list.end()};
    std::vector<std::string_view> candidates;
    for (const std::string_view code : list) {
        // Whether the voice is fixed counts too, so a change of voice can change the list for the
        // same source.
        if (provider_supports_language_pair(ProviderKind::DoubaoAst, is_fixed_doubao_voice(venue.doubao_voice),
                                            venue.source_language, code)) {
            candidates.push_back(code);
        }
    }
    return candidates;
}

Result<VenueOutputLanguages, EngineError> normalize_venue_settings(const VenueSettings& venue) {
    if (!known_venue_provider(venue.provider)) {
        return fail(EngineError::provider("unknown venue translation service"));
    }
    const std::string_view target = normalised_target(venue);
    // The normalised form is looked up, since the candidates come from the service's own list.
    if (!is_candidate(venue_target_candidates(venue), target)) {
        return fail(EngineError::provider("the selected venue language/voice combination cannot produce speech"));
    }
    VenueOutputLanguages languages;
    languages.target = std::string(target);
    if (venue.provider == "doubao") languages.source = venue.source_language;
    languages.kind = venue_provider_kind(venue);
    return languages;
}

Result<VenueOutputLanguages, EngineError> venue_languages_for_target(const VenueSettings& venue,
                                                                     std::string_view target) {
    // Only the target differs: service, source and voice are shared by all outputs of a venue, and
    // the caller's main target stays as it was.
    VenueSettings copy = venue;
    copy.target_language = std::string(target);
    return normalize_venue_settings(copy);
}

void default_venue_target(VenueSettings& venue) {
    // Comes first because Doubao's candidates depend on the source: an "auto" left over from
    // another service becomes "zh" before the list is built.
    if (!detects_source(venue.provider) && venue.source_language != "zh" && venue.source_language != "en") {
        venue.source_language = "zh";
    }
    const std::vector<std::string_view> candidates = venue_target_candidates(venue);
    // The last fallback takes candidates.front(), which an empty list does not have.
    if (candidates.empty()) panic("model has a valid venue target");
    const std::string_view target = normalised_target(venue);
    if (is_candidate(candidates, target)) {
        venue.target_language = std::string(target);
    } else if (is_candidate(candidates, "en")) {
        venue.target_language = "en";
    } else {
        venue.target_language = std::string(candidates.front());
    }
    // Runs with multi_output off as well, so outputs switched on later already have a target from
    // the list. The stored text is compared without normalising.
    for (VenueOutputSettings& output : venue.additional_outputs) {
        if (!is_candidate(candidates, output.target_language)) output.target_language = venue.target_language;
    }
}

Settings settings_with_venue(const VenueSettings& venue, const Settings& settings) {
    Settings copy = settings;
    copy.qwen_voice = venue.qwen_voice;
    copy.qwen_realtime_clone = venue.qwen_realtime_clone;
    copy.selected_qwen_clone = venue.selected_qwen_clone;
    copy.doubao_voice = venue.doubao_voice;
    copy.selected_doubao_clone = venue.selected_doubao_clone;
    return copy;
}

Result<VoiceSelection, std::string> resolve_venue_voice(const VenueSettings& venue, const Settings& settings,
                                                        const ProviderKeys& keys) {
    return resolve_qwen_voice(venue_provider_kind(venue), settings_with_venue(venue, settings), keys);
}

std::string venue_language_label(std::string_view code, bool english) {
    if (code == "auto") return english ? "Auto detect" : "自动识别";
    if (const Language* language = find_language(code)) return std::string(language->native_name);
    return std::string(code);
}

std::optional<std::string> resolve_venue_device(std::string_view selector, const std::vector<std::string>& device_ids,
                                                const std::optional<std::string>& default_id) {
    std::optional<std::string_view> wanted;
    if (selector == "default") {
        if (default_id) wanted = *default_id;
    } else if (selector.starts_with("uid:")) {
        // "uid:abc" looks for "abc"; the prefix is four characters.
        wanted = selector.substr(4);
    }
    if (!wanted) return std::nullopt;
    const auto found = std::find(device_ids.begin(), device_ids.end(), *wanted);
    // An absent device gives nothing; there is no fallback to the default.
    if (found == device_ids.end()) return std::nullopt;
    return *found;
}

}  // namespace orvane
