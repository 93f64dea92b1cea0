// The pure settings rules: meeting languages, venue rules, voice choices, the voice manager's
// Doubao rows and the session voice.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/voices/qwen_voice.hpp"
#include "bindings/venue/venue_output_callbacks.hpp"
#include "settings/meeting_languages.hpp"
#include "settings/speak_monitor_settings.hpp"
#include "settings/venue_settings.hpp"
#include "settings/voice_settings.hpp"
#include "settings_test_support.hpp"
#include "voices/voice_choices.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;

// Puts the four fields in a fixed order, speak input, speak output, listen input, listen output,
// so the expected lists below must be read that way: {"ja", "ko", "ko", "ja"} means speaking goes
// from Japanese to Korean and listening goes back from Korean to Japanese.
std::vector<std::string> codes_of(const QwenMeetingLanguages& m) {
    return {m.speak_input, m.speak_output, m.listen_input, m.listen_output};
}

// The id is what a selection is matched against, and region plus workspace form the scope that the
// session voice compares with the current settings and keys. Rows that only list clones can leave
// the scope at its defaults.
QwenClonedVoice qwen_clone(std::string id, QwenRegion region = QwenRegion::Beijing, std::string workspace = "") {
    return QwenClonedVoice{.voice_id = std::move(id),
                           .target_model = "qwen3.8-livetranslate-flash-realtime",
                           .scope = {region, std::move(workspace)},
                           .created_at = std::nullopt};
}

// Each row is resolved on its own from a fresh Settings. A row without a table gets its codes from
// the direction, with the listening pair being the speaking pair reversed; a row with a table
// ignores the direction.
TEST(MeetingLanguageRules, QwenCodesComeFromTheTableOrTheStoredDirection) {
    struct Case {
        const char* name;
        std::string direction;
        std::optional<QwenMeetingLanguages> table;
        std::vector<std::string> expected;
    };
    // Table fields are repaired one at a time, each to its own default of zh, en, en, zh. {"zh",
    // "yue", "en", "zh"} therefore changes only in its second field, while four times "xx" yields
    // the whole default list. Equal codes such as "de" and "de" stay, because no field is checked
    // against another, and "ZH" counts as unknown because case matters.
    const Case cases[] = {
        {"zh-en without a table", "zh-en", std::nullopt, {"zh", "en", "en", "zh"}},
        {"en-zh without a table", "en-zh", std::nullopt, {"en", "zh", "zh", "en"}},
        {"other pair without a table", "ja->ko", std::nullopt, {"ja", "ko", "ko", "ja"}},
        {"unparsable direction", "klingon", std::nullopt, {"zh", "en", "en", "zh"}},
        {"table wins over direction", "en-zh", QwenMeetingLanguages{"ja", "de", "fr", "zh"}, {"ja", "de", "fr", "zh"}},
        // "yue" is a Qwen input language but no output language.
        {"source-only code as output", "zh-en", QwenMeetingLanguages{"zh", "yue", "en", "zh"}, {"zh", "en", "en", "zh"}},
        {"unknown codes by field", "zh-en", QwenMeetingLanguages{"xx", "xx", "xx", "xx"}, {"zh", "en", "en", "zh"}},
        {"codes are not compared", "zh-en", QwenMeetingLanguages{"de", "de", "uk", "fa"}, {"de", "de", "uk", "fa"}},
        {"case-sensitive", "zh-en", QwenMeetingLanguages{"ZH", "EN", "en", "zh"}, {"zh", "en", "en", "zh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.provider = "qwen";
        settings.direction = c.direction;
        settings.qwen_meeting_languages = c.table;
        EXPECT_EQ(codes_of(resolve_qwen_meeting_languages(settings)), c.expected);
    }
}

TEST(MeetingLanguageRules, QwenListsAreSixtyInputAndTwentyNineOutputCodes) {
    // These must be ASSERTs: the indexing below would read past the end of a shorter list.
    ASSERT_EQ(qwen_meeting_source_codes().size(), 60u);
    ASSERT_EQ(qwen_meeting_target_codes().size(), 29u);
    // Index 28 is the last of 29 and index 59 the last of 60, so these two lines pin the order at
    // the end of each list, which the sizes alone would not notice.
    EXPECT_EQ(qwen_meeting_target_codes()[28], "fa");
    EXPECT_EQ(qwen_meeting_source_codes()[59], "uk");
}

TEST(MeetingLanguageRules, DoubaoRulesKeepOnlyChineseAndEnglish) {
    struct Case {
        std::string direction;
        std::string repaired;
    };
    // The source of the first half decides the result. "en->ja" keeps English as the source and
    // gets Chinese as its partner, giving "en-zh"; "ja->en" has a source outside the two languages
    // and falls back to "zh-en". In "en->zh|ja->zh" the second half has no say. Text that cannot
    // be parsed, and empty text, also give "zh-en".
    const Case cases[] = {
        {"zh-en", "zh-en"},  {"en-zh", "en-zh"},         {"ja->ko", "zh-en"}, {"en->ja", "en-zh"},
        {"ja->en", "zh-en"}, {"not a pair", "zh-en"},    {"", "zh-en"},       {"en->zh|ja->zh", "en-zh"},
        {"zh->ja", "zh-en"}, {"zh->ja|ja->zh", "zh-en"},
    };
    // "Qwen" belongs in this list: the provider name is compared with its case, so a capitalised
    // spelling gets the two-language rules and not the Qwen ones. Unknown names are treated the
    // same way.
    for (const std::string provider : {"doubao", "gemini", "openai", "Qwen", "unknown"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(provider + " " + c.direction);
            Settings settings;
            settings.provider = provider;
            settings.direction = c.direction;
            const LanguagePair effective = effective_meeting_languages(settings);
            EXPECT_EQ(language_pair_description(effective), c.repaired);
            const StoredMeetingLanguages stored = repaired_meeting_languages(settings, effective);
            EXPECT_EQ(stored.direction, c.repaired);
            // The stored form counts as unchanged just for the rows that already read "zh-en" or
            // "en-zh". For "ja->ko" the repair yields "zh-en", the texts differ, and the
            // comparison must report it.
            EXPECT_EQ(stores_same_meeting_languages(settings, stored), c.direction == c.repaired);
        }
    }
}

TEST(MeetingLanguageRules, QwenRepairKeepsAnAbsentTableAbsentAndTheDirection) {
    Settings settings;
    settings.provider = "qwen";
    settings.direction = "ja->ko";
    const LanguagePair effective = effective_meeting_languages(settings);
    // A stored "ja->ko" names only the speaking half. The listening half is derived by reversing
    // it, which makes a pair of two separate directions, described as "ja->ko|ko->ja".
    EXPECT_EQ(effective.kind(), LanguagePairKind::Separate);
    EXPECT_EQ(language_pair_description(effective), "ja->ko|ko->ja");
    // Holds only if the repair leaves the short text "ja->ko" in place and adds no table. Writing
    // back the longer description, or a table filled with the resolved codes, would make untouched
    // settings look changed.
    EXPECT_TRUE(stores_same_meeting_languages(settings, repaired_meeting_languages(settings, effective)));

    // With a table present the repair works on the table alone: "yue" cannot be spoken, so that
    // field becomes "en", the direction stays "ja->ko", and the settings now differ from their
    // stored form.
    settings.qwen_meeting_languages = QwenMeetingLanguages{"zh", "yue", "en", "zh"};
    const StoredMeetingLanguages stored = repaired_meeting_languages(settings, effective_meeting_languages(settings));
    EXPECT_EQ(stored.direction, "ja->ko");
    ASSERT_TRUE(stored.qwen);
    EXPECT_EQ(stored.qwen->speak_output, "en");
    EXPECT_FALSE(stores_same_meeting_languages(settings, stored));
}

TEST(MeetingLanguageRules, VoiceFlagIsOnlyTheTwoFixedDoubaoVoices) {
    Settings settings;
    EXPECT_FALSE(meeting_voice_flag(settings));
    settings.doubao_voice = "zh_female_vv_uranus_bigtts";
    EXPECT_TRUE(meeting_voice_flag(settings));
    settings.doubao_voice = "zh_male_jingqiangkanye_emo_mars_bigtts";
    EXPECT_TRUE(meeting_voice_flag(settings));
    // The trailing space is the point of this value: the voice id is compared exactly, without
    // trimming, so a near match leaves the flag off.
    settings.doubao_voice = "zh_female_vv_uranus_bigtts ";
    EXPECT_FALSE(meeting_voice_flag(settings));
}

TEST(MeetingLanguageRules, CacheKeyChangesWithEachOfItsValuesOnly) {
    Settings settings;
    const std::string base = meeting_language_cache_key(settings, false);
    // The key has to come from the values and not from the object, so a clone must give the same
    // text as its source.
    EXPECT_EQ(meeting_language_cache_key(settings.clone(), false), base);
    settings.speaker_volume = 3;  // not part of the key
    EXPECT_EQ(meeting_language_cache_key(settings, false), base);

    // Collects eight keys that must all differ from one another. Each variant starts again from
    // the unchanged settings, so a single value separates it from the base; the one exception is
    // the "fa" key, which builds on the table set just before it.
    std::vector<std::string> keys{base, meeting_language_cache_key(settings, true)};
    Settings changed = settings;
    changed.provider = "qwen";
    keys.push_back(meeting_language_cache_key(changed, false));
    changed = settings;
    changed.doubao_voice = "zh_female_vv_uranus_bigtts";
    keys.push_back(meeting_language_cache_key(changed, false));
    changed = settings;
    changed.direction = "en-zh";
    keys.push_back(meeting_language_cache_key(changed, false));
    changed = settings;
    // A table that is present but left at its initial values must not share a key with an absent
    // table, since the two are different stored states.
    changed.qwen_meeting_languages = QwenMeetingLanguages{};
    keys.push_back(meeting_language_cache_key(changed, false));
    changed.qwen_meeting_languages->listen_output = "fa";
    keys.push_back(meeting_language_cache_key(changed, false));
    // A value holding the separator cannot pass for another split of the same characters.
    changed = settings;
    changed.direction = "zh-en:none";
    keys.push_back(meeting_language_cache_key(changed, false));
    // Compares every pair, 28 in all for eight keys, and not just each key with the base. Two
    // different changes that happened to produce the same text would otherwise go unnoticed.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " vs " << j;
    }
}

TEST(VenueRules, CheckAndRepairFollowTheServiceLists) {
    struct Case {
        const char* name;
        std::string provider;
        std::string source;
        std::string target;
        std::string doubao_voice;
        std::string check;  // "ok:<target>" or the error text
        std::string repaired_source;
        std::string repaired_target;
    };
    const std::string no_speech = "the selected venue language/voice combination cannot produce speech";
    // Short codes are turned into the service's own, "zh" to "zh-Hans" and "pt" to "pt-BR" for
    // Gemini. A target without speech is replaced by "en" for Qwen and OpenAI. Doubao keeps a
    // usable source and picks the other language as target, so "en" to "en" becomes "en" to "zh",
    // while "ja" to "zh" starts over as "zh" to "en". Unknown services have their languages
    // repaired as Doubao's are, yet still fail the check by name.
    const Case cases[] = {
        {"gemini zh", "gemini", "auto", "zh", "", "ok:zh-Hans", "auto", "zh-Hans"},
        {"gemini pt", "gemini", "auto", "pt", "", "ok:pt-BR", "auto", "pt-BR"},
        {"qwen yue has no speech", "qwen", "auto", "yue", "", no_speech, "auto", "en"},
        {"qwen fa", "qwen", "auto", "fa", "", "ok:fa", "auto", "fa"},
        {"openai th", "openai", "auto", "th", "", no_speech, "auto", "en"},
        {"doubao zh to en", "doubao", "zh", "en", "", "ok:en", "zh", "en"},
        {"doubao ja to zh", "doubao", "ja", "zh", "", no_speech, "zh", "en"},
        {"doubao en to en", "doubao", "en", "en", "", no_speech, "en", "zh"},
        {"doubao ja, special voice", "doubao", "ja", "en", "zh_female_vv_uranus_bigtts", no_speech, "zh", "en"},
        {"capitalised Qwen", "Qwen", "zh", "en", "", "unknown venue translation service", "zh", "en"},
        {"unknown service", "deepl", "ja", "de", "", "unknown venue translation service", "zh", "en"},
        {"empty service", "", "en", "zh", "", "unknown venue translation service", "en", "zh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueSettings venue;
        venue.provider = c.provider;
        venue.source_language = c.source;
        venue.target_language = c.target;
        venue.doubao_voice = c.doubao_voice;
        // The check has to run before the repair further down, which rewrites the venue in place;
        // in the other order every row would be checked with languages that are already repaired.
        const auto checked = normalize_venue_settings(venue);
        // Folds both outcomes into one string, so a single column of the table can hold either the
        // resolved target or the error text.
        EXPECT_EQ(checked ? "ok:" + checked->target : checked.error().display(), c.check);
        if (checked) {
            EXPECT_EQ(checked->kind, venue_provider_kind(venue));
            // Only Doubao is given a source language. For the other services the stored "auto" is
            // dropped and the field stays empty.
            EXPECT_EQ(checked->source, c.provider == "doubao" ? std::optional<std::string>(c.source) : std::nullopt);
            EXPECT_FALSE(checked->mixed_zh_en);
        }
        default_venue_target(venue);
        EXPECT_EQ(venue.source_language, c.repaired_source);
        EXPECT_EQ(venue.target_language, c.repaired_target);
        // A repair must leave languages that pass the check, so "qwen yue", now with target "en",
        // succeeds here. Rows with an unknown service are excused because the table expects the
        // repair to settle their languages only.
        EXPECT_TRUE(normalize_venue_settings(venue) || c.check == "unknown venue translation service");
    }
}

TEST(VenueRules, ProviderKindAndSourceOptions) {
    VenueSettings venue;
    // Any name that is not one of the four exact spellings maps to the Doubao kind, including
    // "Qwen" and the empty string. The kind alone therefore cannot tell an unknown service from
    // Doubao; normalize_venue_settings reports that case as an error.
    const std::pair<std::string, ProviderKind> kinds[] = {
        {"qwen", ProviderKind::QwenLiveTranslate},   {"gemini", ProviderKind::GeminiLiveTranslate},
        {"openai", ProviderKind::OpenAiTranslate},   {"doubao", ProviderKind::DoubaoAst},
        {"Qwen", ProviderKind::DoubaoAst},           {"", ProviderKind::DoubaoAst},
    };
    for (const auto& [name, kind] : kinds) {
        venue.provider = name;
        EXPECT_EQ(venue_provider_kind(venue), kind) << name;
    }
    venue.provider = "gemini";
    EXPECT_THAT(venue_language_options(venue), ElementsAre("auto"));
    EXPECT_THAT(venue_source_choices(venue, true), ElementsAre(std::pair<std::string, std::string>{"auto", "Auto detect"}));
    venue.provider = "qwen";
    // The 60 in both label texts equals the length of the Qwen input list pinned in the meeting
    // language tests, and the two have to stay in step.
    EXPECT_THAT(venue_source_choices(venue, false),
                ElementsAre(std::pair<std::string, std::string>{"auto", "自动识别 · 60 种输入语言"}));
    EXPECT_THAT(venue_source_choices(venue, true),
                ElementsAre(std::pair<std::string, std::string>{"auto", "Auto detect · 60 input languages"}));
    venue.provider = "doubao";
    EXPECT_THAT(venue_language_options(venue), ElementsAre("zh", "en"));
    EXPECT_EQ(venue_source_choices(venue, true)[1].second, "English");
}

TEST(VenueRules, FurtherOutputsAreComparedAsStoredAndKeptWhenMultiOutputIsOff) {
    VenueSettings venue;
    venue.provider = "gemini";
    venue.target_language = "zh";
    venue.additional_outputs = {{"uid:a", "zh"}, {"uid:b", "ja"}, {"", "th"}};
    // Multi-output is off by default, so the three stored extras are left out and only the main
    // output appears. Its target is still the raw "zh", because listing the outputs repairs
    // nothing.
    EXPECT_THAT(venue_outputs(venue), ElementsAre(VenueOutputSettings{"default", "zh"}));
    default_venue_target(venue);
    EXPECT_EQ(venue.target_language, "zh-Hans");
    // The repair covers the extra outputs even while multi-output is off, so switching it on later
    // finds usable codes. "zh" becomes "zh-Hans" as for the main target, the other two codes stay,
    // and the first field is never touched, even when empty.
    EXPECT_THAT(venue.additional_outputs, ElementsAre(VenueOutputSettings{"uid:a", "zh-Hans"},
                                                      VenueOutputSettings{"uid:b", "ja"},
                                                      VenueOutputSettings{"", "th"}));
    EXPECT_FALSE(venue.multi_output);

    venue.multi_output = true;
    // One main output plus the three stored ones; the entry with the empty first field is counted
    // too.
    EXPECT_EQ(venue_outputs(venue).size(), 4u);
    venue.additional_outputs.clear();
    EXPECT_THAT(venue_outputs(venue), ElementsAre(VenueOutputSettings{"default", "zh-Hans"}));

    // Asks what another target would resolve to without storing it: "pt" comes back as "pt-BR",
    // while the venue keeps "zh-Hans" as the last line here checks.
    const auto other = venue_languages_for_target(venue, "pt");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->target, "pt-BR");
    EXPECT_EQ(venue.target_language, "zh-Hans");
}

TEST(VenueRules, LanguageLabelsAndDevices) {
    // Only "auto" is translated with the interface. Languages keep one label in both, "English" or
    // "简体中文", and an unknown code is returned as it stands, so a label is never empty for it.
    EXPECT_EQ(venue_language_label("auto", false), "自动识别");
    EXPECT_EQ(venue_language_label("auto", true), "Auto detect");
    EXPECT_EQ(venue_language_label("en", false), "English");
    EXPECT_EQ(venue_language_label("zh-Hans", true), "简体中文");
    EXPECT_EQ(venue_language_label("xx-YY", true), "xx-YY");
    EXPECT_EQ(venue_language_label("xx-YY", false), "xx-YY");

    const std::vector<std::string> ids{"sink.a", "sink.b"};
    // The third argument is the system's current default and is used only for the "default"
    // selection. It still has to be in the id list, so a default that has disappeared,
    // "sink.gone", resolves to nothing.
    EXPECT_EQ(resolve_venue_device("default", ids, std::string("sink.b")), "sink.b");
    EXPECT_EQ(resolve_venue_device("default", ids, std::nullopt), std::nullopt);
    EXPECT_EQ(resolve_venue_device("default", ids, std::string("sink.gone")), std::nullopt);
    // A fixed choice is written "uid:" followed by the id, and the rest must be in the list. A
    // bare "sink.a" is refused although that device exists, and so is the empty string; neither
    // falls back to the default device.
    EXPECT_EQ(resolve_venue_device("uid:sink.a", ids, std::nullopt), "sink.a");
    EXPECT_EQ(resolve_venue_device("uid:sink.c", ids, std::nullopt), std::nullopt);
    EXPECT_EQ(resolve_venue_device("sink.a", ids, std::nullopt), std::nullopt);
    EXPECT_EQ(resolve_venue_device("", ids, std::nullopt), std::nullopt);
}

TEST(VenueRules, VenueVoiceUsesTheVenueVoiceKeys) {
    Settings settings;
    settings.qwen_realtime_clone = false;
    settings.qwen_voice = "Harvey";
    settings.doubao_voice = "zh_female_vv_uranus_bigtts";
    VenueSettings venue;
    venue.provider = "qwen";
    venue.qwen_voice = "Ethan";
    venue.qwen_realtime_clone = false;
    venue.doubao_voice = "";

    const Settings merged = settings_with_venue(venue, settings);
    // The venue's voice fields replace the meeting's, even when empty: doubao_voice becomes "" and
    // does not fall back to the meeting voice. Settings the venue has no say in, such as the
    // speaker volume, are carried over.
    EXPECT_EQ(merged.qwen_voice, "Ethan");
    EXPECT_EQ(merged.doubao_voice, "");
    EXPECT_EQ(merged.speaker_volume, settings.speaker_volume);

    const auto voice = resolve_venue_voice(venue, settings, ProviderKeys{});
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->qwen_voice, "Ethan");

    // Realtime cloning and a saved clone exclude each other. The clone "gone" does not exist
    // either, but the error names the combination, so that check comes before the lookup.
    venue.qwen_realtime_clone = true;
    venue.selected_qwen_clone = "gone";
    const auto combined = resolve_venue_voice(venue, settings, ProviderKeys{});
    ASSERT_FALSE(combined);
    EXPECT_EQ(combined.error(), "qwen voice modes cannot be combined");
}

TEST(VenueRules, OutputCallbacksHandTheirEditToTheVenueHandler) {
    std::vector<VenueEdit> edits;
    const VenueEditHandler record = [&](const VenueEdit& edit) { edits.push_back(edit); };
    // Each function takes the handler and returns the callback, which the second pair of
    // parentheses then calls. The switch puts 1 or 0 in the second number of the edit, and adding
    // an output puts 1 in the first.
    on_set_venue_multi_output(record)(true);
    on_set_venue_multi_output(record)(false);
    on_add_venue_output(record)();
    EXPECT_THAT(edits, ElementsAre(VenueEdit{0, 1, 0, 0}, VenueEdit{0, 0, 0, 0}, VenueEdit{1, 0, 0, 0}));
}

TEST(SessionVoice, ResolvesEachServiceFromTheStoredChoice) {
    struct Case {
        const char* name;
        ProviderKind service;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The keys
        // are passed along with the settings because the Qwen workspace id is kept there.
        void (*edit)(Settings&, ProviderKeys&);
        std::string expected;  // a summary of the selection, or "error: <text>"
    };
    // Writes a part only for a field that is set. "doubao=;" therefore means a voice that is
    // present but empty, whereas "" means a selection with nothing in it, as Gemini and OpenAI
    // expect.
    auto summary = [](const Result<VoiceSelection, std::string>& r) -> std::string {
        if (!r) return "error: " + r.error();
        std::string s;
        if (r->doubao_voice) s += "doubao=" + *r->doubao_voice + ";";
        if (r->qwen_voice) s += "qwen=" + *r->qwen_voice + ";";
        if (r->qwen_realtime_clone) s += "realtime;";
        if (r->qwen_region) s += *r->qwen_region == QwenRegion::Intl ? "intl;" : "beijing;";
        if (r->qwen_clone) s += "clone=" + r->qwen_clone->voice_id + ";";
        return s;
    };
    const Case cases[] = {
        {"doubao default", ProviderKind::DoubaoAst, [](Settings&, ProviderKeys&) {}, "doubao=;"},
        {"doubao fixed voice", ProviderKind::DoubaoAst,
         [](Settings& s, ProviderKeys&) { s.doubao_voice = "zh_male_jingqiangkanye_emo_mars_bigtts"; },
         "doubao=zh_male_jingqiangkanye_emo_mars_bigtts;"},
        {"doubao clone id falls back", ProviderKind::DoubaoAst,
         [](Settings& s, ProviderKeys&) { s.doubao_voice = "S_myclone1"; }, "doubao=;"},
        {"gemini", ProviderKind::GeminiLiveTranslate, [](Settings&, ProviderKeys&) {}, ""},
        {"openai", ProviderKind::OpenAiTranslate, [](Settings&, ProviderKeys&) {}, ""},
        {"qwen realtime", ProviderKind::QwenLiveTranslate, [](Settings&, ProviderKeys&) {}, "qwen=Tina;realtime;beijing;"},
        {"qwen built-in intl", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys&) {
             // Realtime cloning is on by default, as the "qwen realtime" row shows. Left on, it
             // would add "realtime;" to the summary.
             s.qwen_realtime_clone = false;
             s.qwen_voice = "Cindy";
             s.qwen_region = "intl";
         },
         "qwen=Cindy;intl;"},
        {"qwen region with a space", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys&) {
             s.qwen_realtime_clone = false;
             // The region is not trimmed: with the leading space it no longer equals "intl" and
             // resolves to Beijing.
             s.qwen_region = " intl";
         },
         "qwen=Tina;beijing;"},
        {"qwen modes combined", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys&) { s.selected_qwen_clone = "v1"; }, "error: qwen voice modes cannot be combined"},
        {"qwen clone missing", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys&) {
             // Without this the default realtime mode would trigger the combination error of the
             // row above, and the lookup of the missing clone would never be reached.
             s.qwen_realtime_clone = false;
             s.selected_qwen_clone = "v1";
         },
         "error: saved qwen clone is missing; choose a voice in audio settings"},
        {"qwen clone", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys& k) {
             s.qwen_realtime_clone = false;
             s.selected_qwen_clone = "v2";
             // The selection "v2" is matched against the voice id and not the saved name "two".
             // That clone belongs to workspace "ws-1", so the keys must carry the same id for it
             // to be accepted. The built-in name "Tina" still appears in the result next to the
             // clone.
             s.qwen_clones = {{"one", qwen_clone("v1")}, {"two", qwen_clone("v2", QwenRegion::Beijing, "ws-1")}};
             k.qwen_workspace_id = "ws-1";
         },
         "qwen=Tina;beijing;clone=v2;"},
        {"qwen clone of another workspace", ProviderKind::QwenLiveTranslate,
         [](Settings& s, ProviderKeys&) {
             s.qwen_realtime_clone = false;
             s.selected_qwen_clone = "v2";
             // The same clone as in the row above, but the keys hold no workspace id, so its scope
             // no longer matches and the choice is refused instead of being replaced by a built-in
             // voice.
             s.qwen_clones = {{"two", qwen_clone("v2", QwenRegion::Beijing, "ws-1")}};
         },
         "error: qwen cloned voice workspace or region does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        ProviderKeys keys;
        c.edit(settings, keys);
        // One function answers for every service in the table, including those for which it
        // returns no voice at all.
        EXPECT_EQ(summary(resolve_qwen_voice(c.service, settings, keys)), c.expected);
    }
}

TEST(VoiceChoices, DefaultSettingsOfferSevenQwenAndThreeDoubaoRows) {
    const VoiceChoices choices = build_voice_choices(Settings{}, false);
    EXPECT_EQ(choices.qwen_labels.size(), 7u);
    // Six built-in names and then "@realtime", a row value that stands for cloning the input
    // voice. Index 6 below is that last row, selected because realtime cloning is on by default.
    EXPECT_THAT(choices.qwen_values, ElementsAre("Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey", "@realtime"));
    EXPECT_EQ(choices.qwen_labels[0], "系统音色 · Tina · 甜美温暖");
    EXPECT_EQ(choices.qwen_labels[6], "实时克隆输入声音");
    EXPECT_EQ(choices.qwen_index, 6);
    EXPECT_TRUE(choices.qwen_realtime);
    // Here the realtime row comes first and its value is the empty string, which is also the
    // default doubao_voice; hence index 0 and the realtime flag.
    EXPECT_THAT(choices.doubao_values,
                ElementsAre("", "zh_female_vv_uranus_bigtts", "zh_male_jingqiangkanye_emo_mars_bigtts"));
    EXPECT_THAT(choices.doubao_labels, ElementsAre("实时克隆输入声音", "系统音色 · VV · 女声", "系统音色 · 京腔侃爷 · 男声"));
    EXPECT_EQ(choices.doubao_index, 0);
    EXPECT_TRUE(choices.doubao_realtime);

    const VoiceChoices english = build_voice_choices(Settings{}, true);
    EXPECT_EQ(english.qwen_labels[5], "System · Harvey · Deep, mild");
    EXPECT_EQ(english.doubao_labels[2], "System · Jingqiangkanye · Male");
}

TEST(VoiceChoices, IndexesFollowTheStoredChoice) {
    struct Case {
        const char* name;
        void (*edit)(Settings&);
        int qwen_index;
        bool qwen_realtime;
        int doubao_index;
        bool doubao_realtime;
    };
    // Indexes 0 to 5 are the built-in voices, 6 is realtime, and 7 and 8 are the saved clones. An
    // unknown or empty name shows row 0. A selected clone outranks the realtime setting, which
    // these rows leave on, and is looked up among the clones only: a deleted id, or one that
    // spells "Tina", gives -1 and no realtime flag. Doubao text that is not one of the two fixed
    // voices shows its realtime row.
    const Case cases[] = {
        {"built-in Harvey", [](Settings& s) { s.qwen_realtime_clone = false; s.qwen_voice = "Harvey"; }, 5, false, 0, true},
        {"unknown name", [](Settings& s) { s.qwen_realtime_clone = false; s.qwen_voice = "Bob"; }, 0, false, 0, true},
        {"empty name", [](Settings& s) { s.qwen_realtime_clone = false; s.qwen_voice = ""; }, 0, false, 0, true},
        {"saved clone B", [](Settings& s) { s.qwen_realtime_clone = false; s.selected_qwen_clone = "vb"; }, 7, false, 0, true},
        {"saved clone A", [](Settings& s) { s.qwen_realtime_clone = false; s.selected_qwen_clone = "va"; }, 8, false, 0, true},
        {"deleted clone with realtime on", [](Settings& s) { s.selected_qwen_clone = "gone"; }, -1, false, 0, true},
        {"clone id that names a preset", [](Settings& s) { s.selected_qwen_clone = "Tina"; }, -1, false, 0, true},
        {"doubao VV", [](Settings& s) { s.doubao_voice = "zh_female_vv_uranus_bigtts"; }, 6, true, 1, false},
        {"doubao Jingqiang", [](Settings& s) { s.doubao_voice = "zh_male_jingqiangkanye_emo_mars_bigtts"; }, 6, true, 2, false},
        {"doubao custom text", [](Settings& s) { s.doubao_voice = "S_speaker1"; }, 6, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.qwen_clones = {{"A", qwen_clone("va")}, {"B", qwen_clone("vb")}};
        c.edit(settings);
        const VoiceChoices choices = build_voice_choices(settings, true);
        EXPECT_THAT(choices.qwen_labels, ::testing::SizeIs(9));
        // The clones are stored as A, B but listed as B, A, which puts "vb" at index 7 and "va" at
        // index 8.
        EXPECT_EQ(choices.qwen_labels[7], "My saved voice · B");
        EXPECT_EQ(choices.qwen_values[8], "va");
        EXPECT_EQ(choices.qwen_index, c.qwen_index);
        EXPECT_EQ(choices.qwen_realtime, c.qwen_realtime);
        EXPECT_EQ(choices.doubao_index, c.doubao_index);
        EXPECT_EQ(choices.doubao_realtime, c.doubao_realtime);
    }
}

// Slot and speaker id are separate on purpose: creation receipts are matched to an entry by slot,
// the user's selection by speaker id.
SavedDoubaoVoice doubao_entry(std::string name, DoubaoVoiceSlot slot, std::string speaker, DoubaoVoiceState state,
                              bool approved = false) {
    return SavedDoubaoVoice{std::move(name),
                            DoubaoClonedVoice{.slot = std::move(slot),
                                              .speaker_id = std::move(speaker),
                                              .state = state,
                                              .model_type = 5,
                                              .created_at_ms = std::nullopt},
                            approved};
}

// The attempt id and the name are fixed fillers. The rows depend on the receipt's target slot and
// its outcome.
CreationReceipt doubao_receipt(DoubaoVoiceSlot slot, CreationOutcome outcome) {
    CreationReceipt receipt;
    receipt.attempt_id = "00000000-0000-4000-8000-000000000000";
    receipt.name = "r";
    receipt.target = CreationTarget{CreationTarget::Doubao{std::move(slot)}};
    receipt.outcome = std::move(outcome);
    return receipt;
}

CreationOutcome doubao_outcome(DoubaoVoiceState state) {
    DoubaoCreationMetadata metadata;
    // Differs from the "S_sp1" of the entries below, so a training receipt can block an entry only
    // through the slot they share.
    metadata.speaker_id = "S_x";
    metadata.state = state;
    return CreationOutcome{CreationOutcome::Doubao{metadata}};
}

TEST(DoubaoCloneRows, ConfirmationUsabilityAndSelection) {
    const DoubaoVoiceSlot postpaid = DoubaoVoiceSlot::postpaid("myvoice01");
    struct Case {
        const char* name;
        SavedDoubaoVoice entry;
        std::vector<CreationReceipt> receipts;
        bool needs_confirmation;
        bool usable;
    };
    // Confirmation is asked for just when a postpaid voice is ready and not yet approved; receipts
    // do not change that. Usable needs a ready or active voice and no open receipt for its slot,
    // where pending, unknown and training count as open but rejected and ready do not. Slots match
    // only if kind and text both agree, so a prepaid "myvoice01" does not block the postpaid one.
    // An unapproved voice can be usable and need confirmation at once.
    const Case cases[] = {
        {"ready postpaid unapproved", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready), {}, true, true},
        {"ready postpaid approved", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready, true), {}, false, true},
        {"active postpaid", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Active), {}, false, true},
        {"ready prepaid", doubao_entry("n", DoubaoVoiceSlot::prepaid("S_sp1"), "S_sp1", DoubaoVoiceState::Ready), {}, false, true},
        {"training", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Training), {}, false, false},
        {"failed", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Failed), {}, false, false},
        {"pending receipt", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(postpaid, CreationOutcome{CreationOutcome::Pending{}})}, true, false},
        {"unknown receipt", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(postpaid, CreationOutcome{CreationOutcome::Unknown{}})}, true, false},
        {"training receipt", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(postpaid, doubao_outcome(DoubaoVoiceState::Training))}, true, false},
        {"rejected receipt", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(postpaid, CreationOutcome{CreationOutcome::Rejected{}})}, true, true},
        {"ready receipt", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(postpaid, doubao_outcome(DoubaoVoiceState::Ready))}, true, true},
        {"pending receipt, same text, other kind", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(DoubaoVoiceSlot::prepaid("myvoice01"), CreationOutcome{CreationOutcome::Pending{}})}, true, true},
        {"pending receipt, other slot", doubao_entry("n", postpaid, "S_sp1", DoubaoVoiceState::Ready),
         {doubao_receipt(DoubaoVoiceSlot::postpaid("myvoice02"), CreationOutcome{CreationOutcome::Pending{}})}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.doubao_clones = {c.entry};
        settings.voice_creations = c.receipts;
        const auto rows = build_doubao_clone_rows(settings);
        // Stops the row before rows[0] is read from an empty result.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].detail, "S_sp1");
        EXPECT_EQ(rows[0].key, "S_sp1");
        EXPECT_EQ(rows[0].name, "n");
        EXPECT_EQ(rows[0].needs_confirmation, c.needs_confirmation);
        EXPECT_EQ(rows[0].usable, c.usable);
        EXPECT_FALSE(rows[0].selected);
    }
}

TEST(DoubaoCloneRows, SelectionComparesBytesAndKeepsEveryEntry) {
    Settings settings;
    EXPECT_TRUE(build_doubao_clone_rows(settings).empty());
    const DoubaoVoiceSlot slot = DoubaoVoiceSlot::postpaid("myvoice01");
    // Entries "a" and "c" share a speaker id, and all four share a slot. Each must keep its own
    // row: nothing is merged, so selecting "S_one" marks two rows.
    settings.doubao_clones = {doubao_entry("a", slot, "S_one", DoubaoVoiceState::Ready),
                              doubao_entry("b", slot, "S_two", DoubaoVoiceState::Ready),
                              doubao_entry("c", slot, "S_one", DoubaoVoiceState::Ready),
                              doubao_entry("d", slot, "", DoubaoVoiceState::Ready)};
    // Changes the shared settings and builds the rows again on each call, so the last selection
    // made stays in force for the checks that follow.
    auto selected = [&](const std::string& selection) {
        settings.selected_doubao_clone = selection;
        std::vector<bool> flags;
        for (const SavedVoiceRow& row : build_doubao_clone_rows(settings)) flags.push_back(row.selected);
        return flags;
    };
    EXPECT_THAT(selected("S_one"), ElementsAre(true, false, true, false));
    EXPECT_THAT(selected("s_one"), ElementsAre(false, false, false, false));
    EXPECT_THAT(selected(" S_one"), ElementsAre(false, false, false, false));
    // An empty selection is compared like any other text and matches the entry whose speaker id is
    // empty; it does not mean that nothing is selected.
    EXPECT_THAT(selected(""), ElementsAre(false, false, false, true));
    const auto rows = build_doubao_clone_rows(settings);
    EXPECT_EQ(rows[3].name, "d");
    EXPECT_FALSE(rows[3].usable);  // an empty speaker id fails the translation check
}

TEST(SpeakMonitorRules, VolumeIsLimitedToZeroToHundred) {
    // Values outside the range move to the nearer end, so -5 gives 0 and 150 gives 100, while both
    // limits and anything between them pass through unchanged.
    EXPECT_EQ(clamp_monitor_volume(-5), 0);
    EXPECT_EQ(clamp_monitor_volume(0), 0);
    EXPECT_EQ(clamp_monitor_volume(42), 42);
    EXPECT_EQ(clamp_monitor_volume(150), 100);
    EXPECT_EQ(clamp_monitor_volume(1 << 30), 100);
}

}  // namespace
}  // namespace orvane
