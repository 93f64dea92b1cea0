/*
 * Opens Windows sound and cable pages from the settings window and runs the cable format change.
 * The format change raises busy flags on the UI thread, works on a spawned worker and posts its
 * outcome back, where apply_hifi_cable_format_result lowers the flags, stores the routes under the
 * settings lock and refreshes the devices. Launcher callbacks take the same way home through post,
 * which skips the change if the window has gone.
 */
#include "bindings/settings/settings_shortcuts.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/launcher.hpp"
#include "windows_audio_setup/setup_state.hpp"
#include "windows_audio_setup/setup_workers.hpp"

namespace orvane {

// The thread is detached, so nobody joins it and the work must own all it uses. An exception
// leaving a thread would end the process, hence the catching wrapper; a thread that cannot be
// started comes back as an error text.
SpawnWorker detached_thread_spawner() {
    return [](std::function<void()> work) -> Status<std::string> {
        try {
            std::thread([work = std::move(work)] { run_catching_panic(work); }).detach();
            return {};
        } catch (const std::system_error& error) {
            return fail(std::string(error.what()));
        }
    };
}

// The caller holds the settings lock. The order matters: old verification is cleared first, then
// the routes are installed and saved, and the driver status is updated only when both steps
// succeeded.
Status<std::string> install_formatted_cable_routes(ui::MainWindow& window, Settings& locked,
                                                   const AudioDriverDetection& detection, const SaveSettings& save,
                                                   const UpdateDriverStatus& update_driver_status) {
    // A new format invalidates an earlier cable test.
    locked.windows_cables_verified.clear();
    ORVANE_TRY(install_windows_audio_routes(locked, detection, save));
    if (auto saved = save(locked); !saved) return fail(saved.error().display());
    if (update_driver_status) update_driver_status(window, locked, detection);
    return {};
}

void apply_hifi_cable_format_result(const ui::WeakWindow& window, const SharedSettings& settings,
                                    const SaveSettings& save, const UpdateDriverStatus& update_driver_status,
                                    const Result<AudioDriverDetection, std::string>& outcome) {
    const auto shown = window.upgrade();
    if (!shown) return;
    // The flags come down before the outcome is examined, so success and failure alike leave the
    // controls usable.
    shown->set_audio_setup_busy(false);
    shown->set_hifi_cable_test_running(false);
    Status<std::string> applied;
    if (outcome) {
        // The lock lasts for this block only and is released before the refresh handler is invoked
        // below.
        auto locked = lock_settings(*settings);
        applied = install_formatted_cable_routes(*shown, *locked, *outcome, save, update_driver_status);
    } else {
        applied = fail(outcome.error());
    }
    if (applied) {
        shown->set_hifi_cable_test_passed(true);
        shown->invoke_refresh_audio_devices();
        return;
    }
    // The precise error goes to the log; the user gets a fixed notice in the interface language.
    log_line(LogStream::Err, "ORVANE_HIFI", "automatic_configuration_failed error=" + applied.error());
    shown->set_text_in_language(ui::Prop::hifi_cable_test_result_text,
                                {kHifiFormatFailedNotice, kHifiFormatFailedNoticeEnglish});
}

SettingsShortcuts::SettingsShortcuts(ui::WeakWindow window, SettingsShortcutDeps deps)
    : window_(std::move(window)), deps_(std::move(deps)) {}

// Callable from a launcher thread: the closure carries a weak window and upgrades it only when it
// runs on the UI loop.
void SettingsShortcuts::post(std::function<void(ui::MainWindow&)> change) {
    deps_.loop->post([window = window_, change = std::move(change)] {
        if (const auto shown = window.upgrade()) change(*shown);
    });
}

void SettingsShortcuts::open_sound_control_panel() {
    if (!window_.upgrade()) return;
    deps_.launcher->start(kSoundPanelProgram, {}, [self = shared_from_this()](const platform::LaunchOutcome& outcome) {
        // Only a failure to start the program is shown; other kinds of launch error are ignored
        // here.
        if (outcome || outcome.error().kind != platform::LaunchError::Kind::spawn_failed) return;
        self->post([text = outcome.error().text](ui::MainWindow& window) {
            window.set_hifi_cable_test_result_text(text);
        });
    });
}

void SettingsShortcuts::open_microphone_privacy_settings() {
    if (!window_.upgrade()) return;
    deps_.launcher->start(kSoundPanelProgram, {kMicrophonePermissionTab},
                          [self = shared_from_this()](const platform::LaunchOutcome& outcome) {
                              if (outcome) return;
                              // The toast is touched only inside the posted change, and self keeps
                              // its owner alive until that has run.
                              self->post([self](ui::MainWindow& window) {
                                  self->toast_.show(window, self->window_, self->deps_.loop.get(),
                                                    {kMicrophonePermissionToast, kMicrophonePermissionToastEnglish});
                              });
                          });
}

void SettingsShortcuts::open_cable_download_page() {
    if (!window_.upgrade()) return;
    deps_.launcher->open_url(kCableDownloadPage, [self = shared_from_this()](const platform::LaunchOutcome& outcome) {
        if (outcome) return;
        self->post([text = outcome.error().text](ui::MainWindow& window) {
            window.set_hifi_cable_test_result_text(text);
        });
    });
}

void SettingsShortcuts::set_hifi_cable_format() {
    const auto window = window_.upgrade();
    if (!window) return;
    // The busy flag is set below before any work starts, so a second click during a format change
    // ends here.
    if (window->get_translating() || window->get_venue_running() || window->get_audio_setup_busy() ||
        window->get_audio_devices_refreshing()) {
        return;
    }
    window->set_audio_setup_busy(true);
    window->set_hifi_cable_test_running(true);
    // Earlier passes are withdrawn at the start, so a failed change cannot leave an old success on
    // display.
    window->set_hifi_cable_test_passed(false);
    window->set_hifi_cable_test_result_text("");
    window->set_hifi_cable_check_passed(false);

    // The closure copies its dependencies instead of holding this object, and a weak window lets
    // the window close while the worker runs.
    auto report = [loop = deps_.loop, weak = window_, settings = deps_.settings, save = deps_.save,
                   update = deps_.update_driver_status](HifiFormatOutcome outcome) {
        loop->post([weak, settings, save, update, outcome = std::move(outcome)] {
            apply_hifi_cable_format_result(weak, settings, save, update, outcome);
        });
    };
    // The busy flags must come down whatever happens to the work.
    ApplyHifiFormat apply = [apply = deps_.apply_format](const std::optional<WindowsAudioRoutes>&) {
        // Empty until apply returns. If apply throws, the next line fills in a failure, so the
        // dereference below has a value and the worker still reports.
        std::optional<HifiFormatOutcome> outcome;
        if (!run_catching_panic([&] { outcome = apply(); })) outcome = fail(std::string("hifi cable format task panicked"));
        return std::move(*outcome);
    };
    auto spawned = deps_.spawn([apply = std::move(apply), report] { hifi_cable_format_worker(apply, report); });
    // With no worker there is nobody to call report, so the failure is applied directly; this
    // already runs on the UI thread.
    if (!spawned) {
        apply_hifi_cable_format_result(window_, deps_.settings, deps_.save, deps_.update_driver_status,
                                       fail("cannot start the format task: " + spawned.error()));
    }
}

std::shared_ptr<SettingsShortcuts> install_settings_shortcuts(const std::shared_ptr<ui::MainWindow>& window,
                                                              SettingsShortcutDeps deps) {
    // The object must be owned by a shared_ptr, because its methods call shared_from_this. The
    // window's handlers own it, while it holds the window weakly, so that link forms no cycle.
    auto shortcuts = std::make_shared<SettingsShortcuts>(ui::WeakWindow(window), std::move(deps));
    window->on_open_sound_control_panel([shortcuts] { shortcuts->open_sound_control_panel(); });
    window->on_open_microphone_privacy_settings([shortcuts] { shortcuts->open_microphone_privacy_settings(); });
    window->on_open_cable_download_page([shortcuts] { shortcuts->open_cable_download_page(); });
    window->on_set_hifi_cable_format([shortcuts] { shortcuts->set_hifi_cable_format(); });
    return shortcuts;
}

}  // namespace orvane
