/*
 * Runs one thread that owns the listening capture and takes its orders through a channel. A
 * request raises the shared selection counter, publishes a not-ready record and queues the source;
 * the worker starts the newest queued request if its number is still current, then refreshes the
 * status between waits. Both sides write through publish_source_status, which drops records whose
 * number is no longer the counter's.
 */
#include "workers/source_control.hpp"

#include <future>
#include <limits>

#include "devices/follower_kit.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"

namespace orvane::workers {
namespace {

using namespace std::chrono_literals;

// The longest pause between two looks at the capture's state; a request ends the wait early.
constexpr auto kRequestWait = 50ms;

}  // namespace

struct SourceControl::Shared {
    Guarded<SourceStatus> status{SourceStatus{AudioSource{audio_sources::OffSource{}}, std::nullopt, 0, 0, 0, false}};
    // Starts at 0, the number of the worker's initial request, which therefore stays current until
    // the first source_control_request makes it 1.
    OwnerCounter selection = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::atomic<bool> stop{false};
};

void publish_source_status(Guarded<SourceStatus>& status, const std::atomic<std::uint64_t>& selection,
                           SourceStatus next) {
    // Held over both the test and the store: if the counter moves just after the test, the newer
    // request's own record waits for the lock and then replaces this one.
    auto locked = status.lock_recover();
    SourceStatus& current = *locked.guard;
    if (next.selection != selection.load(std::memory_order_acquire)) return;
    // Taking over the revision makes the comparison ignore it. At revision 4 an equal record
    // leaves 4, and a different one is stored as 5, so the worker can publish on each pass without
    // creating new revisions.
    next.revision = current.revision;
    if (next == current) return;
    next.revision = current.revision + 1;
    log_linef(LogStream::Err, "ORVANE_SOURCE_STATE", "selection={} source={} ready={} error={}", next.selection,
              next.source.setting_value(), next.ready, devices::debug_text(next.error));
    current = std::move(next);
}

namespace {

struct WorkerItems {
    std::shared_ptr<SourceControl::Shared> shared;
    ChannelReceiver<SourceRequest> requests;
    std::promise<void> ready;
    AudioSource initial;
    CaptureContext context;
};

void source_control_thread_main(WorkerItems items) {
    SourceControl::Shared& shared = *items.shared;
    // If the thread ends without fulfilling this promise, its destruction breaks it, and
    // start_source_control sees a future_error.
    std::optional<std::promise<void>> ready(std::move(items.ready));
    ListenCaptureState state(shared.selection);
    SourceRequest pending{std::move(items.initial), 0};
    bool new_request = true;
    const auto publish = [&](SourceStatus next) {
        publish_source_status(shared.status, *shared.selection, std::move(next));
    };
    for (;;) {
        if (shared.stop.load()) break;
        // Only the last queued request counts; earlier ones are dropped unread.
        while (auto queued = items.requests.try_receive()) {
            pending = std::move(*queued);
            new_request = true;
        }
        // An overtaken request is skipped: with pending 2 and the counter at 3, nothing is
        // started.
        if (new_request && pending.selection == shared.selection->load(std::memory_order_acquire)) {
            auto answer = start_listen_capture(state, pending.selection, pending.source, items.context);
            publish({pending.source, answer ? std::nullopt : std::optional<std::string>(answer.error()),
                     pending.selection, 0, 0, answer && *answer});
        }
        new_request = false;
        // The bus is polled on each pass, also right after its start; other captures report only
        // an interruption.
        if (state.meeting_bus) {
            const MeetingAudioStatus bus = state.meeting_bus->status();
            publish({pending.source, bus.message, pending.selection, bus.interruptions, 0, bus.ready});
        } else if (state.interrupted->load(std::memory_order_acquire)) {
            publish({pending.source, std::string(kSourceInterruptedText), pending.selection, 1, 0, false});
        }
        // Signalled after the first pass even when the start failed; that error is in the status
        // record.
        if (ready) {
            ready->set_value();
            ready.reset();
        }
        auto next = items.requests.receive_for(kRequestWait);
        if (next) {
            pending = std::move(*next);
            new_request = true;
        } else if (next.error().kind == RecvError::Kind::Closed) {
            break;
        }
    }
    // Dropping the capture state stops the running capture as a switch would.
}

}  // namespace

SourceControl::SourceControl(std::shared_ptr<Shared> shared, ChannelSender<SourceRequest> requests, std::thread thread)
    : shared_(std::move(shared)), requests_(std::move(requests)), thread_(std::move(thread)) {}

SourceControl::~SourceControl() {
    // Raised before the stop flag, so that work in progress is already stale. The request below
    // then wakes a waiting worker at once.
    shared_->selection->fetch_add(1, std::memory_order_acq_rel);
    shared_->stop.store(true);
    // A wake-up whose selection is never current, so it is never started.
    (void)requests_.try_send(
        SourceRequest{AudioSource{audio_sources::OffSource{}}, std::numeric_limits<std::uint64_t>::max()});
    if (thread_.joinable()) thread_.join();
}

Result<std::unique_ptr<SourceControl>, std::string> start_source_control(AudioSource initial, CaptureContext context,
                                                                         std::chrono::milliseconds ready_wait) {
    auto shared = std::make_shared<SourceControl::Shared>();
    auto [sender, receiver] = make_unbounded_channel<SourceRequest>();
    std::promise<void> ready;
    std::future<void> ready_future = ready.get_future();
    // A promise can only be moved, so the items sit behind a shared_ptr, which keeps the thread's
    // lambda copyable.
    auto items = std::make_shared<WorkerItems>(
        WorkerItems{shared, std::move(receiver), std::move(ready), std::move(initial), std::move(context)});
    std::thread thread;
    try {
        thread = spawn_named_thread("orvane-source-control",
                                    [items] { source_control_thread_main(std::move(*items)); });
    } catch (const std::system_error& error) {
        return fail("source control worker: " + error.code().message());
    }
    items.reset();
    const auto outcome = ready_future.wait_for(ready_wait);
    if (outcome == std::future_status::ready) {
        try {
            // Throws when the promise was broken. The thread is then joined, because destroying a
            // joinable std::thread terminates the program.
            ready_future.get();
        } catch (const std::future_error&) {
            // The worker ended before its first pass was done.
            thread.join();
            return fail(std::string(kSourceWorkerExitedText));
        }
    }
    // Ready, or still busy with its first start: either way the handle is kept, so the UI can
    // switch or stop that capture and exit reaps its child.
    return std::make_unique<SourceControl>(std::move(shared), std::move(sender), std::move(thread));
}

Result<std::uint64_t, std::string> source_control_request(SourceControl& control, AudioSource source) {
    SourceControl::Shared& shared = *control.shared_;
    // fetch_add returns the old value: with the counter at 4 this request is 5, and records for 4
    // are dropped from here on.
    const std::uint64_t selection = shared.selection->fetch_add(1, std::memory_order_acq_rel) + 1;
    // Published before sending; otherwise the worker could report this selection as ready first
    // and the not-ready record would overwrite it.
    publish_source_status(shared.status, *shared.selection, {source, std::nullopt, selection, 0, 0, false});
    if (!control.requests_.try_send(SourceRequest{std::move(source), selection})) {
        return fail(std::string(kSourceWorkerClosedText));
    }
    return selection;
}

SourceStatus source_status_snapshot(const SourceControl& control) {
    // The temporary lock lives until the copy is made, so all fields belong to one revision.
    return *control.shared_->status.lock_recover().guard;
}

}  // namespace orvane::workers
