// Start-up's steps on the headless window in their order: the callbacks start-up registers
// (with the binders' own), and handlers that are registered even without their objects.
#include "startup/app_startup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvane/platform/launcher.hpp"
#include "settings_test_support.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using ui::CallbackId;
using ui::WindowAccess;

// Runs the start-up steps against a temporary folder, a loop moved by hand and a launcher that
// records commands. Tests set `env` and `settings` first, then call run_steps or
// run_steps_capturing, then look at the window.
class AppStartupTest : public ::testing::Test {
protected:
    // Points the configuration folder at the temporary one, so the user's own settings and archive
    // are not touched, and clears both key variables so that keys on the developer's machine can't
    // change the results.
    AppStartupTest() {
        env.set("APPDATA", folder.path().string());
        env.set("ORVANE_DOUBAO_API_KEY", std::nullopt);
        env.set("DOUBAO_TRANSLATE_API_KEY", std::nullopt);
    }
    // A worker's result left unrun on the loop holds the handlers' context, the loop among it:
    // ending the loop drops it, so nothing keeps the loop and start-up's objects alive.
    ~AppStartupTest() override {
        startup.reset();
        loop->end();
    }

    // Every step main() runs, without device threads; `arguments` are the program's own.
    void run_steps(std::vector<std::string> arguments = {"orvane"}) {
        // The settings are handed over here, so a test that changes them must do so before this
        // call.
        startup.emplace(loop, launcher, settings);
        startup->load_credentials();
        startup->create_command_channel();
        startup->attach_window(window);
        startup->push_first_values(false);
        startup->register_callbacks(CallbackStage::FirstValuesShown);
        startup->open_archive();
        startup->register_callbacks(CallbackStage::ArchiveOpened);
        startup->push_service_values("");
        startup->build_device_choices(nullptr, false, nullptr);
        startup->register_callbacks(CallbackStage::DeviceChoicesBuilt);
        startup->start_route_timers();
        startup->push_readiness_values(std::nullopt);
        startup->bind_settings();
        startup->create_account_client();
        startup->register_callbacks(CallbackStage::AccountClientCreated);
        startup->show_driver_status();
        startup->register_callbacks(CallbackStage::DriverStatusShown);
        startup->bind_keys();
        std::vector<char*> argv;
        // Loops by reference because argv points into the strings themselves; pointers into copies
        // would dangle after each turn. `arguments` is this method's own parameter and lives until
        // every step is done.
        for (auto& argument : arguments) argv.push_back(argument.data());
        startup->open_hifi_guide_if_asked(static_cast<int>(argv.size()), argv.data());
        startup->show_account_client_state();
        startup->start_account_timers();
        startup->bind_voices();
        startup->register_callbacks(CallbackStage::VenueInstalled);
        startup->start_device_timers();
        startup->start_late_timers();
        startup->finish();
    }

    // run_steps with its diagnostics lines taken off the test's output.
    struct Output {
        std::string out;
        std::string err;
    };
    // Both captures end before this returns. GoogleTest allows one capture per stream at a time,
    // so a test can start its own only after this call.
    Output run_steps_capturing(std::vector<std::string> arguments = {"orvane"}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        run_steps(std::move(arguments));
        Output output;
        output.out = ::testing::internal::GetCapturedStdout();
        output.err = ::testing::internal::GetCapturedStderr();
        return output;
    }

    test::TempDir folder;
    test::ScopedEnv env;
    // Time on this loop passes only when a test advances it, so timers fire without real waiting.
    std::shared_ptr<ui::ManualUiLoop> loop = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<platform::MemoryLauncher> launcher = std::make_shared<platform::MemoryLauncher>();
    std::shared_ptr<ui::MainWindow> window = ui::MainWindow::create_headless();
    Settings settings;
    // Stays empty until run_steps fills it, which gives each test time to set its environment and
    // settings first. Building it in the constructor would be too early.
    std::optional<AppStartup> startup;
};

TEST_F(AppStartupTest, RegistersItsHandlersAndTheBindersCallbacks) {
    const std::string out = run_steps_capturing().out;

    // A selection of callbacks, not the full table. It mixes those of start-up with those of the
    // binders, since a missing binding step would leave only the latter without a handler.
    for (const CallbackId id :
         {CallbackId::open_microphone_privacy_settings, CallbackId::open_history_session,
          CallbackId::install_virtual_audio_devices, CallbackId::finalize_history_session,
          CallbackId::set_hifi_cable_format, CallbackId::open_cable_download_page, CallbackId::open_sound_control_panel,
          CallbackId::select_doubao_voice, CallbackId::open_usage_page, CallbackId::finish_configuration_guide,
          // the binders'
          CallbackId::set_speak_monitor_enabled, CallbackId::set_speak_monitor_volume,
          CallbackId::preview_speak_monitor_volume, CallbackId::meeting_language_selected,
          CallbackId::select_qwen_meeting_language, CallbackId::refresh_meeting_languages,
          CallbackId::select_cloned_voice,
          // what the settings Account and API usage page raises
          CallbackId::sync_account, CallbackId::load_sign_in_methods, CallbackId::start_google_binding,
          CallbackId::begin_phone_binding, CallbackId::start_recharge, CallbackId::reopen_browser, CallbackId::copy_text,
          CallbackId::set_access_mode, CallbackId::sign_out}) {
        // The callback's name is added to the failure message, because the loop would otherwise
        // not tell which one lacks a handler.
        EXPECT_TRUE(WindowAccess::has_handler(*window, id)) << ui::callback_info(id).name;
    }
    // The line states only whether each credential is present. The doubao entry is false because
    // the fixture cleared its variables.
    EXPECT_THAT(out, ::testing::HasSubstr("ORVANE_CREDENTIALS doubao=false qwen=false qwen_workspace=false gemini=false\n"));
    EXPECT_THAT(out, ::testing::HasSubstr("ORVANE_WINDOW title=Orvane\n"));
    EXPECT_EQ(window->get_status_text(), "空闲");
    EXPECT_TRUE(window->get_sign_in_required());
    // Follows from the APPDATA value set in the constructor: the temporary folder, then Orvane,
    // then settings.toml.
    EXPECT_EQ(test::text_of(*window, "settings_file_path"), (folder.path() / "Orvane" / "settings.toml").string());
    EXPECT_EQ(test::text_of(*window, "notice_text"), "请选择至少一路可用音频来源，并检查输出设备");
}

// The cable guide opens over a window that already shows what start-up found: the
// interface language, the devices and the keys (the last values before it).
TEST_F(AppStartupTest, TheCableGuideOpensOnlyAfterTheStartUpValues) {
    env.set("ORVANE_DOUBAO_API_KEY", "doubao-test-key");
    settings.ui_language = "en";
    struct AtOpening {
        bool english = false;
        std::string key_status;
        bool sign_in_required = false;
        int guide_step = -1;
    };
    std::optional<AtOpening> seen;
    // The observer runs at the moment a property changes, so it records what the window showed as
    // the guide opened. Reading the window after run_steps would also pass if those values came
    // later.
    WindowAccess::set_change_observer(*window, [&](ui::Prop prop) {
        // Skips changes to other properties, the guide's closing and any second opening, so `seen`
        // keeps the first opening only.
        if (prop != ui::Prop::hifi_cable_guide_open || !window->get_hifi_cable_guide_open() || seen) return;
        seen = AtOpening{window->get_english_ui(),
                         test::text_of(*window, "api_key_status_text"), window->get_sign_in_required(),
                         static_cast<int>(WindowAccess::number(*window, ui::Prop::hifi_guide_step))};
    });
    run_steps_capturing({"orvane", "--hifi-setup"});
    // The observer refers to the local `seen`, while the window belongs to the fixture and
    // outlives this body. Clearing it keeps later changes, such as those during teardown, from
    // writing to a dead variable.
    WindowAccess::set_change_observer(*window, {});
    // Must stop the test here when it fails, because the lines below read `seen` without checking
    // it again.
    ASSERT_TRUE(seen) << "the guide never opened";
    EXPECT_TRUE(seen->english);
    EXPECT_EQ(seen->key_status, "已配置密钥");
    EXPECT_TRUE(seen->sign_in_required);
    EXPECT_EQ(seen->guide_step, 0);
}

TEST_F(AppStartupTest, WithoutTheSetUpOptionNoGuideOpens) {
    // The option given begins with the real one but is longer. It must be compared as a whole; a
    // prefix match would open the guide.
    run_steps_capturing({"orvane", "--hifi-setup-later"});
    EXPECT_FALSE(window->get_hifi_cable_guide_open());
}

TEST_F(AppStartupTest, HistoryHandlerIsRegisteredWithoutAnArchive) {
    // A file where the configuration folder should be: the archive cannot be opened.
    test::write_file(folder.path() / "Orvane", "not a folder");
    const std::string err = run_steps_capturing().err;
    EXPECT_THAT(err, ::testing::HasSubstr("ORVANE_ARCHIVE unavailable: "));
    EXPECT_TRUE(WindowAccess::has_handler(*window, CallbackId::open_history_session));
    EXPECT_TRUE(WindowAccess::has_handler(*window, CallbackId::finalize_history_session));
    // Nothing is checked after these two calls: the point is that the handlers cope with the
    // absent archive and return, even for a session id that doesn't exist.
    WindowAccess::raise(*window, CallbackId::open_history_session, {QStringLiteral("missing")});
    WindowAccess::raise(*window, CallbackId::finalize_history_session, {});
}

TEST_F(AppStartupTest, TimersRunOnTheLoop) {
    run_steps_capturing();
    // Both flags are set before time moves, so the timers find a running session and the elapsed
    // text counts up.
    window->set_translating(true);
    window->set_session_started(true);
    ::testing::internal::CaptureStderr();
    loop->advance(std::chrono::milliseconds(250));
    // Together with the 250 ms before it, 65.25 seconds have passed; shown in whole seconds that
    // is 01:05.
    loop->advance(std::chrono::seconds(65));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(window->get_elapsed_text(), "01:05");
    EXPECT_EQ(test::text_of(*window, "translation_audio_queue_text"), "Translation audio queued: disconnected");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// An address that isn't accepted leaves a message in the account status, yet the usage page still
// opens, at the built-in service address instead of the refused one.
TEST_F(AppStartupTest, RefusedServiceAddressLeavesNoAccountClient) {
    // Has to be set before the steps run, since the account client is created during them.
    env.set("ORVANE_SERVER_URL", "ftp://account.example");
    run_steps_capturing();
    EXPECT_EQ(test::text_of(*window, "account_status_text"), "Orvane 服务地址无效，请检查 ORVANE_SERVER_URL");
    WindowAccess::raise(*window, CallbackId::open_usage_page, {});
    // Stops the test if nothing was launched, so the indexing below can't run past the end of the
    // list.
    ASSERT_EQ(launcher->launched().size(), 1U);
    EXPECT_EQ(launcher->launched()[0], (std::vector<std::string>{"xdg-open", "https://account.orvane.example/account/usage"}));
}

TEST_F(AppStartupTest, UsagePageUnderTheConfiguredService) {
    env.set("ORVANE_SERVER_URL", "https://127.0.0.1:9443");
    run_steps_capturing();
    EXPECT_EQ(test::text_of(*window, "account_status_text"), "");
    WindowAccess::raise(*window, CallbackId::open_usage_page, {});
    ASSERT_EQ(launcher->launched().size(), 1U);
    // Element 0 of a recorded command is the program and element 1 its argument, here the page to
    // open.
    EXPECT_EQ(launcher->launched()[0][1], "https://127.0.0.1:9443/account/usage");
}

}  // namespace
}  // namespace orvane
