/*
 * Exercises loading and saving of the settings file on real files in a temporary folder. The
 * fixture class redirects the configuration folder through the environment; a test then places a
 * file there, calls a load or save, and looks at the returned record, the folder and stderr.
 * Readable files must come back as records without being touched, while unreadable ones must be
 * moved to a name of their own before new text takes their place. Failed replacements are provoked
 * by passing in a step that reports an error, so the previous file can be compared byte for byte.
 */
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/settings_store.hpp"
#include "settings_fixtures.hpp"
#include "settings_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::data_path;
using test::files_starting_with;
using test::lines_with_tag;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// A configuration folder of our own: APPDATA points into a temporary folder, so nothing here
// can touch the real home.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The body runs after both members are built, so temp_ already has a path to hand out.
    // USERPROFILE is unset, which leaves APPDATA as the one of the two that can lead to a folder.
    SettingsStoreTest() { env_.set("APPDATA", temp_.path().string()).set("USERPROFILE", std::nullopt); }

    fs::path config_dir() const { return temp_.path() / "Orvane"; }
    fs::path settings_file() const { return config_dir() / "settings.toml"; }

    TempDir temp_;
    // Declared after temp_, so destroyed before it: the variables are restored first, and the
    // folder they pointed to is removed afterwards.
    ScopedEnv env_;
};

// Each case puts one fixture in place as the settings file and loads it. A case with a function
// must give the baseline changed by that function and leave the file as it was; a case without one
// must give the defaults, move the file aside unchanged and log one line.
TEST_F(SettingsStoreTest, FixturesLoadToTheExpectedRecords) {
    struct Case {
        const char* fixture;
        // Applied to the read baseline; none when the file is unreadable and the defaults are used.
        std::optional<std::function<void(Settings&)>> expect;
    };
    const auto unreadable = std::nullopt;
    const Case cases[] = {
        {"empty.toml", [](Settings&) {}},
        {"legacy_without_flags.toml",
         [](Settings& s) {
             s.direction = "en-zh";
             s.provider = "qwen";
             s.qwen_voice = "Ethan";
             s.qwen_realtime_clone = false;  // a stored voice predates the realtime clone
             s.listen_source = "meeting-bus";
             s.listen_source_user_selected = true;
             s.speaker_volume = 70;
         }},
        {"onboarding_incomplete.toml",
         [](Settings& s) {
             s.onboarding_complete = false;
             s.configuration_coach_complete = false;
             s.dark_mode = true;
         }},
        {"volumes_out_of_range.toml",
         [](Settings& s) {
             s.speaker_volume = 100;
             // The reader alone lets a monitor volume of up to 255 through, so the limit of 100
             // for this field is applied by the load, on top of what the reader does.
             s.speak_monitor_volume = 100;
         }},
        {"speaker_volume_negative.toml",
         [](Settings& s) {
             s.speaker_volume = 0;
             s.speak_monitor_volume = 100;
         }},
        {"pending_receipt.toml",
         [](Settings& s) {
             // Both outcomes come back as Unknown, and each receipt keeps its own account_changed
             // flag. The list order counts, since records are compared whole.
             s.voice_creations = {
                 {"a1", 1741947000000, "Mine", CreationTarget{CreationTarget::Qwen{{QwenRegion::Beijing, ""}, "mine"}},
                  CreationOutcome{CreationOutcome::Unknown{}}, false},
                 {"a2", 1741947000001, "Other",
                  CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::postpaid("myvoice01")}},
                  CreationOutcome{CreationOutcome::Unknown{}}, true},
             };
         }},
        {"workspace_url.toml", [](Settings& s) { s.qwen_workspace_id = "ws-7"; }},
        {"workspace_unparsable.toml",
         [](Settings& s) { s.qwen_workspace_id = "https://ws-7.ap-southeast-1.maas.aliyuncs.com"; }},
        {"positional_arrays.toml",
         [](Settings& s) {
             s.windows_audio = {"render-a", "capture-a", "", ""};
             s.qwen_meeting_languages = QwenMeetingLanguages{"ja", "ko", "en", "zh"};
             s.venue.input = "uid:mic";
             s.venue.provider = "qwen";
             s.venue.target_language = "ja";
             s.venue.multi_output = true;
             s.venue.additional_outputs = {{"uid:left", "ko"}};
             s.qwen_clones = {
                 {"Array voice",
                  {"qv-1", "qwen3.8-livetranslate-flash-realtime", {QwenRegion::Intl, "ws-1"}, "2025-01-01"}}};
             s.doubao_clones = {
                 {"Array doubao", {DoubaoVoiceSlot::prepaid("S_1"), "S_1", DoubaoVoiceState::Ready, 5, 0u}, false}};
             s.voice_creations = {
                 {"r1", 5, "Array receipt",
                  CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::postpaid("myvoice01")}},
                  CreationOutcome{CreationOutcome::Doubao{{"S_9", DoubaoVoiceState::Failed, 5u, 2u, 7u}}}, false}};
         }},
        {"unknown_keys.toml",
         [](Settings& s) {
             s.dark_mode = true;
             s.venue.provider = "qwen";
             s.venue.additional_outputs = {{"uid:left", "ko"}};
             s.qwen_meeting_languages = QwenMeetingLanguages{"ja", "en", "en", "zh"};
             s.qwen_clones = {
                 {"Extra keys",
                  {"qv-1", "qwen3.8-livetranslate-flash-realtime", {QwenRegion::Beijing, ""}, std::nullopt}}};
             s.voice_creations = {{"r1", 1, "With extra",
                                   CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S_1")}},
                                   CreationOutcome{CreationOutcome::Rejected{}}, false}};
             s.windows_audio.speak_render_id = "render-a";
         }},
        {"inline_tables.toml",
         [](Settings& s) {
             // An empty creation date is a stored value and must not turn into none, which is what
             // the unknown_keys case expects for the same field.
             s.qwen_clones = {
                 {"Inline", {"qv-1", "qwen3.8-livetranslate-flash-realtime", {QwenRegion::Intl, "ws-1"}, ""}}};
             s.doubao_clones = {{"Inline doubao",
                                 {DoubaoVoiceSlot::postpaid("myvoice01"), "S_9", DoubaoVoiceState::Ready, 5, 0u},
                                 true}};
             s.translation_node = NodePreference::Shanghai;
         }},
        {"wrong_type_top_level.toml", unreadable},
        {"wrong_type_nested.toml", unreadable},
        {"speaker_volume_float.toml", unreadable},
        {"monitor_volume_256.toml", unreadable},
        {"syntax_error.toml", unreadable},
        {"not_utf8.toml", unreadable},
        {"duplicate_key.toml", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The cases share one temporary folder. A copy kept by an earlier unreadable case would
        // otherwise be counted in the next one, and the checks on `kept` would fail.
        fs::remove_all(config_dir());
        const std::string original = read_file(data_path(std::string("settings/load/") + c.fixture));
        write_file(settings_file(), original);

        testing::internal::CaptureStderr();
        const Settings loaded = load_settings();
        const std::string log = testing::internal::GetCapturedStderr();
        const auto kept = files_starting_with(config_dir(), "settings.toml.unreadable-");

        if (c.expect) {
            Settings expected = test::read_baseline();
            (*c.expect)(expected);
            EXPECT_EQ(loaded, expected);
            EXPECT_TRUE(lines_with_tag(log, "ORVANE_SETTINGS").empty()) << log;
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(read_file(settings_file()), original);  // a load writes nothing back
        } else {
            EXPECT_EQ(loaded, Settings::defaults());
            EXPECT_FALSE(fs::exists(settings_file()));
            // Fatal, because the next line indexes kept[0], which would be out of bounds for an
            // empty list.
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(read_file(kept[0]), original);
            const auto lines = lines_with_tag(log, "ORVANE_SETTINGS");
            ASSERT_EQ(lines.size(), 1u) << log;
            EXPECT_NE(lines[0].find("kept_as=" + kept[0].string()), std::string::npos) << lines[0];
        }
    }
}

TEST_F(SettingsStoreTest, MissingFileGivesTheFirstRunDefaultsAndCreatesNothing) {
    testing::internal::CaptureStderr();
    const Settings loaded = load_settings();
    // The whole output must be empty, not only free of tagged lines: a first run is not an error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(loaded, Settings::defaults());
    EXPECT_FALSE(loaded.onboarding_complete);
    EXPECT_FALSE(fs::exists(config_dir()));
}

// The bytes are compared with a golden file as well as read back, because a writer and a reader
// that share a mistake would still agree with each other.
TEST_F(SettingsStoreTest, EveryRecordSurvivesSaveAndLoad) {
    const Settings full = test::full_settings();
    ASSERT_TRUE(save_settings(full));
    EXPECT_EQ(read_file(settings_file()), read_file(data_path("settings/golden/full.toml")));
    EXPECT_EQ(load_settings(), full);

    // The second save replaces the full record in the same file, so an exact match also proves
    // that nothing of the earlier text remains.
    ASSERT_TRUE(save_settings(Settings::defaults()));
    EXPECT_EQ(read_file(settings_file()), read_file(data_path("settings/golden/default.toml")));
    EXPECT_EQ(load_settings(), Settings::defaults());
}

TEST_F(SettingsStoreTest, FirstSaveCreatesTheFolderWithItsParents) {
    // This second override of APPDATA names two levels that do not exist yet. env_ undoes its
    // overrides in reverse, so the original value still comes back.
    env_.set("APPDATA", (temp_.path() / "a" / "b").string());
    const fs::path file = temp_.path() / "a" / "b" / "Orvane" / "settings.toml";
    ASSERT_TRUE(save_settings(Settings::defaults()));
    EXPECT_TRUE(fs::exists(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: a directory mode of 040700
    // gives 0700, access for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, PendingReceiptIsWrittenBackAsUnknown) {
    write_file(settings_file(), read_file(data_path("settings/load/pending_receipt.toml")));
    ASSERT_TRUE(save_settings(load_settings()));
    const std::string saved = read_file(settings_file());
    // The load turns Pending into Unknown and the save writes that state, so the word must be gone
    // from the whole file, not just from one receipt.
    EXPECT_EQ(saved.find("Pending"), std::string::npos) << saved;
    EXPECT_NE(saved.find("outcome = \"Unknown\""), std::string::npos) << saved;
}

TEST_F(SettingsStoreTest, UnknownKeysAreGoneAfterTheNextSave) {
    write_file(settings_file(), read_file(data_path("settings/load/unknown_keys.toml")));
    ASSERT_TRUE(save_settings(load_settings()));
    const std::string saved = read_file(settings_file());
    for (const char* key : {"future_setting", "future_venue_key", "extra", "accent", "colour", "sample_rate",
                            "endpoint", "retries", "legacy_id"}) {
        // Searching for the key with " =" after it looks for an assignment, so the bare word
        // inside a value does not count as a hit.
        EXPECT_EQ(saved.find(std::string(key) + " ="), std::string::npos) << key;
    }
}

// One bad value used to make the next save overwrite the whole file, paid voices included.
TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndNeverOverwritten) {
    const std::string original = read_file(data_path("settings/load/wrong_type_nested.toml"));
    write_file(settings_file(), original);

    testing::internal::CaptureStderr();
    // The load moves the bad file away and returns defaults, so the save that follows finds no
    // file in its way. One kept copy and one log line cover both calls.
    Settings settings = load_settings();
    settings.ui_language = "zh";
    const auto saved = save_settings(settings);
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(saved) << saved.error().display();
    const auto kept = files_starting_with(config_dir(), "settings.toml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), original);
    EXPECT_EQ(lines_with_tag(log, "ORVANE_SETTINGS").size(), 1u) << log;
    EXPECT_EQ(load_settings().ui_language, "zh");
}

TEST_F(SettingsStoreTest, TwoUnreadableFilesInOneSecondAreBothKept) {
    // An integer where a boolean belongs is valid TOML but an unreadable setting. The two texts
    // differ so that the copies can be told apart.
    write_file(settings_file(), "dark_mode = 1");
    (void)load_settings();
    write_file(settings_file(), "dark_mode = 2");
    (void)load_settings();
    const auto kept = files_starting_with(config_dir(), "settings.toml.unreadable-");
    ASSERT_EQ(kept.size(), 2u);
    // Directory order is unspecified, so the test checks that the copies differ and does not ask
    // which came first.
    EXPECT_NE(read_file(kept[0]), read_file(kept[1]));
}

TEST_F(SettingsStoreTest, AFileThatTurnedUnreadableMeanwhileIsKeptAsideBySave) {
    ASSERT_TRUE(save_settings(test::full_settings()));
    write_file(settings_file(), "edited by hand = [");
    testing::internal::CaptureStderr();
    // No load runs in between, so the save itself has to notice that the file on disk, with its
    // unclosed array, can no longer be read.
    ASSERT_TRUE(save_settings(Settings::defaults()));
    const std::string log = testing::internal::GetCapturedStderr();
    const auto kept = files_starting_with(config_dir(), "settings.toml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), "edited by hand = [");
    EXPECT_EQ(lines_with_tag(log, "ORVANE_SETTINGS").size(), 1u) << log;
}

TEST_F(SettingsStoreTest, SaveIsRefusedWhenTheUnreadableFileCannotBeKeptAside) {
    // A name so long that no ".unreadable-<stamp>" name fits beside it.
    const fs::path file = config_dir() / std::string(240, 's');
    // The name has 240 characters and ".unreadable-" adds 12, giving 252. With the usual limit of
    // 255 bytes per name, 3 are left for the stamp.
    write_file(file, "broken = [");
    testing::internal::CaptureStderr();
    const auto saved = save_settings_to(file, Settings::defaults());
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(saved);
    // A save that cannot keep a copy must fail and leave the old bytes in place.
    EXPECT_EQ(read_file(file), "broken = [");
    const auto lines = lines_with_tag(log, "ORVANE_SETTINGS");
    ASSERT_EQ(lines.size(), 1u) << log;
    EXPECT_NE(lines[0].find("keep_aside_failed="), std::string::npos);
}

TEST_F(SettingsStoreTest, AKillBetweenWriteAndRenameLeavesThePreviousFileIntact) {
    const Settings before = test::full_settings();
    ASSERT_TRUE(save_settings_to(settings_file(), before));
    const std::string previous = read_file(settings_file());

    // Writes the whole temporary file, then stops where a killed process would: before the rename.
    const FileReplacer killed = [](const fs::path& target, std::string_view bytes,
                                   ReplaceOptions) -> Status<FileError> {
        fs::path temp = target;
        temp += ".tmp";
        write_file(temp, std::string(bytes));
        return fail(FileError{FileError::Stage::Rename, target, EINTR});
    };
    Settings after = before;
    after.dark_mode = false;
    after.qwen_clones.clear();
    const auto saved = save_settings_to(settings_file(), after, killed);
    ASSERT_FALSE(saved);
    EXPECT_EQ(read_file(settings_file()), previous);
    EXPECT_EQ(load_settings_from(settings_file()), before);

    // The temporary file left behind does not block the next save.
    ASSERT_TRUE(save_settings_to(settings_file(), after));
    EXPECT_EQ(load_settings_from(settings_file()), after);
}

TEST_F(SettingsStoreTest, AFailureAtAnyStepOfTheReplacementLeavesTheFileAlone) {
    ASSERT_TRUE(save_settings(Settings::defaults()));
    const std::string previous = read_file(settings_file());
    for (const FileError::Stage stage :
         {FileError::Stage::Open, FileError::Stage::Write, FileError::Stage::Sync, FileError::Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        // The stub never touches the disk; it only reports the given stage with ENOSPC, so the
        // test sees how the save passes the error on.
        const FileReplacer failing = [stage](const fs::path& target, std::string_view, ReplaceOptions) {
            return Status<FileError>(fail(FileError{stage, target, ENOSPC}));
        };
        const auto saved = save_settings_to(settings_file(), test::full_settings(), failing);
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().display().find(strerror(ENOSPC)), std::string::npos) << saved.error().display();
        EXPECT_EQ(read_file(settings_file()), previous);
    }
}

TEST_F(SettingsStoreTest, AnUnwritableRecordTouchesNoFile) {
    Settings settings;
    // 2^63 does not fit TOML's signed 64-bit integer, so converting the record to text fails.
    settings.doubao_clones.push_back(
        {"n", {DoubaoVoiceSlot::prepaid("S_1"), "S_1", DoubaoVoiceState::Ready, 5, std::uint64_t{1} << 63}, true});
    const auto saved = save_settings(settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, IoError::Kind::Other);
    EXPECT_EQ(saved.error().display(), "out-of-range value for u64");
    // No folder means that the text is produced before any step on disk.
    EXPECT_FALSE(fs::exists(config_dir()));
}

// Each thread changes its own field of the shared record and saves the whole record while holding
// the lock. Whichever saves last has seen the other's change, so the file ends with both. Saving a
// copy after releasing the lock could let an older record be written last.
TEST_F(SettingsStoreTest, SavesUnderTheLockKeepEveryChange) {
    std::mutex settings_lock;
    Settings shared;
    orvane::test::BoundedThread first([&] {
        std::lock_guard guard(settings_lock);
        shared.dark_mode = true;
        ASSERT_TRUE(save_settings(shared));
    });
    orvane::test::BoundedThread second([&] {
        std::lock_guard guard(settings_lock);
        shared.ui_language = "zh";
        ASSERT_TRUE(save_settings(shared));
    });
    first.join();
    second.join();
    const Settings loaded = load_settings();
    EXPECT_TRUE(loaded.dark_mode);
    EXPECT_EQ(loaded.ui_language, "zh");
}

}  // namespace
}  // namespace orvane
