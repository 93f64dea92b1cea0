// The rules that keep the stored venue set-up usable: which languages each service accepts for
// a venue, the check and the repair of a stored choice, the ordered outputs, the voices a venue
// session uses and how a venue language is shown. Pure functions over a record the caller owns
// or has copied out of the shared settings; they take no lock. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/voices/qwen_voice.hpp"
#include "orvane/api/engine_error.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "settings/settings.hpp"
#include "settings/venue_records.hpp"

namespace orvane {

// The checked languages of one venue output.
struct VenueOutputLanguages {
    std::string target;                 // in the form the service expects ("zh-Hans" for Gemini)
    std::optional<std::string> source;  // "doubao" only; the other services detect the language
    bool mixed_zh_en = false;           // never set here; the engine's
    ProviderKind kind = ProviderKind::DoubaoAst;

    friend bool operator==(const VenueOutputLanguages&, const VenueOutputLanguages&) = default;
};

// "qwen", "gemini", "openai" name their services; any other text, "doubao" included, Doubao.
ProviderKind venue_provider_kind(const VenueSettings& venue);

// The source choices: "auto" alone for the services that detect the language, else zh, en.
std::vector<std::string> venue_language_options(const VenueSettings& venue);

// One (code, label) per source choice. "auto" under "qwen" reads "自动识别 · 60 种输入语言" /
// "Auto detect · 60 input languages"; every other code its venue_language_label.
std::vector<std::pair<std::string, std::string>> venue_source_choices(const VenueSettings& venue, bool english);

// The main output, then, only while multi_output is on, a copy of each further output. Never
// empty; nothing is checked.
std::vector<VenueOutputSettings> venue_outputs(const VenueSettings& venue);

// The target codes this venue can speak, in list order: the service's whole list for "gemini",
// "openai" and "qwen"; for any other service those Doubao accepts from source_language.
std::vector<std::string_view> venue_target_candidates(const VenueSettings& venue);

// Checks the main output: "unknown venue translation service" for a service outside the four
// names (case-sensitive), "the selected venue language/voice combination cannot produce speech"
// for a target that is not a candidate.
Result<VenueOutputLanguages, EngineError> normalize_venue_settings(const VenueSettings& venue);

// The same check for another output's target.
Result<VenueOutputLanguages, EngineError> venue_languages_for_target(const VenueSettings& venue,
                                                                     std::string_view target);

// Repairs in place: a Doubao-like venue's source becomes "zh" unless it is "zh" or "en"; the
// main target becomes its normalised form if a candidate, else "en" if a candidate, else the
// first candidate; a further output whose stored target is not a candidate takes the new main
// target. Outputs' devices and multi_output are left as they are.
void default_venue_target(VenueSettings& venue);

// A copy of `settings` carrying the venue's five voice keys.
Settings settings_with_venue(const VenueSettings& venue, const Settings& settings);

// The voice a venue session uses: resolve_qwen_voice on settings_with_venue, its result and
// errors unchanged.
Result<VoiceSelection, std::string> resolve_venue_voice(const VenueSettings& venue, const Settings& settings,
                                                        const ProviderKeys& keys);

// "自动识别" / "Auto detect" for "auto"; a known code's native name whatever `english` says;
// any other code itself.
std::string venue_language_label(std::string_view code, bool english);

// The device a selector stands for, if it is in `device_ids`: "default" is `default_id`,
// "uid:<id>" is <id>, any other text none.
std::optional<std::string> resolve_venue_device(std::string_view selector, const std::vector<std::string>& device_ids,
                                                const std::optional<std::string>& default_id);

}  // namespace orvane
