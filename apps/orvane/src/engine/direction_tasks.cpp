/*
 * Runs one direction's drive from spawn to reported end, together with the detached coroutines
 * around it. Inputs pass through spawn_direction_task to the Speak or Listen entry, and both
 * entries end in run_direction_task, where a failed drive becomes a StatusReport carrying the
 * session's sequence number. Captions take another path: the drive fills a per-session queue, and
 * caption_forward_task stamps its items and passes them on while the counter still holds that
 * sequence. A replaced task goes to retire_direction_task, which grants a grace period before
 * aborting it.
 */
#include "engine/direction_tasks.hpp"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "bindings/fault_texts.hpp"
#include "engine/direction_languages.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/select.hpp"

namespace orvane {

namespace {

using boost::asio::awaitable;

awaitable<DriveResult> run_direction_task(DirectionTaskInputs inputs, DriveOptions options) {
    // A placeholder event input until the session has started (the drive replaces it then).
    auto placeholder = make_channel<ProviderEvent>(1);
    const DirectionLanguages languages =
        direction_language_codes(inputs.provider, inputs.direction, inputs.languages);
    DriveInputs drive{std::move(inputs.stream),
                      std::move(inputs.capture),
                      std::move(placeholder.receiver),
                      std::move(inputs.stop),
                      std::move(inputs.session),
                      languages.start_request(),
                      std::move(inputs.playback),
                      std::move(inputs.captions)};
    // The stream id and bill sender leave `inputs` here, while direction, sequence, status and
    // admission_refused stay behind because the failure report below still reads them.
    DriveResult result = co_await drive_translation(std::move(drive), std::move(inputs.stream_id),
                                                    std::move(inputs.bills), std::move(options));
    {
        // Dropped only now, so the drive never saw its placeholder close under it.
        auto dropped = std::move(placeholder.sender);
    }
    if (result) co_return result;
    // The session's own words, which the window may tell in the user's terms.
    log_linef(LogStream::Err, "ORVANE_ENGINE", "direction_failed direction={} error=\"{}\"",
              inputs.direction == Direction::Speak ? "Speak" : "Listen", redact_secrets(result.error().display()));
    // The refusal flag is read after the drive has failed, when the session's start has already
    // run; a null flag counts as not refused.
    StatusReport report{direction_status_text(inputs.direction, result.error().display()), inputs.sequence,
                        inputs.direction, inputs.admission_refused && inputs.admission_refused->load(),
                        session_fault_cause(result.error())};
    // An aborted task's send is cancelled at once: an abort is no failure to report.
    (void)co_await inputs.status.send(std::move(report));
    co_return result;
}

// Drops the drive's result so that the task fits DirectionTask, which is a ChildTask<void>.
awaitable<void> run_and_drop(awaitable<DriveResult> task) { (void)co_await std::move(task); }

}  // namespace

std::string direction_status_text(Direction direction, std::string_view error_text) {
    // Redaction comes first, so session_fault_text works on text that has already been through it.
    const std::string redacted = session_fault_text(redact_secrets(error_text));
    return direction == Direction::Speak ? fmt::format("我说：{}", redacted) : fmt::format("我听：{}", redacted);
}

// Not a coroutine itself: the inputs are moved into run_direction_task's frame, so nothing refers
// to these parameters after the return.
awaitable<DriveResult> speak_translation_task(DirectionTaskInputs inputs, DriveOptions options) {
    inputs.direction = Direction::Speak;
    return run_direction_task(std::move(inputs), std::move(options));
}

awaitable<DriveResult> listen_translation_task(DirectionTaskInputs inputs, DriveOptions options) {
    inputs.direction = Direction::Listen;
    return run_direction_task(std::move(inputs), std::move(options));
}

awaitable<void> caption_forward_task(ChannelReceiver<CaptionItem> items, std::uint64_t sequence,
                                     SequenceCounter counter, ChannelSender<CaptionEvent> events) {
    // A stale item is consumed rather than ending the loop, so the queue keeps emptying while a
    // replaced drive winds down. The counter may still move while the send below waits, which is
    // why the engine loop compares the sequence again on receipt.
    for (;;) {
        std::optional<CaptionItem> item = co_await items.receive();
        if (!item) co_return;
        // The session was replaced: its captions are never shown or archived.
        if (current_sequence(counter) != sequence) continue;
        CaptionEvent event{sequence, item->other_side ? Direction::Listen : Direction::Speak, std::move(item->update)};
        if (!co_await events.send(std::move(event))) co_return;
    }
}

ChannelSender<CaptionItem> spawn_queue_consumer(boost::asio::any_io_executor executor,
                                                ChannelSender<CaptionEvent> events, SequenceCounter counter,
                                                std::uint64_t sequence) {
    auto queue = make_channel<CaptionItem>(kSessionCaptionCapacity);
    spawn_task(std::move(executor),
               caption_forward_task(std::move(queue.receiver), sequence, std::move(counter), std::move(events)),
               "caption forward");
    // The returned sender controls the forwarder's life: once it and its copies are gone, receive
    // yields nothing and the coroutine ends.
    return std::move(queue.sender);
}

DirectionTask spawn_direction_task(boost::asio::any_io_executor executor, DirectionTaskInputs inputs,
                                   DriveOptions options) {
    // Read before `inputs` is moved, because the task's name needs it afterwards.
    const bool speak = inputs.direction == Direction::Speak;
    awaitable<DriveResult> task = speak ? speak_translation_task(std::move(inputs), std::move(options))
                                        : listen_translation_task(std::move(inputs), std::move(options));
    return DirectionTask::spawn(std::move(executor), run_and_drop(std::move(task)),
                                speak ? "speak translation" : "listen translation");
}

namespace {

awaitable<void> retire(DirectionTask task, std::shared_ptr<const EngineClock> clock,
                       EngineClock::time_point deadline) {
    const auto executor = co_await boost::asio::this_coro::executor;
    ClockAlarm grace(std::move(clock), executor, deadline);
    auto outcome = task.outcome();
    auto picked = co_await select(outcome, grace);
    // Index 0 means the task ended by itself. The alarm and an empty pick both fall through to the
    // abort, and the handle stays in this frame until the task has really ended.
    if (picked && picked->index() == 0) co_return;
    task.abort();
    (void)co_await outcome.wait();
}

}  // namespace

void retire_direction_task(boost::asio::any_io_executor executor, DirectionTask task,
                           std::shared_ptr<const EngineClock> clock) {
    if (task.is_finished()) return;
    // The grace period counts from the replacement, not from when the retirement first runs.
    const auto deadline = clock->now() + kRetireGrace;
    // With a replacement at 100 s the deadline is 108 s; if the coroutine first runs at 101 s, the
    // task has 7 s left, not 8.
    spawn_task(executor, retire(std::move(task), std::move(clock), deadline), "retire direction task");
}

}  // namespace orvane
