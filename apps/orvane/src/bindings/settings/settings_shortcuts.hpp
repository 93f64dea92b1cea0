// The four shortcut buttons of the audio set-up cards: the sound panel (pavucontrol), the
// microphone permission page (pavucontrol's input devices), the virtual-cable download page in
// the browser, and applying the Hi-Fi Cable format on a background thread.
//
// Thread contract: the handlers run on the UI thread and never wait for a child process: the
// launcher's waiter reports the outcome, which is posted back to the UI thread, and the window
// is touched only there while it exists.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bindings/passing_toast.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane::platform {
class Launcher;
}

namespace orvane {

// VB-Audio's virtual cable page, at its ASIO Bridge download section.
inline constexpr char kCableDownloadPage[] = "https://vb-audio.com/Cable/#DownloadASIOBridge";
inline constexpr char kSoundPanelProgram[] = "pavucontrol";
inline constexpr char kMicrophonePermissionTab[] = "--tab=4";
inline constexpr char kMicrophonePermissionToast[] = "请在 Windows 设置中允许桌面应用访问麦克风";
inline constexpr char kMicrophonePermissionToastEnglish[] = "Allow desktop apps to access the microphone in Windows Settings";
inline constexpr char kHifiFormatFailedNotice[] =
    "暂时未能完成配置。请关闭正在使用 Hi-Fi Cable 的应用后重试，也可以手动设置。";
inline constexpr char kHifiFormatFailedNoticeEnglish[] =
    "Couldn't complete setup. Close any apps using Hi-Fi Cable and try again, or use manual settings.";

// Forces both Hi-Fi Cable endpoints to 48 kHz stereo (apply_hifi_cable_format without a
// selection); runs on a background thread. The detection of the final state, or a text for the
// log.
using ApplyHifiCableFormat = std::function<Result<AudioDriverDetection, std::string>()>;
// Refreshes the driver status display from the settings and a detection; UI thread, settings
// lock held by the caller.
using UpdateDriverStatus = std::function<void(ui::MainWindow&, const Settings&, const AudioDriverDetection&)>;
// Runs `work` on a new background thread; the error text when no thread could be started.
using SpawnWorker = std::function<Status<std::string>(std::function<void()> work)>;
SpawnWorker detached_thread_spawner();

// A new Hi-Fi Cable format applied to the locked settings: the earlier cable test's fingerprint
// is dropped (windows_cables_verified empty), the routes are installed and the settings saved,
// and the driver status display refreshed. The route or save error text.
Status<std::string> install_formatted_cable_routes(ui::MainWindow& window, Settings& locked,
                                                   const AudioDriverDetection& detection, const SaveSettings& save,
                                                   const UpdateDriverStatus& update_driver_status);

// On the UI thread with the window present: clears audio_setup_busy and
// hifi_cable_test_running. A detection is applied under the settings lock: the earlier cable
// test's fingerprint is dropped (windows_cables_verified empty), the routes are installed and
// the settings saved, and the driver status display refreshed; then the Hi-Fi Cable test is
// marked passed and the device lists refresh. A failure, also of the routes or the save, writes
// "ORVANE_HIFI automatic_configuration_failed error=<text>" and shows the failure notice.
void apply_hifi_cable_format_result(const ui::WeakWindow& window, const SharedSettings& settings,
                                    const SaveSettings& save, const UpdateDriverStatus& update_driver_status,
                                    const Result<AudioDriverDetection, std::string>& outcome);

struct SettingsShortcutDeps {
    std::shared_ptr<ui::UiLoop> loop;
    std::shared_ptr<platform::Launcher> launcher;
    SharedSettings settings;
    ApplyHifiCableFormat apply_format;
    SpawnWorker spawn = detached_thread_spawner();
    SaveSettings save = default_settings_saver();
    UpdateDriverStatus update_driver_status = [](ui::MainWindow&, const Settings&, const AudioDriverDetection&) {};
};

class SettingsShortcuts : public std::enable_shared_from_this<SettingsShortcuts> {
public:
    SettingsShortcuts(ui::WeakWindow window, SettingsShortcutDeps deps);

    // Starts the sound panel; a start that fails shows the system's reason in
    // hifi_cable_test_result_text. Its exit status is not looked at.
    void open_sound_control_panel();
    // Starts the input-device page; a failed start or a non-zero exit shows the permission toast
    // for kToastDuration.
    void open_microphone_privacy_settings();
    // Opens the download page; a failure shows "无法打开系统浏览器" in hifi_cable_test_result_text.
    void open_cable_download_page();
    // Refused (silently) while a meeting or venue session runs, a set-up step is busy or the
    // device lists refresh; otherwise marks the set-up busy and applies the format on a new
    // thread. A thread that cannot start, or work that panics, reports a failure like any other.
    void set_hifi_cable_format();

private:
    void post(std::function<void(ui::MainWindow&)> change);

    ui::WeakWindow window_;
    SettingsShortcutDeps deps_;
    PassingToast toast_;
};

// Registers the four handlers on `window`.
std::shared_ptr<SettingsShortcuts> install_settings_shortcuts(const std::shared_ptr<ui::MainWindow>& window,
                                                              SettingsShortcutDeps deps);

}  // namespace orvane
