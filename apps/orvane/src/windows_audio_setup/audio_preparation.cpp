#include "windows_audio_setup/audio_preparation.hpp"

#include <chrono>

#include "bindings/fault_texts.hpp"
#include "engine/engine_loop.hpp"
#include "orvane/core/log.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {
namespace {

constexpr char kMeetingBusSource[] = "meeting-bus";
constexpr char kReadyStatus[] = "准备就绪";

void clear_start_admission(const AudioPreparationDeps& deps) {
    if (deps.commands) deps.commands->set_start_admission(nullptr);
}

void fail_preparation(ui::MainWindow& window, const std::string& error) {
    log_line(LogStream::Err, "ORVANE_HIFI", "start_preflight_failed error=" + error);
    window.set_audio_preparation_pending(false);
    window.set_audio_setup_busy(false);
    window.set_status_text(kReadyStatus);
    const ui::BilingualText text{kPreparationFailedText, kPreparationFailedTextEnglish};
    window.set_text_in_language(ui::Prop::hifi_cable_test_result_text, text);
    window.set_text_in_language(ui::Prop::notice_text, text);
}

// The selection a successful preparation is accepted for; settings lock held.
bool selection_holds(const ui::MainWindow& window, const Settings& settings, const PreparationJob& job) {
    return settings.listen_source == kMeetingBusSource && settings.windows_audio == job.routes &&
           window.get_signed_in() && window.get_active_mode() == 0 &&
           window.get_provider_index() == window.get_prepared_provider_index() &&
           window.get_managed_access() == window.get_prepared_managed_access();
}

}  // namespace

void prepare_start_admission(const ui::WeakWindow& weak, const AudioPreparationDeps& deps) {
    const auto shown = weak.upgrade();
    if (!shown) return;
    ui::MainWindow& window = *shown;
    const auto now = std::chrono::steady_clock::now();
    const auto mark = shared_start_mark(*system_engine_clock());
    log_linef(LogStream::Err, "ORVANE_START", "phase=click mark_ms={}",
              std::chrono::duration_cast<std::chrono::milliseconds>(now - mark).count());
    if (window.get_venue_running() || window.get_audio_setup_busy() || window.get_hifi_cable_guide_open()) return;
    if (!deps.managed_route_for_quick_start || !window.get_signed_in()) {
        clear_start_admission(deps);
        return;
    }
    auto admission = deps.managed_route_for_quick_start();
    if (!admission) {
        clear_start_admission(deps);
        return;
    }
    if (deps.commands) deps.commands->set_start_admission(*admission);
    int service = window.get_provider_index();
    if (service < 0 || service >= 4) service = 0;
    const StartPrefetch prefetch{*admission, service,
                                 window.get_managed_access() && window.get_translation_node_index() == 0};
    if (!deps.prefetch_account_and_node) return;
    auto started = deps.spawn([run = deps.prefetch_account_and_node, weak, prefetch] {
        run(weak, prefetch);
    });
    if (!started) log_line(LogStream::Err, "ORVANE_START", "prefetch not started: " + started.error());
}

void on_start_with_audio_preparation(const ui::WeakWindow& weak, const std::shared_ptr<const AudioPreparationDeps>& deps) {
    const auto window = weak.upgrade();
    if (!window) return;
    if (window->get_audio_setup_busy() || window->get_hifi_cable_guide_open() || window->get_venue_running()) {
        window->set_translating(false);
        return;
    }
    if (deps->sound_server_away && deps->sound_server_away()) {
        window->set_translating(false);
        window->set_status_text(kSoundServerAwayStartStatus);
        // The outage's notice as the refused start words it: it goes when the server is back.
        window->post_notice(ui::NoticeOwner::sound_server, kSoundServerAwayStartNotice);
        return;
    }
    prepare_start_admission(weak, *deps);
    const Settings settings = *lock_settings(*deps->settings);
    if (settings.listen_source != kMeetingBusSource || !window->get_signed_in() || window->get_balance_insufficient()) {
        window->invoke_toggle_translation();
        return;
    }
    window->set_translating(false);
    const PreparationJob job{settings.windows_audio, window->get_audio_preparation_generation() + 1};
    window->set_audio_preparation_generation(job.generation);
    window->set_audio_preparation_pending(true);
    window->set_prepared_provider_index(window->get_provider_index());
    window->set_prepared_managed_access(window->get_managed_access());
    window->set_prepared_route_key(audio_preferences_fingerprint(settings));
    window->set_audio_setup_busy(true);
    window->set_hifi_cable_test_running(true);
    window->set_hifi_cable_test_result_text("");
    window->set_text_in_language(ui::Prop::status_text, {kPreparingAudioStatus, kPreparingAudioStatusEnglish});

    auto deliver = [deps, weak, job](HifiFormatOutcome outcome) {
        deps->loop->post([deps, weak, job, outcome = std::move(outcome)] {
            if (const auto shown = weak.upgrade()) show_audio_preparation_result(*shown, *deps, job, outcome);
        });
    };
    auto started = deps->spawn([deps, job, deliver] { audio_preflight_worker(job.routes, deps->apply_format, deliver); });
    // Without a worker the preparation ends at once, as a failure like any other.
    if (!started) show_audio_preparation_result(*window, *deps, job, fail("failed to spawn thread: " + started.error()));
}

void show_audio_preparation_result(ui::MainWindow& window, const AudioPreparationDeps& deps, const PreparationJob& job,
                                   const HifiFormatOutcome& outcome) {
    window.set_hifi_cable_test_running(false);
    if (!window.get_audio_preparation_pending() || window.get_audio_preparation_generation() != job.generation) {
        window.set_audio_setup_busy(false);
        return;
    }
    if (!outcome) {
        fail_preparation(window, outcome.error());
        return;
    }
    Status<std::string> applied;
    {
        auto locked = lock_settings(*deps.settings);
        if (!selection_holds(window, *locked, job)) {
            applied = fail(std::string(kPreparationSelectionChanged));
        } else {
            applied = install_formatted_cable_routes(window, *locked, *outcome, deps.save, deps.update_driver_status);
        }
    }
    if (!applied) {
        fail_preparation(window, applied.error());
        return;
    }
    window.set_hifi_cable_test_passed(true);
    window.set_audio_preparation_waiting(true);
    window.invoke_refresh_audio_devices();
}

void install_audio_preparation_handler(const std::shared_ptr<ui::MainWindow>& window,
                                       std::shared_ptr<const AudioPreparationDeps> deps) {
    window->on_start_with_audio_preparation(
        [weak = ui::WeakWindow(window), deps = std::move(deps)] { on_start_with_audio_preparation(weak, deps); });
}

}  // namespace orvane
