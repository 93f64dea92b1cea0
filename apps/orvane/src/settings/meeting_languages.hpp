// The rules that turn the stored meeting-language choice (`direction`, `qwen_meeting_languages`)
// into languages the selected service can use, and the stored form a repair writes back. Pure
// functions over a record the caller owns or holds locked; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"
#include "settings/settings.hpp"

namespace orvane {

// "qwen" (exactly) picks the four independent codes; any other provider text the one pair of
// `direction`, limited to what Doubao offers.
enum class MeetingRuleSet { Qwen, Doubao };

MeetingRuleSet meeting_rule_set(const Settings& settings);

// `doubao_voice` is exactly one of the two fixed Doubao voices. Handed to the pair check and
// to the pickers' row builder.
bool meeting_voice_flag(const Settings& settings);

// Qwen's lists, in picker order: 60 input codes, and the first 29 of them as output codes.
std::span<const std::string_view> qwen_meeting_source_codes();
std::span<const std::string_view> qwen_meeting_target_codes();

// The stored `direction`, or Chinese to English when it does not parse.
LanguagePair stored_meeting_pair(const Settings& settings);

// The four codes the Qwen rules use now: the stored table, or the one derived from `direction`;
// a code missing from its Qwen list becomes "zh", "en", "en", "zh" by field. Codes are not
// compared with each other.
QwenMeetingLanguages resolve_qwen_meeting_languages(const Settings& settings);

// A pair usable under the one-pair rules of `service` (Doubao is the only service these rules
// run with). A supported pair stays; otherwise a source outside the service's list becomes
// "zh" and the target becomes the first of the current target, "en", "zh" and the list's
// entries that works both ways with it. For Doubao the result is always ZhToEn or EnToZh.
LanguagePair resolve_meeting_pair(ProviderKind service, bool voice_flag, const LanguagePair& pair);

// The configuration the next meeting start uses, from the stored choice alone: the two Qwen
// pairs under the Qwen rules, the repaired one pair otherwise.
LanguagePair effective_meeting_languages(const Settings& settings);

// What a synchronisation stores for `effective`: under the one-pair rules `direction` becomes
// the effective pair's text form; under the Qwen rules a stored table is repaired and an absent
// one stays absent (and `direction` is kept).
struct StoredMeetingLanguages {
    std::string direction;
    std::optional<QwenMeetingLanguages> qwen;

    friend bool operator==(const StoredMeetingLanguages&, const StoredMeetingLanguages&) = default;
};
StoredMeetingLanguages repaired_meeting_languages(const Settings& settings, const LanguagePair& effective);

// True when `stored` equals what `settings` holds now.
bool stores_same_meeting_languages(const Settings& settings, const StoredMeetingLanguages& stored);

// One synchronisation's decision: the configuration the next meeting start uses and, when the
// stored choice needs repair, the edited copy to save. `running`, when given, is the pair of the
// session in progress, used instead of the stored choice. The record is copied only when
// something changes, so the 100 ms tick costs a resolution and a comparison.
struct MeetingLanguagePlan {
    LanguagePair effective;
    std::optional<Settings> repaired;
};
MeetingLanguagePlan plan_meeting_language_sync(const Settings& settings, const std::optional<LanguagePair>& running);

// The key of the last push of the pickers: rule set, voice flag, `direction`, the Qwen table
// and the interface language. Only its equality matters.
std::string meeting_language_cache_key(const Settings& settings, bool english);

}  // namespace orvane
