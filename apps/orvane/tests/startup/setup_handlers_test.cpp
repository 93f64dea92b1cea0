// Installing the virtual devices, the usage page, the configuration guide and its completion.
#include "startup/setup_handlers.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvane/platform/launcher.hpp"
#include "settings_test_support.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using ::testing::HasSubstr;
using ui::MainWindow;

// The fixture gives each test a headless window, a UI loop that moves only when the test runs it,
// and a temporary settings folder. A test passes make() just the dependencies it wants to replace,
// then raises window callbacks as a click would and checks the window's properties.
class SetupHandlersTest : public ::testing::Test {
protected:
    SetupHandlersTest() {
        // The settings file is written below APPDATA, so pointing it at the temporary folder lets
        // a test read the saved file and keeps the user's own settings untouched.
        env.set("APPDATA", folder.path().string());
        window->set_windows_platform(true);
    }

    std::shared_ptr<SetupHandlers> make(SetupHandlerDeps deps) {
        // The defaults are filled in before the deps are moved into the handlers. Sharing the
        // fixture's loop and settings is what lets a test drive the loop and look at the stored
        // settings afterwards.
        if (!deps.loop) deps.loop = loop;
        if (!deps.settings) deps.settings = settings;
        auto handlers = std::make_shared<SetupHandlers>(ui::WeakWindow(window), std::move(deps));
        register_install_handler(*window, handlers);
        register_usage_page_handler(*window, handlers);
        register_finish_guide_handler(*window, handlers);
        // Without this reference, a test that ignores the return value would drop the last owner
        // and its callbacks would find no object.
        kept = handlers;
        return handlers;
    }

    // A guide-ready window: signed in, onboarding done, nothing open.
    void make_idle() {
        window->set_signed_in(true);
        window->set_onboarding_visible(false);
    }

    // Members are destroyed in reverse order: the handlers go before the window, settings and loop
    // they work with, and the environment goes before the folder it points to.
    test::TempDir folder;
    test::ScopedEnv env;
    std::shared_ptr<ui::ManualUiLoop> loop = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    SharedSettings settings = std::make_shared<Guarded<Settings>>();
    // The window's handlers hold their object weakly; start-up keeps it.
    std::shared_ptr<SetupHandlers> kept;
};

TEST_F(SetupHandlersTest, TwoInstallClicksStartOneInstaller) {
    // The fake spawn only stores the work, so the test decides when the "background" part runs and
    // can look at the window while an installation is still pending.
    std::vector<std::function<void()>> workers;
    int installs = 0;
    auto handlers = make(SetupHandlerDeps{
        .run_installer = [&]() -> Status<std::string> {
            ++installs;
            return {};
        },
        .spawn = [&](std::function<void()> work) -> Status<std::string> {
            workers.push_back(std::move(work));
            return {};
        }});
    int refreshes = 0;
    window->on_refresh_audio_devices([&] { ++refreshes; });
    window->set_virtual_device_prompt_visible(true);

    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    // The first click has already set the installing flag, and the flag makes this second one a
    // no-op: one worker is stored, not two.
    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    ASSERT_EQ(workers.size(), 1U);
    EXPECT_TRUE(window->get_virtual_devices_installing());
    EXPECT_FALSE(window->get_virtual_device_prompt_visible());
    EXPECT_EQ(window->get_status_text(), "正在安装虚拟声卡；系统音频将短暂中断");

    workers[0]();
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(window->get_virtual_devices_installing()) << "the result arrives through the UI loop";
    // The worker only posts its result. Clearing the flag and asking for a device refresh happen
    // when the loop runs, which keeps window changes on the UI side.
    loop->run_pending();
    EXPECT_FALSE(window->get_virtual_devices_installing());
    EXPECT_EQ(refreshes, 1);
}

// A refused worker thread used to end the program and leave "installing" set.
TEST_F(SetupHandlersTest, RefusedWorkerEndsTheInstallationWithItsReason) {
    // The installer itself would succeed, so the failure shown can only come from the refused
    // worker.
    make(SetupHandlerDeps{.run_installer = []() -> Status<std::string> { return {}; },
                          .spawn = [](std::function<void()>) -> Status<std::string> {
                              return fail(std::string("Resource temporarily unavailable"));
                          }});
    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    // The loop has not run: a refused worker is handled within the click itself. The installing
    // flag has to be cleared here, since a flag left set would block later clicks. The devices
    // stay marked as missing.
    EXPECT_FALSE(window->get_virtual_devices_installing());
    EXPECT_TRUE(window->get_virtual_devices_missing());
    EXPECT_EQ(test::text_of(*window, "notice_text"), "虚拟声卡安装失败：failed to spawn thread: Resource temporarily unavailable");
}

// With the sound server away, Install ran the installer, whose "虚拟声卡安装失败：Cannot enumerate
// Windows audio driver identities" replaced the outage's notice. It now tells the outage: at once
// when the server is away at the click, and in place of the failure when it went meanwhile.
TEST_F(SetupHandlersTest, AnInstallWhileTheSoundServerIsAwayTellsTheOutage) {
    // The handlers ask through a reference to this variable, so changing it between steps acts as
    // the server going away and coming back.
    bool away = true;
    std::vector<std::function<void()>> workers;
    int installs = 0;
    make(SetupHandlerDeps{.run_installer =
                              [&]() -> Status<std::string> {
                                  ++installs;
                                  return fail(std::string("驱动安装失败（7），请查看系统提示"));
                              },
                          .spawn =
                              [&](std::function<void()> work) -> Status<std::string> {
                                  workers.push_back(std::move(work));
                                  return {};
                              },
                          .sound_server_away = [&away] { return away; }});
    window->set_notice_text("声音服务不可用，恢复后会自动重新连接");
    window->set_virtual_device_prompt_visible(true);
    // The click is refused before any worker is made, but it still closes the prompt and replaces
    // the general outage notice with one that says why installing is not possible.
    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    EXPECT_TRUE(workers.empty()) << "nothing is installed while the server is away";
    EXPECT_FALSE(window->get_virtual_devices_installing());
    EXPECT_FALSE(window->get_virtual_device_prompt_visible());
    EXPECT_EQ(window->get_notice_text(), "声音服务不可用，恢复前无法安装虚拟声卡");

    // Started while the server answered, failed after it went.
    away = false;
    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    ASSERT_EQ(workers.size(), 1U);
    // The server goes away after the click was accepted and before the work runs. The installer
    // still runs and fails, but its message is dropped for the outage, so the state has to be
    // asked for again after the click.
    away = true;
    workers[0]();
    loop->run_pending();
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(window->get_virtual_devices_installing());
    EXPECT_EQ(window->get_notice_text(), "声音服务不可用，恢复前无法安装虚拟声卡");

    // With the server back a failure is the installer's own.
    away = false;
    ui::WindowAccess::raise(*window, ui::CallbackId::install_virtual_audio_devices, {});
    ASSERT_EQ(workers.size(), 2U);
    workers[1]();
    loop->run_pending();
    EXPECT_EQ(window->get_notice_text(), "虚拟声卡安装失败：驱动安装失败（7），请查看系统提示");
}

// A reset settings file brings the onboarding wizard back, where the user installs the devices;
// the install's success cleared the notice of where the old file went before anyone read it.
TEST_F(SetupHandlersTest, ASuccessfulInstallKeepsTheStartUpFileNoticesAndClearsTheRest) {
    struct Case {
        const char* notice;
        const char* after;
    };
    // The first two rows show that the settings notice is kept with and without the path of the
    // saved file. The last two concern devices and are cleared, because a successful install makes
    // them out of date.
    const Case cases[] = {
        {"设置文件无法读取，已改用默认设置；原文件已保存为 ~/.config/Orvane/settings.toml.unreadable-1",
         "设置文件无法读取，已改用默认设置；原文件已保存为 ~/.config/Orvane/settings.toml.unreadable-1"},
        {"设置文件无法读取，已改用默认设置", "设置文件无法读取，已改用默认设置"},
        {"本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：~/x", "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：~/x"},
        {"本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：~/k",
         "本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：~/k"},
        {"虚拟声卡安装失败：module-null-sink refused", ""},
        {"对方音频来源不可用：gone", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        window->set_notice_text(c.notice);
        // A default-constructed status means success. The result is applied directly, without a
        // worker or the loop, because only the treatment of the notice matters here.
        apply_driver_install_result(*window, Status<std::string>{});
        EXPECT_EQ(window->get_notice_text(), c.after);
        EXPECT_FALSE(window->get_virtual_devices_missing());
    }
}

TEST_F(SetupHandlersTest, GuideOpensOnTheFirstTickOnWhichNothingIsInTheWay) {
    auto handlers = make({});
    // Without this the window would be held back by its sign-in and onboarding state, and the
    // single blockers below would prove nothing.
    make_idle();
    struct Blocker {
        const char* name;
        // Passing true puts the obstacle in place and false removes it, which is why the
        // signed-out row inverts its argument.
        std::function<void(bool)> set;
    };
    const Blocker blockers[] = {
        {"signed out", [&](bool on) { window->set_signed_in(!on); }},
        {"onboarding", [&](bool on) { window->set_onboarding_visible(on); }},
        {"settings", [&](bool on) { window->set_settings_open(on); }},
        {"sign-in", [&](bool on) { window->set_sign_in_open(on); }},
        {"install prompt", [&](bool on) { window->set_virtual_device_prompt_visible(on); }},
        {"translating", [&](bool on) { window->set_translating(on); }},
        {"venue running", [&](bool on) { window->set_venue_running(on); }},
        {"preparation", [&](bool on) { window->set_audio_preparation_pending(on); }},
        {"venue page", [&](bool on) { window->set_active_mode(on ? 2 : 0); }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        blocker.set(true);
        handlers->show_configuration_guide_when_idle();
        EXPECT_FALSE(window->get_configuration_guide_visible());
        // Each obstacle is removed before the next is tried, so every row shows that its own
        // condition is enough to hold the guide back.
        blocker.set(false);
    }
    // The same call now opens the guide, so the blocked attempts only postponed it and did not use
    // it up.
    handlers->show_configuration_guide_when_idle();
    EXPECT_TRUE(window->get_configuration_guide_visible());
    EXPECT_TRUE(handlers->guide_shown());
}

TEST_F(SetupHandlersTest, GuideTimerTicksEveryHalfSecond) {
    auto handlers = make({});
    const auto timer = start_configuration_guide_timer(*loop, handlers);
    loop->advance(std::chrono::milliseconds(499));
    // Becoming idle opens nothing by itself. The guide waits for the tick, which comes with the
    // next millisecond, at 500.
    make_idle();
    EXPECT_FALSE(window->get_configuration_guide_visible());
    loop->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(window->get_configuration_guide_visible());
}

TEST_F(SetupHandlersTest, FailedSaveKeepsTheGuideAwayForThisRunOnly) {
    auto handlers = make(SetupHandlerDeps{.save = [](const Settings&) -> Status<IoError> {
        return fail(IoError{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"});
    }});
    ::testing::internal::CaptureStderr();
    ui::WindowAccess::raise(*window, ui::CallbackId::finish_configuration_guide, {});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS configuration guide save failed: Permission denied (os error 13)\n"));
    // The flag is set in memory although the save failed. This is what keeps the guide away for
    // the rest of the run, while the file does not record it.
    EXPECT_TRUE(settings->lock().value()->configuration_coach_complete);

    // The window has to be idle for the next check to mean anything: a signed-out window would
    // hide the guide whatever the flag says.
    make_idle();
    handlers->show_configuration_guide_when_idle();
    EXPECT_FALSE(window->get_configuration_guide_visible());
}

TEST_F(SetupHandlersTest, FinishedGuideIsSaved) {
    // The real saver is used here, and it writes into the temporary folder through the APPDATA
    // value set by the fixture.
    make(SetupHandlerDeps{.save = default_settings_saver()});
    ui::WindowAccess::raise(*window, ui::CallbackId::finish_configuration_guide, {});
    EXPECT_THAT(test::read_file(folder.path() / "Orvane" / "settings.toml"), HasSubstr("configuration_coach_complete = true"));
}

// A fake xdg-open first on PATH that appends its argument to a file and exits with `code`.
class FakeBrowserProgram {
public:
    // The exit code chooses between a browser that starts (0) and one that fails. The environment
    // is the fixture's own, so the changed PATH is not tied to the life of this object.
    FakeBrowserProgram(test::ScopedEnv& env, const test::TempDir& folder, int code) : log_(folder.path() / "opened.txt") {
        const auto bin = folder.path() / "bin";
        std::filesystem::create_directories(bin);
        const auto script = bin / "xdg-open";
        // The script appends instead of overwriting, so a second launch would show as a second
        // line. It records the argument before it exits, even with a failing code.
        test::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\nexit " +
                                     std::to_string(code) + "\n");
        ::chmod(script.c_str(), 0755);
        // The folder comes first so that this script is found before an installed xdg-open. The
        // old PATH stays behind it for other programs, and the fallback avoids building a string
        // from a null pointer when PATH is unset.
        env.set("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    }
    // Before the script has run there is no file, and the empty string lets callers poll for the
    // launch.
    std::string opened() const { return std::filesystem::exists(log_) ? test::read_file(log_) : std::string(); }

private:
    std::filesystem::path log_;
};

TEST_F(SetupHandlersTest, UsagePageOpensAtTheOfficialOriginWithoutAnAccountClient) {
    FakeBrowserProgram browser(env, folder, 0);
    make(SetupHandlerDeps{.open_in_browser = browser_opener(platform::system_launcher())});
    ui::WindowAccess::raise(*window, ui::CallbackId::open_usage_page, {});
    // The browser is a separate process, so the test keeps the loop running until the log has
    // content, for 20 seconds at most.
    ASSERT_TRUE(loop->run_until([&] { return !browser.opened().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(browser.opened(), "https://account.orvane.example/account/usage\n");
}

TEST_F(SetupHandlersTest, UsagePageUsesTheAccountClientsOrigin) {
    auto handlers = make(SetupHandlerDeps{.service_web_origin = [] {
        return std::optional<std::string>("https://svc.example:8443/some/path?q=1");
    }});
    // Just the scheme, host and port of the client's address are kept. Its path and query are
    // replaced by the usage page's own path, and the explicit port must survive.
    EXPECT_EQ(handlers->usage_page_url(), "https://svc.example:8443/account/usage");
}

TEST_F(SetupHandlersTest, FailingBrowserIsShownOnTheAccountPage) {
    FakeBrowserProgram browser(env, folder, 3);
    make(SetupHandlerDeps{.open_in_browser = browser_opener(platform::system_launcher())});
    ui::WindowAccess::raise(*window, ui::CallbackId::open_usage_page, {});
    // The exit code of 3 is known only after the process ends, and the message reaches the window
    // through the loop, so the test waits for the text and not for the launch.
    ASSERT_TRUE(loop->run_until([&] { return !test::text_of(*window, "account_status_text").empty(); },
                                std::chrono::seconds(20)));
    EXPECT_EQ(test::text_of(*window, "account_status_text"), "无法打开浏览器：无法打开系统浏览器");
}

}  // namespace
}  // namespace orvane
