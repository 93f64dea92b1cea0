/*
 * Holds back venue capture until every output is connected. Each output's start runs through the
 * hook, which withdraws its readiness, connects, then marks it ready in the shared gate and
 * publishes whether all outputs are ready. open_streams_when_ready waits on that signal and opens
 * the devices on the blocking pool. Both sides compare the session generation, so work left over
 * from an earlier session does not act on the current one.
 */
#include "venue/readiness.hpp"

#include <utility>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "venue/blocking_pool.hpp"

namespace orvane::venue {

namespace {

using boost::asio::awaitable;

bool gave_up(const WatchReceiver<bool>& stop, const VenueShared& shared, std::uint64_t session_generation) {
    // A closed channel counts as a stop, since nobody is left to send one.
    return stop.get() || shared.current_generation() != session_generation || stop.is_closed();
}

}  // namespace

// Shared ownership lets a running hook coroutine hold the context itself, even if the connector
// goes away first.
VenueReadyConnector::VenueReadyConnector(VenueReadinessContext context)
    : context_(std::make_shared<VenueReadinessContext>(std::move(context))) {}

awaitable<Result<SessionAudioFormat, EngineError>> VenueReadyConnector::start(StartRequest request,
                                                                              ProviderEventSender events) {
    return venue_output_ready_hook(context_, std::move(request), std::move(events));
}

awaitable<Result<SessionAudioFormat, EngineError>> venue_output_ready_hook(
    std::shared_ptr<VenueReadinessContext> context, StartRequest request, ProviderEventSender events) {
    const VenueShared& shared = context->shared;
    const std::uint64_t generation = context->session_generation;
    // Readiness is withdrawn before connecting, so on a reconnect the gate and the signal do not
    // keep reporting the old connection as ready.
    context->gate->mark_not_ready(context->output_index);
    context->all_ready->send(false);
    shared.if_current(generation, [](VenueState& state) { state.phase = VenuePhase::Connecting; });
    const auto setup_start = shared.clock->now();

    auto connected = co_await context->connect->start(std::move(request), std::move(events));
    if (!connected) co_return connected;

    const auto now = shared.clock->now();
    const std::size_t ready = context->gate->mark_ready(context->output_index, now);
    // With three outputs, the second to connect sends false and the third sends true.
    context->all_ready->send(ready == context->output_count);
    bool capture_started = false;
    {
        // The inner block releases the lock before the log line and the state update.
        auto started_at = context->capture_started_at->lock();
        if (!started_at) panic("venue capture start");
        capture_started = (*started_at)->has_value();
    }
    const auto setup_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - setup_start).count();
    log_linef(LogStream::Err, "ORVANE_VENUE", "output={} ready_outputs={} total_outputs={} setup_ms={}",
              context->output_index + 1, ready, context->output_count, setup_ms);
    shared.if_current(generation, [&](VenueState& state) {
        state.phase = ready == context->output_count && capture_started ? VenuePhase::Running : VenuePhase::Connecting;
        // A reconnect keeps the first start time.
        if (!state.started_at) state.started_at = now;
    });
    co_return connected;
}

awaitable<VenueStreamsOutcome> open_streams_when_ready(VenueOpenRequest request,
                                                       std::shared_ptr<const VenueDevices> devices,
                                                       std::shared_ptr<BlockingPool> pool, WatchReceiver<bool> stop,
                                                       WatchReceiver<bool> all_ready) {
    // Copied because `request` is moved into the opening below, while the stop checks still need
    // these afterwards.
    const VenueShared shared = request.shared;
    const std::uint64_t generation = request.session_generation;
    for (;;) {
        // Checked before `all_ready`, so a stop wins when both hold.
        if (gave_up(stop, shared, generation)) co_return VenueStreamsStopped{};
        if (all_ready.get()) break;
        // The stop is looked at first when both changed.
        auto woke = co_await select_biased(stop, all_ready);
        if (!woke) co_return VenueStreamsStopped{};
        const bool changed = woke->index() == 0 ? std::get<0>(*woke) : std::get<1>(*woke);
        if (!changed) co_return VenueStreamsStopped{};
    }

    // Named, not a temporary of the co_await expression (which g++ 12 destroys twice).
    auto open = [devices, request = std::move(request), stop]() mutable {
        return open_venue_streams(*devices, request.input_selection, request.speakers, std::move(request.capture),
                                  request.shared.generation, request.session_generation, stop);
    };
    auto opened =
        co_await pool->run<Result<VenueStreams, VenueDeviceRefusal>>(std::move(open), "venue stream opening");
    if (!opened) co_return VenueStreamsStopped{};  // cancelled: the pool closes what it opens
    if (!*opened) co_return VenueStreamsFailed{VenueDeviceRefusal{opened->error().display(), 0, 0, {}}};
    Result<VenueStreams, VenueDeviceRefusal> streams = std::move(***opened);
    // Opening can take a while, so the session is checked again. This comes before the error
    // check: a stop during a failed opening is reported as stopped, not failed.
    if (gave_up(stop, shared, generation)) co_return VenueStreamsStopped{};  // `streams` closes here
    if (!streams) co_return VenueStreamsFailed{std::move(streams).error()};
    co_return VenueStreamsOpened{std::move(*streams)};
}

}  // namespace orvane::venue
