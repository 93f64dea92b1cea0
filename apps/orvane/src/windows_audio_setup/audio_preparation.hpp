// The start button with audio preparation: when the other side is heard through the Hi-Fi
// Cable, a start first forces the cable to stereo 48 kHz on a worker thread and only then
// starts the session (the device refresh timer does that once the preparation is ready); the
// click also settles the managed start admission and warms the account and node data. A
// preparation belongs to the selection it was made for: a changed selection, a cancel or a
// newer click makes its result stale.
//
// Thread contract: the handler and the result step run on the UI thread; the format and the
// prefetch run on threads of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bindings/settings/settings_shortcuts.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "windows_audio_setup/setup_workers.hpp"

namespace orvane {

inline constexpr char kPreparingAudioStatus[] = "正在准备音频…";
inline constexpr char kPreparingAudioStatusEnglish[] = "Preparing audio…";
inline constexpr char kPreparationSelectionChanged[] = "Audio or account selection changed; start again";
inline constexpr char kPreparationFailedText[] =
    "音频准备失败，请在音频设备设置中重新检测 Hi-Fi Cable，或检查 Windows 声音设置后重试。";
inline constexpr char kPreparationFailedTextEnglish[] =
    "Audio preparation failed. Re-detect Hi-Fi Cable under Audio devices, or check Windows Sound settings, then "
    "retry.";

using StartAdmission = std::shared_ptr<const PreparedManagedRoute>;

// What the start prefetch is given: the admission, the service index (0 to 3) and whether the
// node is chosen automatically (managed access with the automatic node).
struct StartPrefetch {
    StartAdmission admission;
    int service_index = 0;
    bool auto_node = false;
};

struct AudioPreparationDeps {
    std::shared_ptr<ui::UiLoop> loop;
    SharedSettings settings;
    SaveSettings save = default_settings_saver();
    std::optional<SessionCommands> commands;
    // The managed route's start admission for the route configuration; the error text (never
    // shown). Empty: there is no route configuration, and a click clears the admission.
    std::function<Result<StartAdmission, std::string>()> managed_route_for_quick_start;
    // Warms the account and node data for a start; runs on a worker thread of its own.
    std::function<void(const ui::WeakWindow& window, const StartPrefetch& prefetch)> prefetch_account_and_node;
    // Forces the Hi-Fi Cable format for the expected routes; runs on the worker thread.
    ApplyHifiFormat apply_format;
    UpdateDriverStatus update_driver_status = [](ui::MainWindow&, const Settings&, const AudioDriverDetection&) {};
    SpawnWorker spawn = detached_thread_spawner();
    // Whether the sound server is away (it was reached and is gone); empty: never.
    std::function<bool()> sound_server_away;
};

// The job a preparation hands its worker and gets back with the result.
struct PreparationJob {
    WindowsAudioRoutes routes;
    int generation = 0;
};

// The click phase: prints "ORVANE_START phase=click mark_ms=N" (since the process-wide start
// mark); unless a venue runs, the set-up is busy or the cable guide is open, stores the start
// admission for the next start (none without a route configuration, when signed out or when the
// route cannot be prepared) and starts the prefetch with it.
void prepare_start_admission(const ui::WeakWindow& window, const AudioPreparationDeps& deps);

// The start button's handler (start_with_audio_preparation). While the sound server is away
// the start is refused at once, saying why: "无法开始：声音服务不可用" in the status line,
// "声音服务不可用，恢复前无法开始翻译" in the notice line.
void on_start_with_audio_preparation(const ui::WeakWindow& window, const std::shared_ptr<const AudioPreparationDeps>& deps);

// The worker's result on the UI thread: a stale result only clears the busy flags; a success is
// accepted while the selection it was made for holds (routes installed, settings saved, the
// preparation marked ready for the device refresh timer); anything else is a failure with
// "ORVANE_HIFI start_preflight_failed error=<text>" and the failure text in the notice.
void show_audio_preparation_result(ui::MainWindow& window, const AudioPreparationDeps& deps, const PreparationJob& job,
                                   const HifiFormatOutcome& outcome);

// Registers start_with_audio_preparation.
void install_audio_preparation_handler(const std::shared_ptr<ui::MainWindow>& window,
                                       std::shared_ptr<const AudioPreparationDeps> deps);

}  // namespace orvane
