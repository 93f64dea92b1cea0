// The route settings on the main window: a 250 ms UI timer that shows the node the automatic
// choice takes for the active service and, while the program is idle, signed in and in
// managed mode, probes the route in the background when it changed or its last probe is 30 s
// old (one probe at a time, each within 12 s).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/account_client.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/core/result.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "workers/task_worker.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kRouteSettingsInterval{250};

// The probe the tick last started. UI thread only.
struct LastRouteProbe {
    SignInSnapshot key;
    ProviderKind provider = ProviderKind::DoubaoAst;
    std::string mode;
    ui::UiLoop::Clock::time_point started;
};

// What the timer's ticks share. UI thread only, apart from `in_flight`, which the probe's
// result closure clears.
struct RouteSettingsState {
    AccountClient client;
    std::shared_ptr<ui::UiLoop> loop;
    std::optional<LastRouteProbe> last_probe;
    std::shared_ptr<std::atomic<bool>> in_flight = std::make_shared<std::atomic<bool>>(false);
    // Seams for tests; empty: the private runtime and the system's threads.
    workers::RuntimeBuilder runtime;
    workers::ThreadStarter starter;
};

// What a probe's result is checked against when it arrives.
struct RouteProbeContext {
    std::optional<SignInSnapshot> key;
    ProviderKind provider = ProviderKind::DoubaoAst;
    bool venue = false;
    std::shared_ptr<std::atomic<bool>> in_flight;
    AccountClient client;
};

// The service and mode text the window's active page uses: the venue service and "venue" in
// venue interpretation (active mode 2), else the meeting service and "meeting"; a service index
// other than 1, 2 or 3 counts as 0.
ProviderKind route_provider_of(const ui::MainWindow& window);
std::string route_mode_of(const ui::MainWindow& window);

// Whether a new probe is due for (key, provider, mode) after `last`: another sign-in, service
// or mode, or a last probe 30 s or more ago.
bool last_probe_is_stale(const LastRouteProbe& last, const SignInSnapshot& key, ProviderKind provider,
                         std::string_view mode, ui::UiLoop::Clock::time_point now);

// One tick. UI thread.
void refresh_route_status(ui::MainWindow& window, RouteSettingsState& state);

// Applies a probe's outcome on the UI thread: clears the in-flight flag, then, while sign-in,
// service and venue flag are still the probe's, clears node_check_running and sets
// node_check_failed to whether the probe failed.
void apply_route_probe_result(ui::MainWindow& window, const RouteProbeContext& context, Status<std::string> outcome);

// Starts the timer on the UI thread; keep the handle until shutdown. Without a client no
// timer runs (null is returned).
std::unique_ptr<ui::UiTimer> start_route_settings_timer(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                        std::optional<AccountClient> client,
                                                        workers::RuntimeBuilder runtime = {},
                                                        workers::ThreadStarter starter = {});

}  // namespace orvane
