/*
 * Works out which languages a meeting uses from the stored settings, and what to write back when
 * the stored choice does not fit the service. The provider text picks one of two paths: the Qwen
 * rules check four codes one by one, the others fit a single pair to what Doubao supports in both
 * directions. plan_meeting_language_sync joins the steps: it takes the running or the resolved
 * pair, derives the stored form and copies the settings only if that form differs. Nothing is kept
 * between calls.
 */
#include "settings/meeting_languages.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "orvane/api/languages.hpp"
#include "orvane/core/panic.hpp"
#include "voices/voice_choices.hpp"

namespace orvane {
namespace {

bool contains(std::span<const std::string_view> list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

std::string_view checked_code(std::string_view code, std::span<const std::string_view> list,
                              std::string_view fallback) {
    // The result is a view of either `code` or `fallback` and owns nothing, so the text behind
    // both must outlive it.
    return contains(list, code) ? code : fallback;
}

// Both codes are known table codes whenever the service's check accepted them.
LanguagePair pair_of(std::string_view source, std::string_view target) {
    auto pair = resolve_language_pair(source, target);
    if (!pair) panic("model has a valid speech pair");
    return *pair;
}

// A text's length before it, so no value can imitate another's boundary.
void append_field(std::string& key, std::string_view value) {
    // "zh-en" is added as "5:zh-en:", and an empty value as "0::".
    fmt::format_to(std::back_inserter(key), "{}:{}:", value.size(), value);
}

}  // namespace

MeetingRuleSet meeting_rule_set(const Settings& settings) {
    return settings.provider == "qwen" ? MeetingRuleSet::Qwen : MeetingRuleSet::Doubao;
}

bool meeting_voice_flag(const Settings& settings) {
    return is_fixed_doubao_voice(settings.doubao_voice);
}

std::span<const std::string_view> qwen_meeting_source_codes() {
    return provider_source_languages(ProviderKind::QwenLiveTranslate);
}

std::span<const std::string_view> qwen_meeting_target_codes() {
    return provider_target_languages(ProviderKind::QwenLiveTranslate);
}

LanguagePair stored_meeting_pair(const Settings& settings) {
    return parse_language_pair(settings.direction).value_or(LanguagePair::zh_to_en());
}

QwenMeetingLanguages resolve_qwen_meeting_languages(const Settings& settings) {
    // A local copy: the checks below return views into it, and each view becomes a string of its
    // own before the copy goes away.
    const QwenMeetingLanguages stored = settings.qwen_meeting_languages
                                            ? *settings.qwen_meeting_languages
                                            : QwenMeetingLanguages::from_pair(stored_meeting_pair(settings));
    const auto sources = qwen_meeting_source_codes();
    const auto targets = qwen_meeting_target_codes();
    return QwenMeetingLanguages{
        .speak_input = std::string(checked_code(stored.speak_input, sources, "zh")),
        .speak_output = std::string(checked_code(stored.speak_output, targets, "en")),
        .listen_input = std::string(checked_code(stored.listen_input, sources, "en")),
        .listen_output = std::string(checked_code(stored.listen_output, targets, "zh")),
    };
}

LanguagePair resolve_meeting_pair(ProviderKind service, bool voice_flag, const LanguagePair& pair) {
    // The support check, the list lookup and pair_of all get these normalized codes, so the pair
    // returned is the one that was checked.
    std::string_view source = normalize_language_code(service, pair.speak_source());
    const std::string_view target = normalize_language_code(service, pair.speak_target());
    if (provider_supports_both_directions(service, voice_flag, source, target)) return pair_of(source, target);

    const auto list = provider_source_languages(service);
    const std::string_view zh = normalize_language_code(service, "zh");
    if (!contains(list, source)) source = zh;
    // The source is settled by now and only the target varies. For a service that offers just zh
    // and en, a pair of en to fr tries fr, en and zh in turn and ends as en to zh.
    for (const std::string_view candidate : std::array{target, std::string_view("en"), zh}) {
        if (provider_supports_both_directions(service, voice_flag, source, candidate)) return pair_of(source, candidate);
    }
    for (const std::string_view candidate : list) {
        if (provider_supports_both_directions(service, voice_flag, source, candidate)) return pair_of(source, candidate);
    }
    // Reached only when no entry of the service's list works with the source, which leaves no pair
    // to return.
    panic("model has a valid speech pair");
}

LanguagePair effective_meeting_languages(const Settings& settings) {
    if (meeting_rule_set(settings) == MeetingRuleSet::Qwen) {
        const QwenMeetingLanguages codes = resolve_qwen_meeting_languages(settings);
        auto pairs = resolve_language_pairs(codes.speak_input, codes.speak_output, codes.listen_input,
                                            codes.listen_output);
        if (!pairs) panic("resolved Qwen language codes");
        return *pairs;
    }
    return resolve_meeting_pair(ProviderKind::DoubaoAst, meeting_voice_flag(settings), stored_meeting_pair(settings));
}

StoredMeetingLanguages repaired_meeting_languages(const Settings& settings, const LanguagePair& effective) {
    if (meeting_rule_set(settings) == MeetingRuleSet::Qwen) {
        StoredMeetingLanguages stored{settings.direction, std::nullopt};
        // An absent table stays absent so that the Qwen codes go on following `direction`; filling
        // it in would freeze the values derived today.
        if (settings.qwen_meeting_languages) stored.qwen = resolve_qwen_meeting_languages(settings);
        return stored;
    }
    // The Qwen table passes through unchecked and unchanged, so the user's four codes are still
    // there when the provider becomes "qwen" again.
    return StoredMeetingLanguages{language_pair_description(effective), settings.qwen_meeting_languages};
}

bool stores_same_meeting_languages(const Settings& settings, const StoredMeetingLanguages& stored) {
    return settings.direction == stored.direction && settings.qwen_meeting_languages == stored.qwen;
}

MeetingLanguagePlan plan_meeting_language_sync(const Settings& settings, const std::optional<LanguagePair>& running) {
    // A running session wins over the stored choice. Under the one-pair rules its pair is also
    // what gets written to `direction`; under the Qwen rules it affects `effective` alone.
    MeetingLanguagePlan plan{running ? *running : effective_meeting_languages(settings), std::nullopt};
    StoredMeetingLanguages stored = repaired_meeting_languages(settings, plan.effective);
    if (!stores_same_meeting_languages(settings, stored)) {
        plan.repaired = settings.clone();
        plan.repaired->direction = std::move(stored.direction);
        plan.repaired->qwen_meeting_languages = std::move(stored.qwen);
    }
    return plan;
}

// With the one-pair rules, the voice flag off, `direction` "zh-en", no Qwen table and the English
// interface, the key is "doubao:0:5:zh-en:none:en".
std::string meeting_language_cache_key(const Settings& settings, bool english) {
    std::string key;
    key.reserve(64);
    key += meeting_rule_set(settings) == MeetingRuleSet::Qwen ? "qwen:" : "doubao:";
    key += meeting_voice_flag(settings) ? "1:" : "0:";
    append_field(key, settings.direction);
    if (const auto& qwen = settings.qwen_meeting_languages) {
        // The marker keeps a stored table apart from an absent one, even when its codes equal
        // those derived from `direction`.
        key += "some:";
        for (const std::string* code : {&qwen->speak_input, &qwen->speak_output, &qwen->listen_input, &qwen->listen_output}) {
            append_field(key, *code);
        }
    } else {
        key += "none:";
    }
    key += english ? "en" : "zh";
    return key;
}

}  // namespace orvane
