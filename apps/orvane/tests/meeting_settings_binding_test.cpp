// Settings page, Qwen voice picker, interface language and workspace handlers on the headless
// window.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/voices/qwen_voice.hpp"
#include "bindings/settings/settings_page.hpp"
#include "bindings/settings/workspace.hpp"
#include "audio_test_support.hpp"
#include "meeting_test_support.hpp"
#include "startup/catalog_port.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/user_seal.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Checks the handlers behind the settings page, voice picker, interface language and workspace
// field, along with the helpers that resolve a voice and save settings. Tests fire a handler by
// its command text and compare three places that must agree: the window's properties, the shared
// settings or keys in memory, and what reached the disk. Many of them then set fail_saves to see
// whether a handler rolls its change back or keeps it for the run. Delayed effects, such as notice
// timers and browser errors, appear only when the test advances or runs the window's loop.
class MeetingSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.window.store_initial();
        h.install();
    }
    ui::MainWindow& window() { return *h.window.window; }

    test::MeetingHarness h;
};

// --- API keys ---------------------------------------------------------------------------------

class ApiKeyTest : public MeetingSettingsTest {
protected:
    // The base SetUp builds the window and handlers first. The sealing key is kept below
    // XDG_DATA_HOME, so pointing that at a temporary folder gives the test a key of its own and
    // keeps it off the user's real one.
    void SetUp() override {
        MeetingSettingsTest::SetUp();
        env_.set("XDG_DATA_HOME", (data_.path()).string());
    }
    fs::path credentials_file() const { return keys_folder_.path() / "credentials.dpapi"; }
    // Opens a store on the same file each time, so a test can call it again after altering the
    // disk. A replacer that fails lets a test break the write step alone.
    void open_store(FileReplacer replace = default_file_replacer()) {
        auto store = CredentialsStore::open(credentials_file(), std::make_shared<platform::CurrentUserSealer>(), replace);
        h.bindings.credentials = std::make_shared<Guarded<CredentialsStore>>(std::move(store));
        // Stands in for the service rows and notes every call. The flags follow the service
        // indexes the commands use, with Doubao at 0 and Qwen at 3, so their order must not
        // change.
        h.bindings.configured_key_flags = [this](const ProviderKeys& keys) {
            flag_calls.push_back(keys);
            return ui::ListModel::of_bools({keys.doubao.has_value(), keys.gemini.has_value(), keys.openai.has_value(),
                                            keys.qwen.has_value()});
        };
        // Both bindings above were replaced, so the handlers must be installed again to see them.
        h.install();
    }

    test::TempDir data_;
    test::TempDir keys_folder_;
    // Declared after the folders and therefore destroyed before them, so the directory the
    // variable names outlives this object.
    test::ScopedEnv env_;
    // The keys passed on each rebuild of the rows; the size tells whether a command rebuilt them
    // at all.
    std::vector<ProviderKeys> flag_calls;
};

TEST_F(ApiKeyTest, AKeyIsTrimmedSealedUsedAtOnceAndAKeyOfSpacesRemovesIt) {
    open_store();
    // The spaces around the key are part of the input and must be gone both in memory and in the
    // file.
    h.window.invoke("save_api_key 0   sk-doubao  ");
    // The save states seen in these tests are 1 for stored, 2 for kept for this run only and 3 for
    // refused.
    EXPECT_EQ(h.window.print("api_key_save_state"), "1");
    EXPECT_EQ(h.window.print("api_key_status_text"), "已保存到本机文件");
    EXPECT_EQ(h.window.print("personal_key_configured"), "true");
    EXPECT_EQ(h.window.print("service_rows"), "[true,false,false,false]");
    EXPECT_EQ(h.bindings.keys->lock().value()->doubao, std::optional<std::string>("sk-doubao"));
    // Reads the file back with a new sealer, without going through the open store, so the check
    // covers what is really on disk.
    auto stored = load_credentials_from(credentials_file(), platform::CurrentUserSealer());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->doubao, std::optional<std::string>("sk-doubao"));
    ASSERT_FALSE(h.header_updates.empty());
    EXPECT_EQ(h.header_updates.back().service, ProviderKind::DoubaoAst);

    // Tabs count as blank too. What remains after trimming is empty, and that means remove the
    // key, not store an empty one.
    h.window.invoke("save_api_key 0 \t   ");
    EXPECT_EQ(h.window.print("api_key_status_text"), "未配置密钥");
    EXPECT_EQ(h.window.print("personal_key_configured"), "false");
    EXPECT_FALSE(h.bindings.keys->lock().value()->doubao);
    // The file is still there and still opens; only the entry is gone. Had loading failed, the
    // result could not be dereferenced here.
    EXPECT_FALSE(load_credentials_from(credentials_file(), platform::CurrentUserSealer())->doubao);
}

TEST_F(ApiKeyTest, AnotherServicesKeyLeavesTheCurrentServicesTextsAlone) {
    open_store();
    // The header keeps describing the service a start would use: a key saved for another
    // service must not make the start button offer a start the current service has no key for.
    struct Case {
        // The service in use, which differs from the one the command saves a key for. The header
        // must go on naming this one.
        int current;
        const char* command;
        ProviderKind header_service;
    };
    const Case cases[] = {
        {0, "save_api_key 3 sk-qwen", ProviderKind::DoubaoAst},
        {3, "save_api_key 0 sk-doubao", ProviderKind::QwenLiveTranslate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        *h.bindings.provider->lock().value() = c.current;
        // The shared provider and the window's index are set directly and must match. Going
        // through select_provider would also change the texts that are under test.
        window().set_provider_index(c.current);
        // These two values describe a service without a key. The save succeeds for the other
        // service, so any change to them would be a mix-up of the two.
        window().set_api_key_status_text("未配置密钥");
        window().set_personal_key_configured(false);
        h.window.invoke(c.command);
        EXPECT_EQ(h.window.print("api_key_status_text"), "未配置密钥");
        EXPECT_EQ(h.window.print("personal_key_configured"), "false");
        ASSERT_FALSE(h.header_updates.empty());
        // The header is refreshed after the save, but for the current service and not for the one
        // whose key came in.
        EXPECT_EQ(h.header_updates.back().service, c.header_service);
    }
    const std::size_t flag_updates = flag_calls.size();
    // Services are numbered 0 to 3, so 4 names none. The loop above has already rebuilt the rows,
    // hence the comparison with a count taken just before.
    h.window.invoke("save_api_key 4 sk-none");
    EXPECT_EQ(flag_calls.size(), flag_updates);
}

TEST_F(ApiKeyTest, AFailedSaveKeepsTheKeyForThisRunOnly) {
    // Fails at the write stage as a full disk would, so sealing has already succeeded and only the
    // file is missing.
    open_store([](const fs::path& target, std::string_view, ReplaceOptions) -> Status<FileError> {
        return fail(FileError{FileError::Stage::Write, target, ENOSPC});
    });
    ::testing::internal::CaptureStderr();
    h.window.invoke("save_api_key 0 sk-doubao");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_CREDENTIALS save failed: "));
    // The log line explains the failure but must never contain the key itself.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("sk-doubao")));
    EXPECT_EQ(h.window.print("api_key_save_state"), "2");
    EXPECT_EQ(h.window.print("api_key_status_text"), "仅本次运行可用 · 保存失败");
    // After a failed write the key still works until the program ends, which is what the status
    // text promises.
    EXPECT_EQ(h.bindings.keys->lock().value()->doubao, std::optional<std::string>("sk-doubao"));
}

TEST_F(ApiKeyTest, AnUnreadableCredentialsFileRefusesEverySaveAndStaysByteIdentical) {
    // Seals with a different key from the one the store opens with, so the file is intact but
    // cannot be read by this user.
    const platform::MemorySealer other_key;
    test::write_file(credentials_file(), *other_key.seal("qwen = \"sk-theirs\"\n"));
    const std::string before = test::read_file(credentials_file());
    ::testing::internal::CaptureStderr();
    open_store();
    (void)::testing::internal::GetCapturedStderr();
    // The second command holds only spaces and is a removal. It has to be refused as well, because
    // it too would rewrite a file whose other entries are unknown.
    for (const char* command : {"save_api_key 0 sk-a", "save_api_key 3    "}) {
        SCOPED_TRACE(command);
        // Reset so that the 3 expected below comes from this command and not from the one before.
        window().set_api_key_save_state(0);
        h.window.invoke(command);
        EXPECT_EQ(h.window.print("api_key_save_state"), "3");
        // The refusal names the file and the way out, as the start-up's notice does.
        EXPECT_EQ(h.window.print("notice_text"), "凭据文件读取失败，未写入新密钥。文件：" + platform::shown_path(credentials_file()) +
                                                     "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥");
    }
    // Compares the raw bytes: the other keys in the file may still be recovered, so nothing may
    // touch it.
    EXPECT_EQ(test::read_file(credentials_file()), before);
    // A refusal does not keep the key for the run, unlike a write that fails.
    EXPECT_FALSE(h.bindings.keys->lock().value()->doubao);
}

// A damaged sealing key failed every save with no word of the key: the refusal named no file,
// and with no store on disk the key was only kept for the run.
TEST_F(ApiKeyTest, ADamagedSealingKeyIsNamedWithTheWayOutAndMovedAsideLetsTheKeyBeSaved) {
    const fs::path key = data_.path() / "orvane-seal" / "key";
    // The ending used when the sealing key is the only file to move. With a store present the text
    // must name two files, so the first block spells it out.
    const std::string start_over = "；如需重新开始，请移走该文件后重启 Orvane，再重新登录并保存 API 密钥";
    {
        // The three blocks build on one another: the key is damaged here, stays damaged while the
        // store is moved away, and is moved aside itself at the end.
        SCOPED_TRACE("a store sealed under the key");
        Credentials before;
        before.doubao = "sk-before";
        // The first save also creates the sealing key file, which the next line needs, since
        // resize_file fails on a path that does not exist.
        ASSERT_TRUE(save_credentials_to(credentials_file(), before, platform::CurrentUserSealer()));
        fs::resize_file(key, 7);
        ::testing::internal::CaptureStderr();
        open_store();
        EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                    HasSubstr("ORVANE_CREDENTIALS file unreadable: sealing key " + key.string() + " refused"));
        const CredentialsStore& store = *h.bindings.credentials->lock().value();
        EXPECT_EQ(store.unusable_seal_key(), key);
        // Names both files, because moving only the key would leave a store that no new key can
        // open.
        EXPECT_EQ(credentials_unreadable_notice(store),
                  "本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：" + platform::shown_path(key) +
                      "；如需重新开始，请移走该文件和 " + platform::shown_path(credentials_file()) +
                      " 后重启 Orvane，再重新登录并保存 API 密钥");
        h.window.invoke("save_api_key 0 sk-after-the-damage");
        // A store exists but cannot be read, so the save is refused outright to protect its
        // contents.
        EXPECT_EQ(h.window.print("api_key_save_state"), "3");
        EXPECT_EQ(h.window.print("notice_text"), "凭据文件读取失败，未写入新密钥。密封密钥无法使用：" + platform::shown_path(key) +
                                                     "；如需重新开始，请移走该文件和 " +
                                                     platform::shown_path(credentials_file()) +
                                                     " 后重启 Orvane，再重新登录并保存 API 密钥");
    }
    {
        SCOPED_TRACE("no store yet");
        // With no store on disk nothing can be overwritten, so opening succeeds and the damaged
        // key shows only when something has to be sealed.
        fs::rename(credentials_file(), keys_folder_.path() / "credentials.dpapi.old");
        open_store();
        ::testing::internal::CaptureStderr();
        h.window.invoke("save_api_key 0 sk-after-the-damage");
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_CREDENTIALS save failed: sealing key "));
        // State 2 and not 3: there is no unreadable store to protect, so the key is accepted for
        // this run and only its storage fails.
        EXPECT_EQ(h.window.print("api_key_save_state"), "2");
        EXPECT_EQ(h.window.print("api_key_status_text"), "仅本次运行可用 · 保存失败");
        // Here the notice names the key file alone and says the new key works for this run.
        EXPECT_EQ(h.window.print("notice_text"),
                  "密封密钥无法使用，新密钥仅本次运行可用。文件：" + platform::shown_path(key) + start_over);
    }
    {
        SCOPED_TRACE("the key moved aside");
        fs::rename(key, data_.path() / "orvane-seal" / "key.damaged");
        // The store is not reopened first. The same one now succeeds, so the sealing key is looked
        // up at save time and a new one is made when it is absent.
        h.window.invoke("save_api_key 0 sk-after-the-damage");
        EXPECT_EQ(h.window.print("api_key_save_state"), "1");
        const auto stored = load_credentials_from(credentials_file(), platform::CurrentUserSealer());
        ASSERT_TRUE(stored) << stored.error().display();
        EXPECT_EQ(stored->doubao, std::optional<std::string>("sk-after-the-damage"));
        // Still the 7 bytes it was cut to: recovery writes a new key and leaves the damaged one
        // for the user.
        EXPECT_EQ(fs::file_size(data_.path() / "orvane-seal" / "key.damaged"), 7u) << "kept as it was";
    }
}

// --- Appearance, onboarding, guide ------------------------------------------------------------

TEST_F(MeetingSettingsTest, AppearanceAndOnboardingAreStoredAndTheirFailuresOnlyLogged) {
    h.window.invoke("set_dark_mode true");
    h.window.invoke("finish_onboarding");
    EXPECT_THAT(h.window.file_text(), HasSubstr("dark_mode = true"));
    EXPECT_THAT(h.window.file_text(), HasSubstr("onboarding_complete = true"));
    // From here on every save fails, so the next two commands show what is left of a change that
    // cannot be stored.
    h.window.fail_saves = true;
    ::testing::internal::CaptureStderr();
    h.window.invoke("set_dark_mode false");
    h.window.invoke("finish_onboarding");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS appearance save failed: Permission denied (os error 13)\n"));
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS onboarding save failed: "));
    // The new appearance stays in force although it was not stored; there is no rollback.
    EXPECT_FALSE(h.window.shared().dark_mode);
    // These two failures go to the log only, so the user is not interrupted over a cosmetic
    // setting.
    EXPECT_EQ(h.window.print("notice_text"), "");
}

TEST_F(MeetingSettingsTest, TheKeyGuideOpensTheServicesPageAndShowsABrowserFailureLater) {
    auto launcher = std::make_shared<platform::MemoryLauncher>();
    std::vector<std::string> asked;
    h.bindings.launcher = launcher;
    // Records the path, language and service it is asked for and returns a fixed address, so the
    // test can tell what was requested apart from what was opened.
    h.bindings.service_page_url = [&](std::string_view path, bool english, std::optional<std::string_view> service)
        -> Result<std::string, std::string> {
        // A dash marks a call that came without a service name.
        asked.push_back(std::string(path) + (english ? " en " : " zh ") + std::string(service.value_or("-")));
        return std::string("https://orvane.example/guides/api-keys?lang=zh");
    };
    h.install();
    h.window.invoke("open_api_key_guide 3");
    EXPECT_THAT(asked, ElementsAre("/guides/api-keys zh qwen"));
    ASSERT_EQ(launcher->launched().size(), 1u);
    // The address is handed over as a separate argument, so its question mark and equals sign are
    // never read by a shell.
    EXPECT_EQ(launcher->launched()[0], (std::vector<std::string>{"xdg-open", "https://orvane.example/guides/api-keys?lang=zh"}));
    // The outcome of the launch reaches the window through the loop, so an empty error text means
    // something only after this has run.
    h.window.loop->run_pending();
    EXPECT_EQ(h.window.print("api_key_guide_error_text"), "");

    // Later launches report this failure. The text shown at the end is the launcher's own message,
    // passed through unchanged.
    launcher->set_outcome(platform::LaunchOutcome(
        fail(platform::LaunchError{platform::LaunchError::Kind::spawn_failed, "无法打开系统浏览器"})));
    window().set_english_ui(true);
    h.window.invoke("open_api_key_guide 1");
    // Index 1 has no page of its own, so the guide is asked for without a service name.
    EXPECT_EQ(asked.back(), "/guides/api-keys en -");
    h.window.loop->run_pending();
    EXPECT_EQ(h.window.print("api_key_guide_error_text"), "无法打开系统浏览器");
}

TEST_F(MeetingSettingsTest, TheKeyGuideWithoutAnAccountClientOrAddressSaysTheAddressIsInvalid) {
    // The harness supplies no address function by default, and a missing function must read the
    // same as one that reports an invalid address.
    h.window.invoke("open_api_key_guide 0");
    EXPECT_EQ(h.window.print("api_key_guide_error_text"), "服务网页地址无效");
    // Cleared so that the text expected at the end cannot be left over from the first half.
    window().set_api_key_guide_error_text("");
    h.bindings.service_page_url = [](std::string_view, bool, std::optional<std::string_view>) -> Result<std::string, std::string> {
        return fail(std::string("服务网页地址无效"));
    };
    h.install();
    h.window.invoke("open_api_key_guide 0");
    // Seen without running the loop: when no address is available nothing is launched, and the
    // error is shown at once.
    EXPECT_EQ(h.window.print("api_key_guide_error_text"), "服务网页地址无效");
}

// --- History export ---------------------------------------------------------------------------

TEST_F(MeetingSettingsTest, TwoExportsInARowKeepTheSecondNoticeForItsOwnFullTime) {
    const fs::path downloads = h.archive_folder.path() / "Downloads";
    h.bindings.downloads_folder = [downloads] { return downloads; };
    h.install();
    // Starting and stopping is the shortest way to a finished meeting record that can be exported.
    h.press_start();
    h.window.invoke("stop_translation");
    // The archive guard is a temporary that is released at the end of this statement, before the
    // export handler needs the archive.
    const std::string id = lock_archive(*h.archive)->sessions()[0].id;
    const std::string notice = "已导出到 " + (downloads / ("Orvane-" + id + ".srt")).string();

    // Timeline: this notice appears at 0 ms and is due to go at 1800. The second export at 1000 ms
    // restarts the time, so the text must last until 2800.
    h.window.invoke("export_history_session " + id);
    EXPECT_EQ(h.window.print("history_notice_text"), notice);
    EXPECT_TRUE(fs::exists(downloads / ("Orvane-" + id + ".srt")));
    h.window.loop->advance(std::chrono::milliseconds(1000));
    // The notice text is identical the second time, so comparing texts alone could not stop the
    // first timer from clearing it.
    h.window.invoke("export_history_session " + id);
    h.window.loop->advance(std::chrono::milliseconds(1000));  // the first notice's 1.8 s have passed
    EXPECT_EQ(h.window.print("history_notice_text"), notice);
    // 1000 + 1000 + 799 = 2799 ms since the first export, one short of the second notice's end.
    h.window.loop->advance(std::chrono::milliseconds(799));
    EXPECT_EQ(h.window.print("history_notice_text"), notice);
    // At 2800 ms the second notice has had its full 1.8 seconds and disappears.
    h.window.loop->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(h.window.print("history_notice_text"), "");
}

TEST_F(MeetingSettingsTest, AFailedExportStaysAndANewerNoticeIsNotClearedByAnOlderTimer) {
    h.window.invoke("export_history_session 20990101T000000.000Z-none");
    EXPECT_EQ(h.window.print("history_notice_text"), "导出失败：会话不存在");
    // Far beyond the 1.8 seconds of a success notice. A failure has no timer and stays until
    // something replaces it.
    h.window.loop->advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(h.window.print("history_notice_text"), "导出失败：会话不存在");

    window().set_english_ui(true);
    // Called directly with a Chinese and English pair; being a success text, it starts the timer.
    show_history_notice(h.bindings, window(), {"已导出到 /x.srt", "Exported to /x.srt"});
    // Another part of the program writes to the same property while the timer is running. The
    // timer may clear only the text it was started for.
    window().set_history_notice_text("something newer");
    // Long enough for the timer to fire, so the text survives because the timer left it alone, not
    // because it was still waiting.
    h.window.loop->advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(h.window.print("history_notice_text"), "something newer");
}

// Every failed export reads wholly in the interface language, the reason included: the English
// window said "Export failed: 没有可导出的字幕" for a venue record without a word, and a folder that
// could not be made was told in the system's English words in the Chinese window.
TEST_F(MeetingSettingsTest, AFailedExportIsToldInTheInterfaceLanguage) {
    const fs::path downloads = h.archive_folder.path() / "Downloads";
    h.bindings.downloads_folder = [downloads] { return downloads; };
    std::string venue_id;
    std::string meeting_id;
    // The archive's clock is fixed in these tests, so two different ids are needed to give the two
    // records different names.
    h.archive_environment->uuids = {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"};
    {
        // The guard lives only in this block, so the archive is free again when the export
        // commands run.
        auto archive = lock_archive(*h.archive);
        // No subtitle is ever added to this record, which is what makes its export fail.
        auto venue = archive->begin_session("doubao", "中文 → English", "venue", "zh", "en", std::nullopt);
        ASSERT_TRUE(venue.has_value()) << venue.error().display();
        venue_id = *venue;
        auto meeting = archive->begin_meeting_session("doubao", "中文 ⇄ English", "zh", "en");
        ASSERT_TRUE(meeting.has_value()) << meeting.error().display();
        meeting_id = *meeting;
        ASSERT_TRUE(archive->finish_active().has_value());
    }
    h.install();
    // The blocked folder has to come last, because the file that blocks it stays there for the
    // rest of the test.
    const struct {
        const char* name;
        std::string id;
        bool blocked_folder;
        std::string chinese;
        std::string english;
    } cases[] = {
        {"a venue record without a word", venue_id, false, "导出失败：没有可导出的字幕",
         "Export failed: There are no subtitles to export"},
        {"an unknown record", "20990101T000000.000Z-none", false, "导出失败：会话不存在",
         "Export failed: The session does not exist"},
        {"a Downloads folder that cannot be made", meeting_id, true, "导出失败：无法写入文件",
         "Export failed: The file could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain file with the folder's name makes creating the folder fail. The temporary stream
        // is closed at the end of the statement, so the file exists before the export.
        if (c.blocked_folder) std::ofstream(downloads) << "a file where the folder goes";
        // Exports again for each language, since the language in force during the export could
        // affect the notice that is stored.
        for (const bool english : {false, true}) {
            window().set_english_ui(english);
            ::testing::internal::CaptureStderr();
            h.window.invoke("export_history_session " + c.id);
            (void)::testing::internal::GetCapturedStderr();
            // The window shows the notice through the runtime-text localizer.
            EXPECT_EQ(ui::localize_runtime_text(h.window.print("history_notice_text"), english, 0),
                      english ? c.english : c.chinese);
        }
    }
}

// --- Device refresh ---------------------------------------------------------------------------

TEST_F(MeetingSettingsTest, ARefreshKeepsTheStoppedAndFailureStatusesVisible) {
    workers::AudioCatalogSources sources;
    // Leaves process listing out, so the worker does not depend on what runs on the test machine.
    sources.list_processes = nullptr;
    auto worker = workers::spawn_audio_catalog_worker("unused", 1, sources);
    ASSERT_TRUE(worker.has_value());
    h.bindings.catalog = catalog_port(std::shared_ptr<workers::AudioCatalogWorker>(std::move(*worker)), 1);
    h.install();
    // Only the idle text gives way to the refresh text. A stop, a failure or a running session
    // tells the user more, so those statuses must survive.
    const struct {
        std::string status;
        bool translating;
        std::string shown;
    } cases[] = {
        {"准备就绪", false, "正在刷新音频设备"}, {"已停止", false, "已停止"},   {"连接失败", false, "连接失败"},
        {"配置错误", false, "配置错误"},         {"会话已开始", true, "会话已开始"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        window().set_status_text(c.status);
        window().set_translating(c.translating);
        // An old cable test result may no longer fit the refreshed devices, so it has to be
        // cleared whatever the status is.
        window().set_hifi_cable_test_result_text("old");
        h.window.invoke("refresh_audio_devices");
        EXPECT_EQ(h.window.print("status_text"), c.shown);
        EXPECT_EQ(h.window.print("audio_devices_refreshing"), "true");
        EXPECT_EQ(h.window.print("hifi_cable_test_result_text"), "");
    }
}

TEST_F(MeetingSettingsTest, ARefreshWithoutACatalogWorkerSaysSoEverywhere) {
    // Set so that the handler can be seen to withdraw it; otherwise the window would go on waiting
    // for a detection that cannot happen.
    window().set_device_detection_requested(true);
    h.window.invoke("refresh_audio_devices");
    EXPECT_EQ(h.window.print("audio_devices_refreshing"), "false");
    EXPECT_EQ(h.window.print("device_detection_requested"), "false");
    // The refresh can be started from several places in the window, so the reason has to appear in
    // all three texts.
    for (const char* property : {"audio_devices_status_text", "hifi_cable_test_result_text", "notice_text"}) {
        EXPECT_EQ(h.window.print(property), "音频列表工作线程不可用") << property;
    }
}

TEST_F(MeetingSettingsTest, ARefreshAfterTheCatalogWorkerStoppedShowsThatReason) {
    workers::AudioCatalogSources sources;
    sources.list_processes = nullptr;
    auto spawned = workers::spawn_audio_catalog_worker("unused", 1, sources);
    ASSERT_TRUE(spawned.has_value());
    // The test keeps its own share of the worker, so it can stop it and probe its queue after the
    // port has been handed to the bindings.
    std::shared_ptr<workers::AudioCatalogWorker> worker(std::move(*spawned));
    h.bindings.catalog = catalog_port(worker, 1);
    h.install();
    // The worker's thread ends on its own time; its queue refuses requests once it has.
    worker->stop();
    // Bounds the wait, so a worker that never ends fails the test after 20 seconds and does not
    // hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A request that succeeds means the queue is still open, so this asks every 5 ms until it is
    // refused.
    while (worker->request().has_value() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(worker->request().has_value());

    window().set_device_detection_requested(true);
    // The requests made while waiting are not the window's, so the flag is put to a known value
    // before the handler runs.
    window().set_audio_devices_refreshing(false);
    h.window.invoke("refresh_audio_devices");
    EXPECT_EQ(h.window.print("audio_devices_refreshing"), "false");
    EXPECT_EQ(h.window.print("device_detection_requested"), "false");
    for (const char* property : {"audio_devices_status_text", "hifi_cable_test_result_text", "notice_text"}) {
        // The worker exists but refuses, so its own reason is shown and not the text for a missing
        // worker.
        EXPECT_EQ(h.window.print(property), "audio catalog worker closed") << property;
    }
}

// --- Qwen voice -------------------------------------------------------------------------------

TEST_F(MeetingSettingsTest, RealtimeCloneKeepsTheVoiceNameClearsTheSavedCloneAndStopsBothDirections) {
    {
        auto settings = h.window.settings->lock().value();
        settings->qwen_voice = "Serena";
        settings->qwen_realtime_clone = false;
        // Begins with a saved clone selected, so the pick has to change two settings together.
        settings->selected_qwen_clone = "vc-1";
    }
    // Entry 6 is the realtime clone, which sits in the same list as the named voices.
    h.window.invoke("select_saved_voice 6");
    const Settings stored = h.window.shared();
    // The named voice is kept although it is not in use now, so it is still known when the clone
    // is switched off.
    EXPECT_EQ(stored.qwen_voice, "Serena");
    EXPECT_TRUE(stored.qwen_realtime_clone);
    // The saved clone has to go, because resolving a voice with both clone modes set is an error.
    EXPECT_EQ(stored.selected_qwen_clone, "");
    EXPECT_THAT(h.window.file_text(), HasSubstr("qwen_realtime_clone = true"));
    // The voice is fixed when a session starts, so both directions are stopped and the status asks
    // for a new start.
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
    EXPECT_EQ(h.window.print("status_text"), "音色已更改，请重新开始翻译");
    EXPECT_EQ(h.window.print("voice_selection_notice_text"), "");
}

TEST_F(MeetingSettingsTest, VoicePicksThatChangeNothingOrComeWhileTranslatingSendNothing) {
    {
        auto settings = h.window.settings->lock().value();
        // Cindy is entry 2 in the list, so the first pick below repeats the stored choice.
        settings->qwen_voice = "Cindy";
        settings->qwen_realtime_clone = false;
    }
    window().set_voice_selection_notice_text("old");
    h.window.invoke("select_saved_voice 2");
    // Entry 7 leaves the settings as they are. Like the repeated pick it clears the old notice
    // without saving.
    h.window.invoke("select_saved_voice 7");
    EXPECT_EQ(h.window.print("voice_selection_notice_text"), "");
    EXPECT_EQ(h.window.save_attempts, 0);

    window().set_translating(true);
    h.window.invoke("select_saved_voice 0");
    EXPECT_EQ(h.window.print("voice_selection_notice_text"), "翻译中不能更改音色，请先停止翻译");
    // The window had moved to entry 0; the refusal puts it back to the voice still stored.
    EXPECT_EQ(h.window.print("qwen_voice_index"), "2");
    EXPECT_THAT(h.channel.drain(), IsEmpty());

    window().set_translating(false);
    h.window.fail_saves = true;
    h.window.invoke("select_saved_voice 0");
    EXPECT_EQ(h.window.print("voice_selection_notice_text"), "音色设置保存失败，请重试");
    // A voice that could not be stored is rolled back, and with nothing changed there is no reason
    // to stop the directions.
    EXPECT_EQ(h.window.shared().qwen_voice, "Cindy");
    EXPECT_THAT(h.channel.drain(), IsEmpty());
}

TEST(ResolveQwenVoice, StoredChoicesTurnIntoTheSessionsVoice) {
    // Builds a saved voice whose model matches the Qwen service, so that only the id and the
    // region decide whether it can be used.
    const auto clone = [](std::string id, QwenRegion region) {
        return SavedQwenVoice{"Mine", QwenClonedVoice{.voice_id = std::move(id),
                                                      .target_model = "qwen3.8-livetranslate-flash-realtime",
                                                      .scope = {region, ""},
                                                      .created_at = std::nullopt}};
    };
    struct Case {
        std::string name;
        ProviderKind service;
        std::function<void(Settings&)> arrange;
        // Besides an empty text for success, a question mark means that some error is expected but
        // its wording is not checked.
        std::string error;  // empty: success
        std::function<void(const VoiceSelection&)> check;
    };
    // The region must match exactly: "intl" selects Intl, while " intl" and "INTL" fall back to
    // Beijing without an error. A Doubao clone id resolves to an empty voice, and Gemini takes no
    // voice settings at all.
    const Case cases[] = {
        {"both modes", ProviderKind::QwenLiveTranslate,
         [](Settings& s) {
             s.qwen_realtime_clone = true;
             s.selected_qwen_clone = "vc-1";
         },
         "qwen voice modes cannot be combined", {}},
        {"missing clone", ProviderKind::QwenLiveTranslate,
         [](Settings& s) {
             // Realtime cloning is switched off first; otherwise the case would end at the
             // combined-modes error and never reach the search for the clone.
             s.qwen_realtime_clone = false;
             s.selected_qwen_clone = "vc-gone";
         },
         "saved qwen clone is missing; choose a voice in audio settings", {}},
        {"region with a space", ProviderKind::QwenLiveTranslate, [](Settings& s) { s.qwen_region = " intl"; }, "",
         [](const VoiceSelection& v) { EXPECT_EQ(v.qwen_region, std::optional(QwenRegion::Beijing)); }},
        {"region in capitals", ProviderKind::QwenLiveTranslate, [](Settings& s) { s.qwen_region = "INTL"; }, "",
         [](const VoiceSelection& v) { EXPECT_EQ(v.qwen_region, std::optional(QwenRegion::Beijing)); }},
        {"region intl", ProviderKind::QwenLiveTranslate, [](Settings& s) { s.qwen_region = "intl"; }, "",
         [](const VoiceSelection& v) { EXPECT_EQ(v.qwen_region, std::optional(QwenRegion::Intl)); }},
        {"saved clone", ProviderKind::QwenLiveTranslate,
         [&](Settings& s) {
             s.qwen_realtime_clone = false;
             s.qwen_clones = {clone("vc-1", QwenRegion::Beijing)};
             s.selected_qwen_clone = "vc-1";
         },
         "",
         [](const VoiceSelection& v) {
             // An ASSERT in a lambda leaves only the lambda, which is enough to keep the next line
             // from reading an empty optional.
             ASSERT_TRUE(v.qwen_clone.has_value());
             EXPECT_EQ(v.qwen_clone->voice_id, "vc-1");
         }},
        {"saved clone of the other region", ProviderKind::QwenLiveTranslate,
         [&](Settings& s) {
             s.qwen_realtime_clone = false;
             // The clone exists but belongs to Intl while the settings keep their default region,
             // so it must be refused and not used across regions.
             s.qwen_clones = {clone("vc-1", QwenRegion::Intl)};
             s.selected_qwen_clone = "vc-1";
         },
         "?", {}},
        {"Doubao fixed voice", ProviderKind::DoubaoAst, [](Settings& s) { s.doubao_voice = "zh_female_vv_uranus_bigtts"; },
         "", [](const VoiceSelection& v) { EXPECT_EQ(v.doubao_voice, std::optional<std::string>("zh_female_vv_uranus_bigtts")); }},
        {"Doubao clone id", ProviderKind::DoubaoAst, [](Settings& s) { s.doubao_voice = "S_doubao1"; }, "",
         [](const VoiceSelection& v) { EXPECT_EQ(v.doubao_voice, std::optional<std::string>("")); }},
        {"Gemini", ProviderKind::GeminiLiveTranslate, [](Settings&) {}, "",
         [](const VoiceSelection& v) { EXPECT_EQ(v, VoiceSelection{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from default settings in every round, so a case lists only what it changes.
        Settings settings;
        c.arrange(settings);
        const auto resolved = resolve_qwen_voice(c.service, settings, ProviderKeys{});
        if (c.error.empty()) {
            // Has to stop the test on failure, because the check that follows dereferences the
            // result.
            ASSERT_TRUE(resolved.has_value()) << resolved.error();
            c.check(*resolved);
        } else {
            ASSERT_FALSE(resolved.has_value());
            if (c.error != "?") {
                EXPECT_EQ(resolved.error(), c.error);
            }
        }
    }
}

// --- Interface language -----------------------------------------------------------------------

TEST_F(MeetingSettingsTest, EnglishThenChineseStoresZhAndRebuildsTheComposedTexts) {
    h.window.invoke("set_ui_language true");
    h.window.invoke("set_ui_language false");
    EXPECT_THAT(h.window.file_text(), HasSubstr("ui_language = \"zh\""));
    // One rebuild for each of the two changes. These lists hold texts composed in the interface
    // language, so translating the window alone would leave them in the old one.
    EXPECT_EQ(h.device_list_pushes, 2);
    EXPECT_THAT(h.route_labels, ElementsAre(true, false));
    EXPECT_EQ(h.history_shows, 2);
    // No history session is open yet, so only the list is shown again and no single session is
    // reloaded.
    EXPECT_THAT(h.history_sessions, IsEmpty());
    EXPECT_EQ(h.window.print("english_ui"), "false");

    // With a session open its page has to be rebuilt too, and the next change must ask for exactly
    // this id.
    window().set_history_session_id("20250601T101500.250Z-abc");
    h.window.invoke("set_ui_language true");
    EXPECT_THAT(h.history_sessions, ElementsAre("20250601T101500.250Z-abc"));
}

TEST_F(MeetingSettingsTest, AFailedLanguageSaveIsLoggedAndTheListsAreStillRebuilt) {
    h.window.fail_saves = true;
    // Language changes must also work without an archive; only the history part is skipped.
    h.bindings.archive = nullptr;
    h.install();
    ::testing::internal::CaptureStderr();
    h.window.invoke("set_ui_language true");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS language save failed: Permission denied (os error 13)\n"));
    // The language stays changed for this run even though the save failed.
    EXPECT_EQ(h.window.shared().ui_language, "en");
    EXPECT_EQ(h.device_list_pushes, 1);
    EXPECT_THAT(h.route_labels, ElementsAre(true));
    EXPECT_EQ(h.history_shows, 0);
}

// --- Qwen workspace ---------------------------------------------------------------------------

TEST_F(MeetingSettingsTest, AWorkspaceAddressIsStoredAndShownAsItsBareId) {
    // The id is the first label of the host. The spaces, the scheme, the rest of the host and the
    // path are all dropped, which leaves ws-abc123.
    h.window.invoke("check_qwen_workspace   wss://ws-abc123.cn-beijing.maas.aliyuncs.com/api-ws/v1/realtime  ");
    EXPECT_EQ(h.window.print("qwen_workspace_state"), "0");
    EXPECT_EQ(h.window.print("qwen_workspace"), "ws-abc123");
    EXPECT_THAT(h.window.file_text(), HasSubstr("qwen_workspace_id = \"ws-abc123\""));
    // The id is held in the settings and in the provider keys, and the handler must update both
    // together.
    EXPECT_EQ(h.bindings.keys->lock().value()->qwen_workspace_id, std::optional<std::string>("ws-abc123"));

    h.window.invoke("check_qwen_workspace ws-abc123");
    EXPECT_EQ(h.window.print("qwen_workspace_state"), "0");
    // Checking the same id again saves again: an unchanged value is not a reason to skip the
    // write.
    EXPECT_EQ(h.window.save_attempts, 2);

    window().set_qwen_workspace("   ");
    // Blank input is a valid way to remove the workspace. The settings then hold an empty text and
    // the keys hold no value.
    h.window.invoke("check_qwen_workspace    ");
    EXPECT_EQ(h.window.print("qwen_workspace"), "");
    EXPECT_EQ(h.window.shared().qwen_workspace_id, "");
    EXPECT_FALSE(h.bindings.keys->lock().value()->qwen_workspace_id);
}

TEST_F(MeetingSettingsTest, AnInvalidOrUnsavableWorkspaceChangesNothing) {
    const std::string before = h.window.file_text();
    // An id that begins with a hyphen is rejected, and that happens before anything is saved.
    h.window.invoke("check_qwen_workspace -abc");
    EXPECT_EQ(h.window.print("qwen_workspace_state"), "1");
    EXPECT_EQ(h.window.file_text(), before);

    h.window.fail_saves = true;
    ::testing::internal::CaptureStderr();
    h.window.invoke("check_qwen_workspace ws-1");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // State 2 tells a failed save apart from the invalid id, which gives 1.
    EXPECT_EQ(h.window.print("qwen_workspace_state"), "2");
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS save failed: "));
    // On a failed save neither the settings nor the keys may keep ws-1, or a session could use an
    // id that is gone after a restart.
    EXPECT_EQ(h.window.shared().qwen_workspace_id, "");
    EXPECT_FALSE(h.bindings.keys->lock().value()->qwen_workspace_id);
    EXPECT_EQ(h.window.file_text(), before);
}

TEST_F(MeetingSettingsTest, RemovingAVenueOutputHandsEditTwoToTheVenue) {
    std::vector<VenueEdit> edits;
    // Captures the edit in place of the venue code, because this handler only forwards it.
    h.bindings.venue_edit = [&](const VenueEdit& edit) { edits.push_back(edit); };
    h.install();
    h.window.invoke("remove_venue_output 3");
    // The first field is the edit's number, 2, and the second is the output index from the
    // command; the last two stay 0.
    EXPECT_THAT(edits, ElementsAre(VenueEdit{2, 3, 0, 0}));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(SaveInPlace, AFailedSaveWritesTheEditsOwnLine) {
    // Fails with a fixed text, so the whole log line, the newline included, can be compared
    // exactly.
    const SaveSettings failing = [](const Settings&) -> Status<IoError> {
        return fail(IoError{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"});
    };
    const struct {
        SettingsEdit edit;
        const char* line;
    } cases[] = {
        {SettingsEdit::General, "ORVANE_SETTINGS save failed: Permission denied (os error 13)\n"},
        {SettingsEdit::Appearance, "ORVANE_SETTINGS appearance save failed: Permission denied (os error 13)\n"},
        {SettingsEdit::Onboarding, "ORVANE_SETTINGS onboarding save failed: Permission denied (os error 13)\n"},
        {SettingsEdit::ConfigurationGuide,
         "ORVANE_SETTINGS configuration guide save failed: Permission denied (os error 13)\n"},
        {SettingsEdit::Language, "ORVANE_SETTINGS language save failed: Permission denied (os error 13)\n"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a line cannot be counted for the wrong edit.
        test::StderrCapture err;
        EXPECT_FALSE(save_in_place(failing, Settings{}, c.edit));
        // Ends the capture before the comparison, so that a failure message from the check itself
        // is not swallowed.
        err.restore();
        EXPECT_EQ(err.text(), c.line);
    }
    // A successful save returns true and writes nothing, so a line in the log always means a
    // failure.
    test::StderrCapture quiet;
    EXPECT_TRUE(save_in_place([](const Settings&) { return Status<IoError>{}; }, Settings{}, SettingsEdit::Language));
    quiet.restore();
    EXPECT_EQ(quiet.text(), "");
}

}  // namespace
}  // namespace orvane
