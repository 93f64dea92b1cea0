// Setting up the machine and guiding a new user: installing the program's virtual audio
// devices, opening the account's usage page, opening the configuration guide once the window
// is idle, and remembering that the guide was finished.
//
// Thread contract: the handlers and the timer run on the UI thread; the installer runs on a
// worker thread and reaches the window only through the UI loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/browser.hpp"
#include "account/official_origins.hpp"
#include "bindings/settings/settings_shortcuts.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

inline constexpr char kUsagePagePath[] = "/account/usage";
inline constexpr char kInstallingVirtualDevicesText[] = "正在安装虚拟声卡；系统音频将短暂中断";
inline constexpr char kVirtualDevicesInstalledText[] = "虚拟声卡已安装，正在刷新设备";
inline constexpr std::chrono::milliseconds kConfigurationGuideInterval{500};

// Runs the elevated installer of the virtual devices and waits for it; blocking, worker thread
// only. Nothing, or the failure text.
using RunDriverInstaller = std::function<Status<std::string>()>;
// The installer's outcome on the UI thread: ends the installing state, shows the outcome and
// asks for fresh device lists.
using ApplyDriverInstallResult = std::function<void(ui::MainWindow&, const Status<std::string>&)>;

// The installer's outcome on the UI thread: installing ends. Success prints
// "ORVANE_DRIVERS installed_on_startup=true", clears the missing flag and the notice (but a
// start-up notice about the settings file or the key store, is_startup_file_notice), shows
// "虚拟声卡已安装，正在刷新设备" and refreshes the device lists; failure prints
// "ORVANE_DRIVERS install unavailable: <text>" on standard error, sets the missing flag and shows
// "虚拟声卡安装失败：<text>" in the notice line.
void apply_driver_install_result(ui::MainWindow& window, const Status<std::string>& outcome);

struct SetupHandlerDeps {
    std::shared_ptr<ui::UiLoop> loop = {};
    SharedSettings settings = {};
    SaveSettings save = default_settings_saver();
    RunDriverInstaller run_installer = {};
    ApplyDriverInstallResult apply_install_result = apply_driver_install_result;
    SpawnWorker spawn = detached_thread_spawner();
    OpenInBrowser open_in_browser = {};
    // The account client's web origin; empty (or none) without a client.
    std::function<std::optional<std::string>()> service_web_origin = {};
    // Whether the sound server is away (reached once and gone now); empty: never.
    std::function<bool()> sound_server_away = {};
};

class SetupHandlers : public std::enable_shared_from_this<SetupHandlers> {
public:
    SetupHandlers(ui::WeakWindow window, SetupHandlerDeps deps);

    // Ignored while an installation runs; otherwise marks it running and starts the installer
    // on a worker thread. A worker that cannot start reports its failure like the installer.
    // While the sound server is away nothing is installed (the cables live in the server): the
    // prompt closes and the notice line says "声音服务不可用，恢复前无法安装虚拟声卡" in place
    // of the server's own notice, which the route watch takes down when the server is back; an
    // installer that fails while the server is away says the same instead of its failure.
    void install_virtual_audio_devices();
    // Opens "/account/usage" under the service's web origin; "无法打开浏览器：…" when it fails.
    void open_usage_page();
    // Timer body: opens the guide on the first tick on which nothing else is in the way, once
    // per run, never after it was finished.
    void show_configuration_guide_when_idle();
    // Stores configuration_coach_complete; a failed save is logged and the guide stays away for
    // this run only.
    void finish_configuration_guide();

    bool guide_shown() const { return guide_shown_; }
    // The usage page's address.
    std::string usage_page_url() const;

private:
    ui::WeakWindow window_;
    SetupHandlerDeps deps_;
    bool guide_shown_ = false;
};

// Registers install_virtual_audio_devices (once the archive is open).
void register_install_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers);
// Registers open_usage_page (with the late start-up callbacks).
void register_usage_page_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers);
// Registers finish_configuration_guide (with the late start-up callbacks).
void register_finish_guide_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers);
// The 500 ms guide timer.
std::unique_ptr<ui::UiTimer> start_configuration_guide_timer(ui::UiLoop& loop,
                                                             const std::shared_ptr<SetupHandlers>& handlers);

}  // namespace orvane
