/*
 * Polls the window on a repeating UI timer, shows the node in use and, once the last check has
 * gone stale, tests the route on a worker thread. Each tick runs refresh_route_status, which
 * claims the shared in_flight flag before it hands the work to spawn_route_probe. The outcome
 * comes back through the UI loop to apply_route_probe_result, which releases that flag and drops a
 * result whose sign-in, service or page has changed since. The context copied into each probe is
 * what makes that comparison possible.
 */
#include "bindings/settings/route_settings.hpp"

#include "nodes/node_resolution.hpp"
#include "orvane/core/log.hpp"

namespace orvane {
namespace {

constexpr int kVenueModeIndex = 2;
constexpr std::chrono::seconds kRouteProbeInterval{30};

ProviderKind provider_from_index(int index) {
    switch (index) {
        case 1: return ProviderKind::GeminiLiveTranslate;
        case 2: return ProviderKind::OpenAiTranslate;
        case 3: return ProviderKind::QwenLiveTranslate;
        default: return ProviderKind::DoubaoAst;
    }
}

// Starts the probe on its own worker; its outcome comes back as one closure on the UI thread.
void spawn_route_probe(ui::MainWindow& window, RouteSettingsState& state, RouteProbeContext context,
                       std::string mode) {
    workers::TaskJob<Status<std::string>> job;
    // The task runs off the UI thread, so it takes its own client, provider and mode and touches
    // neither the window nor the timer's state.
    job.task = [client = state.client, provider = context.provider, mode = std::move(mode)] {
        return probe_route_task(client, provider, mode);
    };
    // A failure of the worker itself becomes a failed Status, so apply handles it exactly like a
    // probe that reported an error.
    job.failure = [](std::string text) { return Status<std::string>(fail(std::move(text))); };
    job.loop = state.loop;
    job.window = ui::WeakWindow(window.shared_from_this());
    job.apply = [context](ui::MainWindow& w, Status<std::string> outcome) {
        apply_route_probe_result(w, context, std::move(outcome));
    };
    job.runtime = state.runtime;
    // The thread body moves the job out of this shared holder, so the closure may be copied but
    // must run only once.
    auto shared = std::make_shared<workers::TaskJob<Status<std::string>>>(std::move(job));
    const auto started =
        workers::spawn_task_thread([shared] { workers::run_task_worker(std::move(*shared)); }, state.starter);
    if (!started) {
        // No thread now: nothing is running, so a later due tick simply tries again.
        context.in_flight->store(false, std::memory_order_release);
        window.set_node_check_running(false);
        log_linef(LogStream::Err, "ORVANE_NODE", "route_probe_not_started error=\"{}\"", started.error());
    }
}

}  // namespace

ProviderKind route_provider_of(const ui::MainWindow& window) {
    return provider_from_index(window.get_active_mode() == kVenueModeIndex ? window.get_venue_provider_index()
                                                                      : window.get_provider_index());
}

std::string route_mode_of(const ui::MainWindow& window) {
    return std::string(window.get_active_mode() == kVenueModeIndex ? kVenueRouteMode : kMeetingRouteMode);
}

bool last_probe_is_stale(const LastRouteProbe& last, const SignInSnapshot& key, ProviderKind provider,
                         std::string_view mode, ui::UiLoop::Clock::time_point now) {
    if (last.key.generation != key.generation || last.key.account_key != key.account_key) return true;
    if (last.provider != provider || last.mode != mode) return true;
    // The cast drops fractions of a second: 29.9 s counts as 29 and is still fresh, while 30.0 s
    // is stale.
    return std::chrono::duration_cast<std::chrono::seconds>(now - last.started) >= kRouteProbeInterval;
}

void refresh_route_status(ui::MainWindow& window, RouteSettingsState& state) {
    const std::optional<SignInSnapshot> key = current_route_key(*state.client.state());
    if (!key || !window.get_signed_in()) {
        window.set_active_node_index(0);
        window.set_node_check_running(false);
        return;
    }
    const ProviderKind provider = route_provider_of(window);
    const std::string mode = route_mode_of(window);
    const auto node = current_route_node_id(*state.client.state(), provider, mode, state.client.now());
    window.set_active_node_index(node ? node_index_for_id(*node) : 0);

    const int active_mode = window.get_active_mode();
    // These conditions hold back the probe only; the node index above has already been updated for
    // this tick.
    if (window.get_translating() || window.get_venue_running() || !window.get_managed_access() ||
        (active_mode != 0 && active_mode != kVenueModeIndex)) {
        return;
    }
    const auto now = state.loop->now();
    if (state.last_probe && !last_probe_is_stale(*state.last_probe, *key, provider, mode, now)) return;
    // Tested after staleness and before last_probe is written: a tick that finds a probe still
    // running records nothing, so the new combination stays due and starts on a later tick.
    if (state.in_flight->exchange(true)) return;  // one probe at a time
    // Recorded before the outcome is known, so a failed probe also waits out the 30 s unless
    // sign-in, service or mode changes.
    state.last_probe = LastRouteProbe{*key, provider, mode, now};
    window.set_node_check_running(true);
    window.set_node_check_failed(false);
    spawn_route_probe(window, state, RouteProbeContext{key, provider, active_mode == kVenueModeIndex, state.in_flight, state.client},
                      mode);
}

void apply_route_probe_result(ui::MainWindow& window, const RouteProbeContext& context, Status<std::string> outcome) {
    // Released ahead of the early returns; otherwise one outdated result would block further
    // probes.
    context.in_flight->store(false, std::memory_order_release);
    if (current_route_key(*context.client.state()) != context.key) return;
    if (route_provider_of(window) != context.provider || (window.get_active_mode() == kVenueModeIndex) != context.venue) {
        return;
    }
    window.set_node_check_running(false);
    window.set_node_check_failed(!outcome.has_value());
}

std::unique_ptr<ui::UiTimer> start_route_settings_timer(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                        std::optional<AccountClient> client,
                                                        workers::RuntimeBuilder runtime,
                                                        workers::ThreadStarter starter) {
    if (!client) return nullptr;
    // last_probe starts empty, so the first tick that meets the conditions probes without waiting
    // 30 s.
    auto state = std::make_shared<RouteSettingsState>(
        RouteSettingsState{std::move(*client), loop, std::nullopt, std::make_shared<std::atomic<bool>>(false),
                           std::move(runtime), std::move(starter)});
    return loop->start_repeating(kRouteSettingsInterval, [window = std::move(window), state] {
        if (auto live = window.upgrade()) refresh_route_status(*live, *state);
    });
}

}  // namespace orvane
