/*
 * Checks the conversion between settings records and TOML text, apart from how files are loaded
 * and replaced. Writer tests compare the output with golden files or expected fragments and check
 * which values are refused. Reader tests feed short documents through a table, where a row either
 * changes a default record into the expected one or expects an error. Round trips tie the two
 * directions together. The enumeration readers go through a template that hands over one parsed
 * value, and the closing tests cover nested records on their own, including a JSON form and the
 * conversion from language pairs.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "orvane/api/language_pair.hpp"
#include "settings/settings.hpp"
#include "settings/settings_toml.hpp"
#include "settings_fixtures.hpp"
#include "settings_test_support.hpp"

namespace orvane {
namespace {

using test::data_path;
using test::read_file;

Result<Settings, toml_in::ReadError> read_settings_text(const std::string& text) { return settings_from_toml_text(text); }

// The comparison is exact, so key order, spacing and blank lines are part of the format. A change
// to a written default alters this text and needs the golden file updated with it.
TEST(SettingsWriter, DefaultRecordMatchesTheGoldenFile) {
    const auto text = settings_to_toml(Settings::defaults());
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, read_file(data_path("settings/golden/default.toml")));
}

TEST(SettingsWriter, FullRecordMatchesTheGoldenFile) {
    const auto text = settings_to_toml(test::full_settings());
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, read_file(data_path("settings/golden/full.toml")));
}

// The writer keeps Pending as it stands; the change to Unknown happens when a file is loaded.
TEST(SettingsWriter, PendingOutcomeIsWrittenAsAPlainString) {
    Settings s;
    s.voice_creations.push_back({"a1", 1, "n", CreationTarget{CreationTarget::Qwen{{QwenRegion::Beijing, ""}, "p"}},
                                 CreationOutcome{CreationOutcome::Pending{}}, false});
    const std::string text = *settings_to_toml(s);
    // The search text runs on into the next key, which shows that the outcome is a plain string on
    // its own line, followed directly by account_changed, and not a table.
    EXPECT_NE(text.find("outcome = \"Pending\"\naccount_changed = false\n"), std::string::npos) << text;
}

// A time stamp TOML cannot hold fails the whole write instead of writing something else.
TEST(SettingsWriter, RefusesTimeStampsOfTwoToTheSixtyThirdOrMore) {
    // TOML integers are signed 64-bit, so the largest is 9223372036854775807. This value is one
    // more; kTooLarge - 1 is that largest one and must still be written.
    constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 63;
    // The same limit has to hold at three places: a clone's creation time, the time inside a
    // creation outcome, and a receipt's start time. Each function puts the stamp in one place
    // only, so a missed check shows up as the failing index.
    const std::function<void(Settings&, std::uint64_t)> placements[] = {
        [](Settings& s, std::uint64_t ms) {
            s.doubao_clones.push_back(
                {"n", {DoubaoVoiceSlot::prepaid("S_1"), "S_1", DoubaoVoiceState::Ready, 5, ms}, true});
        },
        [](Settings& s, std::uint64_t ms) {
            s.voice_creations.push_back(
                {"a", 1, "n", CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S_1")}},
                 CreationOutcome{
                     CreationOutcome::Doubao{{"S_1", DoubaoVoiceState::Ready, std::nullopt, std::nullopt, ms}}},
                 false});
        },
        [](Settings& s, std::uint64_t ms) {
            s.voice_creations.push_back({"a", ms, "n",
                                         CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S_1")}},
                                         CreationOutcome{CreationOutcome::Rejected{}}, false});
        },
    };
    for (std::size_t i = 0; i < std::size(placements); ++i) {
        SCOPED_TRACE(i);
        Settings largest;
        placements[i](largest, kTooLarge - 1);
        EXPECT_TRUE(settings_to_toml(largest));
        Settings too_large;
        placements[i](too_large, kTooLarge);
        const auto text = settings_to_toml(too_large);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, "out-of-range value for u64");
    }
}

TEST(SettingsWriter, RefusesTextThatIsNotUtf8) {
    Settings s;
    // The byte 0xFF never occurs in UTF-8. The load tests treat a file that is not UTF-8 as
    // unreadable, so text written with this byte could not be loaded again.
    s.mic_source = "uid:\xff";
    EXPECT_FALSE(settings_to_toml(s));
}

TEST(SettingsToml, EveryRecordRoundTrips) {
    const Settings full = test::full_settings();
    const auto text = settings_to_toml(full);
    ASSERT_TRUE(text);
    const auto read = read_settings_text(*text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, full);

    Settings defaults;
    const auto default_read = read_settings_text(*settings_to_toml(defaults));
    ASSERT_TRUE(default_read);
    EXPECT_EQ(*default_read, defaults);
}

// Three targets with five outcomes each give 15 receipts, and five clones add one per listed voice
// state. They go through text in one record, so a mix-up between neighbouring entries would also
// show.
TEST(SettingsToml, ReceiptsWithEveryOutcomeAndTargetRoundTrip) {
    const QwenClonedVoice voice{"v", "m", {QwenRegion::Intl, ""}, ""};
    // The last outcome mixes zero with none: 0 must come back as 0 and an absent number as absent.
    const CreationOutcome outcomes[] = {
        {CreationOutcome::Pending{}},
        {CreationOutcome::Unknown{}},
        {CreationOutcome::Rejected{}},
        {CreationOutcome::QwenReady{voice}},
        {CreationOutcome::Doubao{{"S", DoubaoVoiceState::Failed, 0u, std::nullopt, 0u}}},
    };
    const CreationTarget targets[] = {
        {CreationTarget::Qwen{{QwenRegion::Intl, "w"}, ""}},
        {CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("")}},
        {CreationTarget::Doubao{DoubaoVoiceSlot::postpaid("x")}},
    };
    Settings s;
    for (const CreationTarget& target : targets) {
        for (const CreationOutcome& outcome : outcomes) {
            // size() is read before the entry is added, so the flag alternates, starting with
            // true. Five outcomes per target is an odd count, so a given outcome gets the other
            // value at the next target: Pending is entry 0 with true, then entry 5 with false.
            s.voice_creations.push_back({"id", 7, "", target, outcome, s.voice_creations.size() % 2 == 0});
        }
    }
    for (const DoubaoVoiceState state : {DoubaoVoiceState::NotFound, DoubaoVoiceState::Training,
                                         DoubaoVoiceState::Ready, DoubaoVoiceState::Failed, DoubaoVoiceState::Active}) {
        s.doubao_clones.push_back({"", {DoubaoVoiceSlot::postpaid(""), "", state, 0, std::nullopt}, false});
    }
    const auto read = read_settings_text(*settings_to_toml(s));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, s);
}

// The reading rules alone, without the corrections a load adds.
TEST(SettingsReader, AppliesTheReadingRules) {
    // One row of the table: a name for the trace, the document, and either a function or a
    // fragment of the error. A row with neither accepts a refusal with any message.
    struct Case {
        const char* name;
        std::string toml;
        // Applied to the default record to give the expected one; none when the read fails.
        std::optional<std::function<void(Settings&)>> expect;
        // A part of the error text, when the read fails.
        std::string error_part = {};
    };
    // Ends inside the [qwen_clones.voice] table, so appended keys belong to the voice until the
    // next header. The row that adds created_at puts it before the scope header for that reason.
    const std::string qwen_entry =
        "[[qwen_clones]]\nname = \"n\"\n[qwen_clones.voice]\nvoice_id = \"v\"\ntarget_model = \"m\"\n";
    // Also ends inside the voice table, so a row can add slot or created_at_ms directly. Some rows
    // cut this text at "state" or "model_type" and supply the rest themselves.
    const std::string doubao_entry =
        "[[doubao_clones]]\nname = \"n\"\nusage_approved = true\n[doubao_clones.voice]\nspeaker_id = \"S\"\n"
        "state = \"Ready\"\nmodel_type = 5\n";
    // Holds the receipt's own plain keys. A row must add outcome before the header of a target
    // section, because later keys would fall into the target table.
    const std::string receipt = "[[voice_creations]]\nattempt_id = \"a\"\nstarted_at_ms = 1\nname = \"n\"\n";
    // Gives a target section with room for extra lines: `body` comes after preferred_name and
    // before the scope header, so colour = "red" lands in the Qwen table itself.
    const auto qwen_target = [](std::string body) {
        return "[voice_creations.target.Qwen]\npreferred_name = \"p\"\n" + body +
               "[voice_creations.target.Qwen.scope]\nregion = \"beijing\"\nworkspace_id = \"\"\n";
    };
    const auto none = std::nullopt;
    // Unknown keys are ignored at the top level and in creation metadata, yet refused inside a
    // voice slot or a Qwen target. Numbers outside the width of their field are refused, but
    // speaker_volume is moved into the range 0 to 100 instead: 250 gives 100 and -1 gives 0. A
    // float is refused even when it is whole, like 5.0.
    const Case cases[] = {
        {"empty file", "", [](Settings&) {}},
        {"one key", "dark_mode = true", [](Settings& s) { s.dark_mode = true; }},
        {"unknown top-level key of any kind", "later = { a = [1, 2.5] }\nlater2 = 1979-05-27", [](Settings&) {}},
        {"speaker volume 250", "speaker_volume = 250", [](Settings& s) { s.speaker_volume = 100; }},
        {"speaker volume -1", "speaker_volume = -1", [](Settings& s) { s.speaker_volume = 0; }},
        {"speaker volume float", "speaker_volume = 5.0", none, "expected an integer"},
        {"monitor volume 255 kept for the load", "speak_monitor_volume = 255",
         [](Settings& s) { s.speak_monitor_volume = 255; }},
        {"monitor volume 256", "speak_monitor_volume = 256", none, "u8"},
        {"monitor volume -1", "speak_monitor_volume = -1", none, "u8"},
        {"direction as integer", "direction = 1", none, "expected a string"},
        {"boolean as string", "dark_mode = \"true\"", none, "expected a boolean"},
        {"node shanghai", "translation_node = \"shanghai\"",
         [](Settings& s) { s.translation_node = NodePreference::Shanghai; }},
        {"node tagged with empty table", "translation_node = { singapore = {} }",
         [](Settings& s) { s.translation_node = NodePreference::Singapore; }},
        {"node tagged with empty array", "translation_node = { auto = [] }", [](Settings&) {}},
        {"node with capital", "translation_node = \"Shanghai\"", none, "unknown variant"},
        {"node table of two keys", "translation_node = { auto = {}, shanghai = {} }", none, "one key"},
        {"node empty table", "translation_node = {}", none, "one key"},
        {"node with a body", "translation_node = { auto = { x = 1 } }", none},
        {"node as number", "translation_node = 1", none},
        {"qwen region Intl kept as text", "qwen_region = \"Intl\"", [](Settings& s) { s.qwen_region = "Intl"; }},
        {"windows_audio partial", "[windows_audio]\nspeak_render_id = \"r\"",
         [](Settings& s) { s.windows_audio.speak_render_id = "r"; }},
        {"windows_audio positional", "windows_audio = [\"a\", \"b\", \"c\", \"d\", \"e\"]",
         [](Settings& s) {
             // The array has five values for four fields: they are taken in field order and the
             // fifth, "e", is dropped.
             s.windows_audio = {"a", "b", "c", "d"};
         }},
        {"windows_audio non-string", "[windows_audio]\nlisten_capture_id = 3", none, "expected a string"},
        {"venue empty table", "[venue]", [](Settings&) {}},
        {"venue provider only", "[venue]\nprovider = \"qwen\"", [](Settings& s) { s.venue.provider = "qwen"; }},
        {"venue as string", "venue = \"x\"", none, "struct VenueSettings"},
        {"venue multi_output as string", "[venue]\nmulti_output = \"yes\"", none},
        {"venue input as table", "[venue.input]\na = 1", none},
        {"venue output without target", "[[venue.additional_outputs]]\noutput = \"default\"", none,
         "missing field `target_language`"},
        {"venue output as string", "[venue]\nadditional_outputs = [\"x\"]", none, "struct VenueOutputSettings"},
        {"venue output positional too short", "[venue]\nadditional_outputs = [[\"x\"]]", none, "invalid length 1"},
        {"meeting languages speak_input only", "[qwen_meeting_languages]\nspeak_input = \"ja\"",
         [](Settings& s) {
             // Only the first language is given. The other three come from the default set zh, en,
             // en, zh and are not derived from "ja".
             s.qwen_meeting_languages = QwenMeetingLanguages{"ja", "en", "en", "zh"};
         }},
        {"meeting languages positional", "qwen_meeting_languages = [\"ja\", \"ko\", \"ko\", \"ja\", \"x\"]",
         [](Settings& s) {
             s.qwen_meeting_languages = QwenMeetingLanguages{"ja", "ko", "ko", "ja"};
         }},
        {"meeting languages non-string", "[qwen_meeting_languages]\nspeak_output = 5", none},
        {"meeting languages as string", "qwen_meeting_languages = \"zh\"", none, "struct QwenMeetingLanguages"},
        {"qwen clone without created_at",
         qwen_entry + "[qwen_clones.voice.scope]\nregion = \"intl\"\nworkspace_id = \"\"",
         [](Settings& s) {
             // Without the key, the date is none. The next row shows that an empty string is kept
             // as such, and round trips depend on telling the two apart.
             s.qwen_clones = {{"n", {"v", "m", {QwenRegion::Intl, ""}, std::nullopt}}};
         }},
        {"qwen clone with empty created_at",
         qwen_entry + "created_at = \"\"\n[qwen_clones.voice.scope]\nregion = \"beijing\"\nworkspace_id = \"\"",
         [](Settings& s) {
             s.qwen_clones = {{"n", {"v", "m", {QwenRegion::Beijing, ""}, ""}}};
         }},
        {"qwen region capital B", qwen_entry + "[qwen_clones.voice.scope]\nregion = \"Beijing\"\nworkspace_id = \"\"",
         none, "unknown variant"},
        {"qwen scope without workspace", qwen_entry + "[qwen_clones.voice.scope]\nregion = \"intl\"", none,
         "missing field `workspace_id`"},
        {"qwen clone without voice", "[[qwen_clones]]\nname = \"n\"", none, "missing field `voice`"},
        {"qwen voice as string", "qwen_clones = [{ name = \"n\", voice = \"v\" }]", none, "struct QwenClonedVoice"},
        {"qwen positional voice of three", "qwen_clones = [[\"n\", [\"v\", \"m\", [\"intl\", \"\"]]]]", none,
         "struct QwenClonedVoice with 4 elements"},
        {"qwen positional entry of one", "qwen_clones = [[\"n\"]]", none, "struct SavedQwenVoice with 2 elements"},
        {"qwen positional scope of one", "qwen_clones = [[\"n\", [\"v\", \"m\", [\"intl\"], \"t\"]]]", none,
         "struct QwenVoiceScope with 2 elements"},
        {"qwen positional voice of four", "qwen_clones = [[\"n\", [\"v\", \"m\", [\"intl\", \"w\"], \"t\"]]]",
         [](Settings& s) {
             // Each positional array is complete here: two values for the entry, four for the
             // voice, two for the scope. Earlier rows leave one out at each level in turn and
             // fail, even for the date, which is optional in table form.
             s.qwen_clones = {{"n", {"v", "m", {QwenRegion::Intl, "w"}, "t"}}};
         }},
        {"qwen clones as table", "[qwen_clones]\nname = \"n\"", none, "expected a sequence"},
        {"stored clone that fails its checks still reads",
         "qwen_clones = [{ name = \"n\", voice = { voice_id = \"default\", target_model = \"other\", scope = { region "
         "= "
         "\"intl\", workspace_id = \"BAD\" } } }]",
         [](Settings& s) {
             // Reading checks shape and type, not content. An id of "default" and a workspace of
             // "BAD" pass, so a successful read does not mean that the clone can be used.
             s.qwen_clones = {{"n", {"default", "other", {QwenRegion::Intl, "BAD"}, std::nullopt}}};
         }},
        {"doubao state as tagged table",
         doubao_entry.substr(0, doubao_entry.find("state")) +
             "model_type = 5\n[doubao_clones.voice.state.Ready]\n[doubao_clones.voice.slot.Prepaid]\nspeaker_id = "
             "\"S\"",
         [](Settings& s) {
             // A state may be written as a tag with an empty table. The entry is cut before
             // "state" to avoid giving that key twice, and model_type, which followed it, is added
             // again ahead of the first new header.
             s.doubao_clones = {
                 {"n", {DoubaoVoiceSlot::prepaid("S"), "S", DoubaoVoiceState::Ready, 5, std::nullopt}, true}};
         }},
        {"doubao state lower case",
         "doubao_clones = [{ name = \"n\", usage_approved = true, voice = { slot = { Prepaid = { "
         "speaker_id = \"S\" } }, speaker_id = \"S\", state = \"ready\", model_type = 5 } }]",
         none, "unknown variant"},
        {"doubao slot as string", doubao_entry + "slot = \"Prepaid\"", none, "struct variant DoubaoVoiceSlot::Prepaid"},
        {"doubao slot of two variants",
         doubao_entry + "[doubao_clones.voice.slot.Prepaid]\nspeaker_id = \"S\"\n[doubao_clones.voice.slot.Postpaid]\n"
                        "custom_speaker_id = \"c\"",
         none, "one key"},
        {"doubao empty slot", doubao_entry + "slot = {}", none, "one key"},
        {"doubao slot with a second key",
         doubao_entry + "[doubao_clones.voice.slot.Prepaid]\nspeaker_id = \"S\"\nextra = 1", none,
         "unexpected keys in table: extra, available keys: speaker_id"},
        {"doubao slot as array", doubao_entry + "slot = { Postpaid = [\"c\"] }",
         [](Settings& s) {
             // A one-element array stands for the variant's one field. The empty array in the next
             // row is refused, as the field has no default.
             s.doubao_clones = {
                 {"n", {DoubaoVoiceSlot::postpaid("c"), "S", DoubaoVoiceState::Ready, 5, std::nullopt}, true}};
         }},
        {"doubao slot as empty array", doubao_entry + "slot = { Postpaid = [] }", none,
         "struct variant DoubaoVoiceSlot::Postpaid with 1 element"},
        {"doubao model type max",
         doubao_entry.substr(0, doubao_entry.find("model_type")) +
             "model_type = 4294967295\nslot = { Prepaid = { speaker_id = \"S\" } }",
         [](Settings& s) {
             // 4294967295 is 2^32 - 1, the largest 32-bit value. The next row adds one and must
             // fail instead of wrapping to 0.
             s.doubao_clones = {
                 {"n", {DoubaoVoiceSlot::prepaid("S"), "S", DoubaoVoiceState::Ready, 4294967295u, std::nullopt}, true}};
         }},
        {"doubao model type too large",
         doubao_entry.substr(0, doubao_entry.find("model_type")) +
             "model_type = 4294967296\nslot = { Prepaid = { speaker_id = \"S\" } }",
         none, "u32"},
        {"doubao model type negative",
         doubao_entry.substr(0, doubao_entry.find("model_type")) +
             "model_type = -1\nslot = { Prepaid = { speaker_id = \"S\" } }",
         none, "u32"},
        {"doubao created_at_ms zero", doubao_entry + "created_at_ms = 0\nslot = { Prepaid = { speaker_id = \"S\" } }",
         [](Settings& s) {
             // Zero is a real time stamp here and not a sign for "no time", so the expected value
             // is 0u and not none.
             s.doubao_clones = {{"n", {DoubaoVoiceSlot::prepaid("S"), "S", DoubaoVoiceState::Ready, 5, 0u}, true}};
         }},
        {"doubao created_at_ms negative",
         doubao_entry + "created_at_ms = -1\nslot = { Prepaid = { speaker_id = \"S\" } }", none, "u64"},
        {"doubao without usage_approved",
         "doubao_clones = [{ name = \"n\", voice = { slot = { Prepaid = { speaker_id = \"S\" } }, speaker_id = \"S\", "
         "state = \"Ready\", model_type = 5 } }]",
         none, "missing field `usage_approved`"},
        {"doubao positional voice of four",
         "doubao_clones = [[\"n\", [{ Prepaid = [\"S\"] }, \"S\", \"Ready\", 5], true]]", none,
         "struct DoubaoClonedVoice with 5 elements"},
        {"receipt without account_changed", receipt + "outcome = \"Rejected\"\n" + qwen_target(""),
         [](Settings& s) {
             // account_changed may be missing, which means false. The next rows show that
             // attempt_id, target and outcome may not.
             s.voice_creations = {{"a", 1, "n", CreationTarget{CreationTarget::Qwen{{QwenRegion::Beijing, ""}, "p"}},
                                   CreationOutcome{CreationOutcome::Rejected{}}, false}};
         }},
        {"receipt without attempt_id",
         "[[voice_creations]]\nstarted_at_ms = 1\nname = \"n\"\noutcome = \"Rejected\"\n" + qwen_target(""), none,
         "missing field `attempt_id`"},
        {"receipt without target", receipt + "outcome = \"Rejected\"", none, "missing field `target`"},
        {"receipt without outcome", receipt + qwen_target(""), none, "missing field `outcome`"},
        {"receipt started_at_ms -1",
         "[[voice_creations]]\nattempt_id = \"a\"\nstarted_at_ms = -1\nname = \"n\"\n"
         "outcome = \"Rejected\"\n" +
             qwen_target(""),
         none, "u64"},
        {"qwen target with an extra key", receipt + "outcome = \"Rejected\"\n" + qwen_target("colour = \"red\"\n"),
         none, "unexpected keys in table: colour"},
        {"target as string", receipt + "outcome = \"Rejected\"\ntarget = \"Qwen\"", none,
         "struct variant CreationTarget::Qwen"},
        {"outcome QwenReady as string", receipt + "outcome = \"QwenReady\"\n" + qwen_target(""), none,
         "struct variant CreationOutcome::QwenReady"},
        {"outcome Rejected tagged with empty table", receipt + "outcome = { Rejected = {} }\n" + qwen_target(""),
         [](Settings& s) {
             // A variant without data can be a string or a tag with an empty body, and both give
             // the same record. The next row shows that a body with content is refused.
             s.voice_creations = {{"a", 1, "n", CreationTarget{CreationTarget::Qwen{{QwenRegion::Beijing, ""}, "p"}},
                                   CreationOutcome{CreationOutcome::Rejected{}}, false}};
         }},
        {"outcome Rejected with a body", receipt + "outcome = { Rejected = { why = 1 } }\n" + qwen_target(""), none,
         "unit variant CreationOutcome::Rejected"},
        {"outcome of another name", receipt + "outcome = \"Done\"\n" + qwen_target(""), none, "unknown variant"},
        {"outcome of two keys", receipt + "outcome = { Unknown = {}, Rejected = {} }\n" + qwen_target(""), none,
         "one key"},
        {"metadata with only the required keys",
         receipt + "outcome = { Doubao = { metadata = { speaker_id = \"S\", state = \"Ready\", note = 1 } } }\n" +
             "target = { Doubao = { slot = { Prepaid = { speaker_id = \"S\" } } } }",
         [](Settings& s) {
             // Only speaker_id and state are needed in the metadata table: the three numbers
             // become none, and the unknown key note is ignored. In positional form all five
             // values have to be present, so an array of four is refused.
             s.voice_creations = {{"a", 1, "n", CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S")}},
                                   CreationOutcome{CreationOutcome::Doubao{
                                       {"S", DoubaoVoiceState::Ready, std::nullopt, std::nullopt, std::nullopt}}},
                                   false}};
         }},
        {"metadata model type too large",
         receipt +
             "outcome = { Doubao = { metadata = { speaker_id = \"S\", state = \"Ready\", model_type = 4294967296 } "
             "} }\ntarget = { Doubao = { slot = { Prepaid = { speaker_id = \"S\" } } } }",
         none, "u32"},
        {"metadata positional of four",
         receipt + "outcome = { Doubao = { metadata = [\"S\", \"Ready\", 5, 1] } }\n"
                   "target = { Doubao = { slot = { Prepaid = { speaker_id = \"S\" } } } }",
         none, "struct DoubaoCreationMetadata with 5 elements"},
        {"receipt positional of four", "voice_creations = [[\"a\", 1, \"n\", { Doubao = [{ Prepaid = [\"S\"] }] }]]",
         none, "struct CreationReceipt with 6 elements"},
        {"receipt of another kind", "voice_creations = [\"a\"]", none, "struct CreationReceipt"},
        {"receipts as table", "[voice_creations]\nattempt_id = \"a\"", none, "expected a sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_settings_text(c.toml);
        // Refused rows end here. The assertion comes before the use of error(), which has meaning
        // only for a failed read. A fatal failure leaves the whole test, so the rows after it are
        // not tried.
        if (!c.expect) {
            ASSERT_FALSE(read) << "read unexpectedly";
            EXPECT_NE(read.error().message.find(c.error_part), std::string::npos) << read.error().message;
            continue;
        }
        ASSERT_TRUE(read) << read.error().message;
        // The start is the default record, not the baseline used in the load tests, because no
        // load corrections run here.
        Settings expected;
        (*c.expect)(expected);
        EXPECT_EQ(*read, expected);
    }
}

// One TOML value handed to `reader` as the "v" key of a small document: read as `expected`, or
// refused when `expected` is none.
template <class T, class Reader>
void expect_read(const char* toml, const std::optional<T>& expected, Reader reader) {
    SCOPED_TRACE(toml);
    const auto document = parse_toml(toml);
    ASSERT_TRUE(document) << document.error().message;
    const auto read = reader(*document->get("v"));
    // Success and failure are compared first, so a value read where none was expected also fails.
    // The error text is fetched only when there is no value. A fatal failure leaves this helper
    // alone, and the caller goes on with its next row.
    ASSERT_EQ(read.has_value(), expected.has_value()) << (read ? "" : read.error().message);
    if (read) {
        EXPECT_EQ(*read, *expected);
    }
}

// The two enumeration readers are shared by the clone records and the creation receipts.
TEST(DoubaoVoiceToml, EnumerationReadersAcceptTheirFormsOnly) {
    using State = std::optional<DoubaoVoiceState>;
    // Names are case-sensitive and must be text or a tag: "ready" and the number 2 are refused, as
    // are two tags at once or a tag with content. The pairs are typed with the optional so that T
    // can be deduced from `expected`, which a bare nullopt would not allow.
    const std::pair<const char*, State> states[] = {
        {"v = \"NotFound\"", DoubaoVoiceState::NotFound},
        {"v = \"Training\"", DoubaoVoiceState::Training},
        {"v = \"Active\"", DoubaoVoiceState::Active},
        {"v = { Ready = {} }", DoubaoVoiceState::Ready},
        {"v = { Failed = [] }", DoubaoVoiceState::Failed},
        {"v = \"ready\"", std::nullopt},
        {"v = 2", std::nullopt},
        {"v = { Ready = {}, Failed = {} }", std::nullopt},
        {"v = { Ready = { x = 1 } }", std::nullopt},
    };
    for (const auto& [toml, expected] : states) expect_read(toml, expected, doubao_voice_state_from_toml);

    using Slot = std::optional<DoubaoVoiceSlot>;
    // A slot carries an id, so its bare name is not enough. Each variant also accepts only its own
    // field name: speaker_id is right under Prepaid and refused under Postpaid.
    const std::pair<const char*, Slot> slots[] = {
        {"v = { Prepaid = { speaker_id = \"S_1\" } }", DoubaoVoiceSlot::prepaid("S_1")},
        {"v = { Postpaid = { custom_speaker_id = \"mine\" } }", DoubaoVoiceSlot::postpaid("mine")},
        {"v = { Prepaid = [\"S_2\"] }", DoubaoVoiceSlot::prepaid("S_2")},
        {"v = \"Prepaid\"", std::nullopt},
        {"v = { Prepaid = [] }", std::nullopt},
        {"v = { Prepaid = { speaker_id = \"S\", extra = 1 } }", std::nullopt},
        {"v = { Postpaid = { speaker_id = \"S\" } }", std::nullopt},
        {"v = { Other = { speaker_id = \"S\" } }", std::nullopt},
    };
    for (const auto& [toml, expected] : slots) expect_read(toml, expected, doubao_voice_slot_from_toml);
}

TEST(SettingsReader, ErrorsNameThePositionButNeverTheTextValue) {
    const auto read =
        read_settings_text("dark_mode = true\n\n[windows_audio]\nspeak_render_id = \"secret-looking\"\nlisten_render_id = 7\n");
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("line 5"), std::string::npos) << read.error().message;
    const auto unknown = read_settings_text("translation_node = \"sk-not-a-node\"");
    ASSERT_FALSE(unknown);
    // The value comes from the user's file and may be private, so the message must leave it out.
    EXPECT_EQ(unknown.error().message.find("sk-not-a-node"), std::string::npos) << unknown.error().message;
}

// Empty strings, false and the empty list are written out and not skipped, so the text shows the
// twelve keys even for an unchanged record.
TEST(VenueSettingsToml, DefaultRecordHoldsAllTwelveKeys) {
    const auto text = venue_settings_to_toml(VenueSettings{});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "input = \"default\"\noutput = \"default\"\nprovider = \"doubao\"\nsource_language = \"zh\"\n"
              "target_language = \"en\"\nmulti_output = false\nadditional_outputs = []\nqwen_voice = \"Tina\"\n"
              "qwen_realtime_clone = true\nselected_qwen_clone = \"\"\ndoubao_voice = \"\"\n"
              "selected_doubao_clone = \"\"\n");
}

TEST(VenueSettingsToml, FurtherOutputsBecomeSectionsInOrder) {
    VenueSettings venue;
    // The outputs are not in alphabetical order, so a writer that sorted them would fail.
    venue.additional_outputs = {{"uid:a", "ko"}, {"default", "ja"}};
    const std::string text = *venue_settings_to_toml(venue);
    // Sections have to follow the last plain key, since in TOML a key after a header belongs to
    // that section. The search text begins at that last key to pin this down.
    EXPECT_NE(text.find("selected_doubao_clone = \"\"\n\n[[additional_outputs]]\noutput = \"uid:a\"\n"
                        "target_language = \"ko\"\n\n[[additional_outputs]]\noutput = \"default\"\n"
                        "target_language = \"ja\"\n"),
              std::string::npos)
        << text;
}

TEST(WindowsAudioRoutesJson, IsCompactWithKeysInFieldOrder) {
    // The first value holds a quotation mark, which the JSON must escape. The third is empty and
    // still appears with its key.
    const WindowsAudioRoutes routes{"r\"1", "c1", "", "c2"};
    EXPECT_EQ(routes.to_compact_json(),
              R"({"speak_render_id":"r\"1","speak_capture_id":"c1","listen_render_id":"","listen_capture_id":"c2"})");
}

TEST(QwenMeetingLanguagesRecord, IsBuiltFromEachFormOfLanguagePair) {
    // One pair serves both directions: the second half of the record is the first half reversed,
    // so zh, en gives zh, en, en, zh. The extra parentheses keep the commas in braces from
    // splitting the macro's arguments.
    EXPECT_EQ(QwenMeetingLanguages::from_pair(LanguagePair::zh_to_en()),
              (QwenMeetingLanguages{"zh", "en", "en", "zh"}));
    EXPECT_EQ(QwenMeetingLanguages::from_pair(LanguagePair::en_to_zh()),
              (QwenMeetingLanguages{"en", "zh", "zh", "en"}));
    EXPECT_EQ(QwenMeetingLanguages::from_pair(*resolve_language_pair("ja", "ko")),
              (QwenMeetingLanguages{"ja", "ko", "ko", "ja"}));
    // With two pairs the four languages are independent and are taken in the order given.
    EXPECT_EQ(QwenMeetingLanguages::from_pair(*resolve_language_pairs("zh", "ja", "ko", "en")),
              (QwenMeetingLanguages{"zh", "ja", "ko", "en"}));
    // The default record has to equal the zh to en pair, so leaving the languages unset and
    // choosing that pair mean the same.
    EXPECT_EQ(QwenMeetingLanguages::from_pair(LanguagePair::zh_to_en()), QwenMeetingLanguages{});
}

}  // namespace
}  // namespace orvane
