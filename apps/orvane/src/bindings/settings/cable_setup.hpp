// The cable set-up actions of the audio settings and the Hi-Fi Cable guide: the cable test from
// click to result, and the automatic Windows audio set-up flag the guide sets when dismissed.
//
// Thread contract: the handlers and result steps run on the UI thread; the cable test runs on a
// worker thread of its own and reaches the window only through the UI loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bindings/settings/settings_shortcuts.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

inline constexpr char kBothCablesMustBeReadyText[] = "Both cables must be ready; check driver status and sample rates";
inline constexpr char kDevicesChangedDuringTestText[] = "Audio devices changed during the test; detect again";
// The passed test names the devices the meeting app must pick: this build's two cables.
inline constexpr char kCableCheckPassedText[] =
    "线路信号与隔离检测通过。请将会议软件的麦克风设为 OrvaneVirtualMic，扬声器设为 OrvaneMeetingBus。";
inline constexpr char kCableCheckPassedTextEnglish[] =
    "Cable signal and isolation check passed. Use OrvaneVirtualMic as the meeting microphone and OrvaneMeetingBus as "
    "its speaker.";

struct CableSetupDeps {
    std::shared_ptr<ui::UiLoop> loop;
    SharedSettings settings;
    SaveSettings save = default_settings_saver();
    SpawnWorker spawn = detached_thread_spawner();
    std::function<Result<AudioDriverDetection, std::string>()> detect;
    std::function<Status<std::string>(const WindowsAudioRoutes&)> line_test;
};

// The cable test's worker body: detects, runs the line test, detects again and, when nothing
// changed, stores the detected pairs and the fingerprint under the settings lock and installs
// the routes. Nothing, or the text to show.
Status<std::string> run_cable_test_worker(const CableSetupDeps& deps);

// UI step: clears audio_setup_busy; success sets hifi_cable_check_passed, clears the notice and
// shows the detail text in the interface language; failure clears the flag and shows the text in
// the notice line. Then the device lists refresh.
void show_cable_test_result(const ui::WeakWindow& window, const Status<std::string>& result);

class CableSetupBindings : public std::enable_shared_from_this<CableSetupBindings> {
public:
    CableSetupBindings(ui::WeakWindow window, CableSetupDeps deps);

    // detect_virtual_cables: refused while a session or set-up step runs; drops the stored
    // fingerprint (saving first) and starts the test on a worker thread.
    void test_virtual_cables();
    // set_windows_audio_auto: stores windows_audio_auto and mirrors it in the window; a failed
    // save shows its text in the notice line.
    void set_windows_audio_auto();
    // The settings half of dismissing the Hi-Fi Cable recommendation (the window has no
    // property for it): stores the flag and saves; a failed save shows its text.
    void dismiss_hifi_recommendation();

private:
    ui::WeakWindow window_;
    CableSetupDeps deps_;
};

// Registers detect_virtual_cables and set_windows_audio_auto.
std::shared_ptr<CableSetupBindings> install_cable_setup(const std::shared_ptr<ui::MainWindow>& window,
                                                        CableSetupDeps deps);

}  // namespace orvane
