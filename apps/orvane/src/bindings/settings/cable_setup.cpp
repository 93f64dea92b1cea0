/*
 * Runs the virtual cable test on a worker thread and keeps its outcome in the settings and the
 * window. A test first withdraws the earlier pass, then detects, tests and detects again, and
 * stores the fingerprint of the tested devices as the new pass. The busy flag, raised before the
 * worker starts, blocks a second test until show_cable_test_result lowers it. Worker and handlers
 * share the settings through their lock.
 */
#include "bindings/settings/cable_setup.hpp"

#include "bindings/fault_texts.hpp"
#include "orvane/core/thread.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {

Status<std::string> run_cable_test_worker(const CableSetupDeps& deps) {
    const auto first = ORVANE_TRY(deps.detect());
    const std::string fingerprint = driver_identity_fingerprint(first);
    if (fingerprint.empty()) return fail(std::string(kBothCablesMustBeReadyText));
    ORVANE_TRY(deps.line_test(first.routes));
    // The line test takes time in which a device can be unplugged or replaced, so the pass counts
    // only if a second detection gives the same fingerprint.
    const auto again = ORVANE_TRY(deps.detect());
    if (driver_identity_fingerprint(again) != fingerprint) return fail(std::string(kDevicesChangedDuringTestText));

    // Locked only now, so handlers that need the settings are not held up during detection and
    // line test.
    auto locked = lock_settings(*deps.settings);
    ORVANE_TRY(apply_detected_cables_to_settings(*locked, again, deps.save));
    locked->windows_audio = again.routes;
    locked->windows_audio_auto = true;
    locked->windows_cables_verified = fingerprint;
    if (auto saved = deps.save(*locked); !saved) {
        // A pass that could not be saved must not count in memory either.
        locked->windows_cables_verified.clear();
        return fail(saved.error().display());
    }
    return install_windows_audio_routes(*locked, again, deps.save);
}

void show_cable_test_result(const ui::WeakWindow& window, const Status<std::string>& result) {
    const auto shown = window.upgrade();
    if (!shown) return;
    shown->set_audio_setup_busy(false);
    if (result) {
        shown->set_hifi_cable_check_passed(true);
        shown->set_notice_text("");
        shown->set_text_in_language(ui::Prop::hifi_cable_status_detail,
                                    {kCableCheckPassedText, kCableCheckPassedTextEnglish});
    } else {
        shown->set_hifi_cable_check_passed(false);
        shown->set_notice_text(result.error());
    }
    // Runs after a failure too, so the device lists are read again whatever the test found.
    shown->invoke_refresh_audio_devices();
}

CableSetupBindings::CableSetupBindings(ui::WeakWindow window, CableSetupDeps deps)
    : window_(std::move(window)), deps_(std::move(deps)) {}

void CableSetupBindings::test_virtual_cables() {
    const auto window = window_.upgrade();
    if (!window) return;
    if (window->get_translating() || window->get_venue_running() || window->get_audio_setup_busy()) return;
    window->set_audio_setup_busy(true);
    window->set_hifi_cable_check_passed(false);
    {
        auto locked = lock_settings(*deps_.settings);
        // The old pass is withdrawn and saved before the test starts, so a run that fails or is
        // cut short cannot leave it standing. The block then frees the lock, which the worker
        // needs for its own result.
        locked->windows_cables_verified.clear();
        if (auto saved = deps_.save(*locked); !saved) {
            window->set_audio_setup_busy(false);
            window->set_notice_text("保存设置失败：" + settings_save_fault_text(saved.error()));
            return;
        }
    }
    // The worker gets its own copy of the dependencies and a weak window, so it relies on neither
    // this object nor the window outliving it.
    auto spawned = deps_.spawn([deps = deps_, weak = window_] {
        std::optional<Status<std::string>> result;
        // The busy flag must come down whatever happens to the work.
        if (!run_catching_panic([&] { result = run_cable_test_worker(deps); })) {
            result = fail(std::string("cable test task panicked"));
        }
        // The window belongs to the UI thread, so the result is posted to the loop; `result` is
        // filled on both paths above.
        deps.loop->post([weak, result = std::move(*result)] { show_cable_test_result(weak, result); });
    });
    // Without a worker nothing would be posted, so the failure is shown from here, which also
    // lowers the busy flag.
    if (!spawned) show_cable_test_result(window_, fail("failed to spawn thread: " + spawned.error()));
}

void CableSetupBindings::set_windows_audio_auto() {
    auto locked = lock_settings(*deps_.settings);
    locked->windows_audio_auto = true;
    const auto window = window_.upgrade();
    if (!window) return;
    if (auto saved = deps_.save(*locked); !saved) {
        window->set_notice_text("保存设置失败：" + settings_save_fault_text(saved.error()));
        return;
    }
    // Reached only after a successful save, so the window does not show a choice that was not
    // stored.
    window->set_windows_audio_auto_setup(true);
}

void CableSetupBindings::dismiss_hifi_recommendation() {
    auto locked = lock_settings(*deps_.settings);
    locked->hifi_recommendation_dismissed = true;
    const auto window = window_.upgrade();
    if (!window) return;
    if (auto saved = deps_.save(*locked); !saved) window->set_notice_text("保存设置失败：" + settings_save_fault_text(saved.error()));
}

std::shared_ptr<CableSetupBindings> install_cable_setup(const std::shared_ptr<ui::MainWindow>& window,
                                                        CableSetupDeps deps) {
    auto bindings = std::make_shared<CableSetupBindings>(ui::WeakWindow(window), std::move(deps));
    // The handlers hold the bindings weakly: the caller must keep the returned pointer, or these
    // callbacks do nothing.
    window->on_detect_virtual_cables([weak = std::weak_ptr(bindings)] {
        if (const auto b = weak.lock()) b->test_virtual_cables();
    });
    window->on_set_windows_audio_auto([weak = std::weak_ptr(bindings)] {
        if (const auto b = weak.lock()) b->set_windows_audio_auto();
    });
    return bindings;
}

}  // namespace orvane
