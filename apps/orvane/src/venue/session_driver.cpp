/*
 * Carries one venue session through start-up, a main loop, wind-down and a drain, all inside the
 * coroutine run_venue_session. Captured blocks pass the capture task and the engine input; for
 * each output, translated audio then goes through an audio worker and a resampler into that
 * output's playback queue, while transcripts go to a caption task. The main loop reacts to the
 * engine's end, the opener's result and a periodic health tick. Tasks spawned here or through
 * TaskSet are registered with AbortOnExit, so an early co_return leaves none of them running on.
 * An empty return covers a stop, a replacement and a normal end alike.
 */
#include "venue/session_driver.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <random>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "orvane/api/redact.hpp"
#include "orvane/audio/audio_worker.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "orvane/engine/detail/child_task.hpp"
#include "orvane/engine/detail/select_sources.hpp"
#include "orvane/engine/venue_runner.hpp"
#include "bindings/fault_texts.hpp"
#include "venue/readiness.hpp"
#include "venue/session_tasks.hpp"

namespace orvane::venue {

namespace {

using boost::asio::awaitable;
using detail::ChildTask;
using time_point = std::chrono::steady_clock::time_point;

// Aborts the tasks it was given when the driver's frame goes, whichever way it goes (an
// abandoned session is cancelled where it stands).
class AbortOnExit {
public:
    AbortOnExit() = default;
    AbortOnExit(const AbortOnExit&) = delete;
    AbortOnExit& operator=(const AbortOnExit&) = delete;
    ~AbortOnExit() {
        for (auto& abort : aborts_) abort();
    }
    template <class T>
    void watch(const ChildTask<T>& task) {
        // The closure holds its own copy of the task handle, so the abort works even after the
        // caller's handle is gone.
        aborts_.push_back([task] { task.abort(); });
    }

private:
    std::vector<std::function<void()>> aborts_;
};

// The pumps and caption tasks of the outputs: each reports its end on one channel, so the
// drain can wait for whichever ends first.
class TaskSet {
public:
    struct Ended {
        // Position in the order of add(). The driver adds playback, then captions, for each
        // output, so the second output's tasks have 2 and 3.
        std::size_t index = 0;
        std::optional<std::string> panic;  // the failure of a task stopped by a violated assumption
    };

    TaskSet(boost::asio::any_io_executor executor, AbortOnExit& aborts) : executor_(std::move(executor)), aborts_(aborts) {}

    void add(awaitable<void> task, std::string name) {
        // The index is taken before the push_back below, so it equals the slot the task gets in
        // tasks_.
        auto child = ChildTask<void>::spawn(executor_, report(tasks_.size(), std::move(task), ended_.sender, name), name);
        aborts_.watch(child);
        tasks_.push_back(child);
        ++running_;
    }

    std::size_t running() const noexcept { return running_; }
    void remove_one() noexcept { --running_; }
    ChannelReceiver<Ended>& ended() { return ended_.receiver; }

private:
    // Static with by-value parameters: the coroutine frame owns all it uses and doesn't depend on
    // the TaskSet staying alive. Catching the exception matters, because a failed task that sent
    // no report would keep running() above zero and hold the drain until its deadline.
    static awaitable<void> report(std::size_t index, awaitable<void> task, ChannelSender<Ended> ended,
                                  std::string name) {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        Ended end;
        end.index = index;
        if (error) {
            // Only a panic travels on as text; another failure counts as an ordinary end of the
            // task.
            TaskFailure failure = detail::describe_task_exception(error, name);
            if (failure.kind == TaskFailure::Kind::Panicked) end.panic = std::move(failure.message);
        }
        (void)ended.try_send(std::move(end));
    }

    boost::asio::any_io_executor executor_;
    AbortOnExit& aborts_;
    // Unbounded, because tasks may end during the main loop, when nobody reads this channel; their
    // reports wait here until the drain takes them.
    ChannelEnds<Ended> ended_ = make_unbounded_channel<Ended>();
    std::vector<ChildTask<void>> tasks_;
    // Counts ends not yet taken by the driver: report() leaves it alone, and the drain lowers it
    // through remove_one() for each report it receives.
    std::size_t running_ = 0;
};

// Puts the outcome behind a shared pointer: the main loop sees the task's result through a const
// reference, yet must move the streams out of it.
awaitable<std::shared_ptr<VenueStreamsOutcome>> boxed(awaitable<VenueStreamsOutcome> opening) {
    co_return std::make_shared<VenueStreamsOutcome>(co_await std::move(opening));
}

awaitable<void> wait_until(const std::shared_ptr<const EngineClock>& clock, time_point deadline) {
    const auto executor = co_await boost::asio::this_coro::executor;
    ClockAlarm alarm(clock, executor, deadline);
    (void)co_await select_biased(alarm);
}

// A closed watch counts as a stop too, since with its sender gone no stop could arrive any more.
bool stop_requested(const WatchReceiver<bool>& stop) { return stop.get() || stop.is_closed(); }

struct Output {
    std::string device_id;
    VenueTargetSettings target;
    std::unique_ptr<ProviderSession> connector;
    std::shared_ptr<PlaybackQueue> queue;
};

}  // namespace

std::string redact_session_secrets(const std::vector<std::string>& personal_keys, std::string_view text) {
    return redact_secrets(text, personal_keys);
}

awaitable<std::optional<VenueFailure>> run_venue_session(VenueStartRequest request, VenueShared shared,
                                                         WatchReceiver<bool> stop, std::uint64_t generation,
                                                         std::shared_ptr<const VenueRuntime> runtime) {
    using ui::SessionFailureCause;
    const auto executor = co_await boost::asio::this_coro::executor;
    const auto clock = runtime->clock;
    // Copied into the frame because the lambdas below refer to it until the session returns.
    const std::vector<std::string> keys = request.personal_keys;
    const auto redacted = [&keys](std::string_view text) { return redact_session_secrets(keys, text); };
    // The failure with its text's secrets taken out.
    const auto failure = [&redacted](std::string_view text, SessionFailureCause cause, VenueDeviceRefusal refusal = {}) {
        return VenueFailure{redacted(text), cause, std::move(refusal)};
    };
    // A refused device: the system's own words go to the log; the page tells the refusal by its
    // kind, output and device.
    const auto device_refused = [&failure, generation](VenueDeviceRefusal refusal) {
        log_linef(LogStream::Err, "ORVANE_VENUE", "device_refused generation={} output={} device={:?} error={:?}",
                  generation, refusal.output, refusal.device_id, refusal.text);
        // Copied first: failure() takes a view of the text, and the same call moves the refusal
        // that owns the original.
        std::string text = refusal.text;
        return failure(text, SessionFailureCause::DeviceRefused, std::move(refusal));
    };

    // Start-up 1 to 3: the outputs, their queues and speakers.
    std::vector<Output> outputs;
    // The main output is index 0 and plays through the queue already in the shared state; each
    // further output gets a new queue. This order gives the output index used by the specs, the
    // readiness contexts and the captions.
    outputs.push_back(Output{request.main_device_id, request.main_target, std::move(request.main_connector),
                             shared.playback});
    for (auto& extra : request.additional_outputs) {
        outputs.push_back(Output{extra.device_id, extra.target, std::move(extra.connector),
                                 PlaybackQueue::create(kVenuePlaybackCapacity)});
    }
    const std::size_t n = outputs.size();
    std::vector<std::shared_ptr<PlaybackQueue>> queues;
    std::vector<VenueSpeaker> speakers;
    for (const auto& output : outputs) {
        queues.push_back(output.queue);
        speakers.push_back(VenueSpeaker{output.device_id, output.queue});
    }
    shared.publish_outputs(generation, queues);

    // 4 and 5: the device check, then nothing starts once the session was stopped or replaced.
    // Named, not a temporary of the co_await expression (which g++ 12 destroys twice).
    auto check = [devices = runtime->devices, input = request.input_selection, speakers] {
        // The job owns copies of the device layer pointer, the selection and the speakers, so it
        // doesn't refer to this frame if the session is abandoned while the pool still runs it.
        return check_venue_devices(*devices, input, speakers);
    };
    // The answer has layers: nothing when abandoned, an error when the job itself failed, and
    // otherwise the device verdict. Both kinds of failure are reported as DeviceRefused.
    auto checked = co_await runtime->pool->run<Status<VenueDeviceRefusal>>(std::move(check), "venue device check");
    if (!checked) co_return std::nullopt;  // abandoned
    if (!*checked) co_return failure(checked->error().display(), SessionFailureCause::DeviceRefused);
    if (const auto& status = ***checked; !status) co_return device_refused(status.error());
    // A stop or a newer session may have arrived during the check. Leaving here, before any task
    // is spawned, needs no winding down and reports no failure.
    if (shared.current_generation() != generation || stop_requested(stop)) co_return std::nullopt;

    // 6 to 9.
    auto capture = make_channel<CaptureSink>(kVenueCaptureChannelCapacity);
    auto all_ready = make_watch(false);
    auto all_ready_sender = std::make_shared<WatchSender<bool>>(std::move(all_ready.sender));
    // Stays empty until the streams are open; meanwhile the capture task forwards nothing to the
    // engine.
    CaptureStartedAt capture_started_at = std::make_shared<Guarded<std::optional<time_point>>>();
    auto gate = std::make_shared<VenueInputGate>(n);
    auto engine_input = make_channel<VenueAudioChunk>(kVenueEngineInputCapacity);

    // Must be declared before the TaskSet, which keeps a reference to it and so has to be
    // destroyed first.
    AbortOnExit aborts;
    // Started before the streams open, so a reader is already waiting when the first block is
    // captured.
    auto capture_task = ChildTask<void>::spawn(
        executor,
        venue_capture_task(shared, generation, std::move(capture.receiver), capture_started_at, gate,
                           std::move(engine_input.sender)),
        "venue capture");
    aborts.watch(capture_task);

    TaskSet tasks(executor, aborts);
    std::vector<VenueOutputSpec> specs;
    for (std::size_t i = 0; i < n; ++i) {
        Output& output = outputs[i];
        // The speech channel links two stages: the audio worker writes to it and the resampler
        // reads it to fill the output's queue. The worker's own input goes into the spec as the
        // place where the engine delivers translated audio.
        auto speech = make_channel<OutputMessage>(kVenueSpeechCapacity);
        ChannelSender<TranslatedAudio> worker_input =
            spawn_audio_worker(executor, std::move(speech.sender), shared.generation, generation);
        tasks.add(run_output_resampler(std::move(speech.receiver), output.queue, shared.generation),
                  fmt::format("venue output {} playback", i + 1));
        auto transcripts = make_channel<CaptionItem>(kVenueTranscriptCapacity);
        std::string source_label = output.target.source.value_or("auto");
        tasks.add(venue_caption_task(std::move(source_label), output.target.target, std::move(transcripts.receiver),
                                     shared, n, generation, i),
                  fmt::format("venue output {} captions", i + 1));
        // Moves the connector out, so outputs[i].connector is empty from here on; the device id,
        // target and queue stay usable.
        VenueReadinessContext context{std::move(output.connector), shared, gate, all_ready_sender,
                                      capture_started_at, generation, i, n};
        specs.push_back(VenueOutputSpec{.target_language = output.target.target,
                                        .input_language = output.target.source,
                                        .mixed_zh_en = output.target.mixed_zh_en,
                                        .provider = output.target.kind,
                                        .session = std::make_unique<VenueReadyConnector>(std::move(context)),
                                        .playback = std::move(worker_input),
                                        .caption_sink = std::move(transcripts.sender)});
    }
    // From here only the outputs hold the all-ready sender: when the engine run ends, the
    // opener sees it gone.
    all_ready_sender.reset();
    // Separate from the session's stop: with it the driver can end the opener after an engine
    // failure, when nobody asked the session to stop.
    auto opener_stop = make_watch(false);

    // 10 to 12.
    VenueOpenRequest open_request{request.input_selection, speakers,
                                  [sender = std::move(capture.sender)](CaptureSink block) {
                                      (void)sender.try_send(std::move(block));
                                  },
                                  shared, generation};
    // The capture callback in the request uses try_send, so it doesn't wait for room: with 128
    // blocks queued, the next one is dropped.
    auto opener = ChildTask<std::shared_ptr<VenueStreamsOutcome>>::spawn(
        executor,
        boxed(open_streams_when_ready(std::move(open_request), runtime->devices, runtime->pool,
                                      opener_stop.sender.subscribe(), std::move(all_ready.receiver))),
        "venue stream opening");
    aborts.watch(opener);
    // Due at once, so the first tick comes immediately and each tick sets the next.
    ClockAlarm health(clock, executor, clock->now());
    DriveOptions drive_options(clock, runtime->seed);
    // Every output's drive gets a copy: each tells its own stall and its end.
    drive_options.on_stall = [shared, generation](bool stalled) {
        log_linef(LogStream::Err, "ORVANE_VENUE", "service_stalled={} generation={}", stalled, generation);
        shared.mark_output_stall(generation, stalled);
    };
    // The engine gets a copy of the stop watch. The main loop has no stop source of its own and
    // relies on the engine ending when a stop comes.
    auto engine = ChildTask<Result<VenueEnd, EngineError>>::spawn(
        executor, run_venue(std::move(specs), std::move(engine_input.receiver), stop, std::move(drive_options)),
        "venue engine");
    aborts.watch(engine);

    // Main loop.
    std::mt19937_64 rng(runtime->seed ? *runtime->seed : std::random_device{}());
    auto engine_done = engine.outcome();
    auto opener_done = opener.outcome();
    // Lets the opener be switched off once its outcome was taken; a finished task left in the
    // select could be picked again and again.
    detail::Switchable<decltype(opener_done)> opener_source(opener_done);
    std::optional<VenueStreams> streams;
    std::optional<VenueFailure> result;
    VenueEnd end_code = VenueEnd::Stopped;
    bool opener_running = true;
    const auto close_all = [&] {
        shared.clear_playback();
        streams.reset();
    };
    for (bool looping = true; looping;) {
        opener_source.set_on(opener_running);
        // With several sources ready, rng decides which is picked, so the code below can't assume
        // that the opener's result is seen before the engine's end.
        auto picked = co_await select(rng, engine_done, opener_source, health);
        if (!picked) co_return std::nullopt;  // abandoned
        switch (picked->index()) {
            case 0: {
                // Two levels of failure: the engine task itself broke, reported as Unreachable, or
                // it returned an EngineError, whose cause is derived from the error.
                const auto& ended = std::get<0>(*picked);
                if (!ended) {
                    result = failure(ended.error().display(), SessionFailureCause::Unreachable);
                } else if (!*ended) {
                    result = failure(ended->error().display(), session_fault_cause(ended->error()));
                } else {
                    end_code = **ended;
                }
                looping = false;
                break;
            }
            case 1: {
                // Also tells the winding down that there is no opener left to wait for.
                opener_running = false;
                const auto& opened = std::get<1>(*picked);
                if (!opened) {
                    result = failure(opened.error().display(), SessionFailureCause::Unreachable);
                    looping = false;
                    break;
                }
                VenueStreamsOutcome& outcome = **opened;
                if (std::holds_alternative<VenueStreamsStopped>(outcome)) {
                    // Final only if the loop ends here; if it goes on, the engine's end supplies
                    // the code or the failure.
                    end_code = VenueEnd::Stopped;
                    // Without a stop or a newer session, the opener gave up because the
                    // outputs are gone: the engine is ending, and its result (an output's
                    // error above all) is the session's.
                    looping = shared.current_generation() == generation && !stop_requested(stop);
                } else if (auto* failed = std::get_if<VenueStreamsFailed>(&outcome)) {
                    result = device_refused(failed->refusal);
                    looping = false;
                } else {
                    streams = std::move(std::get<VenueStreamsOpened>(outcome).streams);
                    {
                        // From this moment the capture task may forward audio. A block captured 5
                        // ms earlier is still dropped, while one captured at this time or later
                        // passes if the gate is open. The inner scope releases the lock before the
                        // outputs are marked started.
                        auto started_at = capture_started_at->lock();
                        if (!started_at) panic("venue capture start");
                        **started_at = clock->now();
                    }
                    std::vector<std::string> labels;
                    for (const auto& stream : streams->outputs) labels.push_back(stream_label(stream));
                    // The capture label is empty when no capture stream was opened.
                    shared.mark_outputs_started(generation, labels, *gate,
                                                streams->capture ? stream_label(*streams->capture) : std::string());
                    log_linef(LogStream::Err, "ORVANE_VENUE", "capture_started=true outputs={}", n);
                }
                break;
            }
            default: {
                // Counted from now and not from the last deadline, so a late tick isn't followed
                // by a burst of catching up.
                health.set_deadline(clock->now() + kVenueHealthPeriod);
                if (!streams) break;
                shared.record_played_frames(generation, streams->outputs);
                // Checked before the speakers, so if both are gone the interrupted capture is the
                // failure reported.
                if (streams->capture && streams->capture->has_ended()) {
                    result = failure(kVenueCaptureInterrupted, SessionFailureCause::DeviceLost);
                    looping = false;
                    break;
                }
                for (std::size_t k = 0; k < streams->outputs.size(); ++k) {
                    if (streams->outputs[k].has_ended()) {
                        // Speakers are numbered from one in the text: index 0 is speaker 1. The
                        // break leaves only the inner loop; the flag ends the outer one.
                        result = failure(speaker_interrupted_result(k + 1), SessionFailureCause::DeviceLost);
                        looping = false;
                        break;
                    }
                }
                break;
            }
        }
    }

    // Winding down: the engine (its outputs end with it), the opener, the capture task.
    engine.abort();
    if (!co_await engine_done.wait()) co_return std::nullopt;
    // The opener may still be waiting or opening devices. Waiting for its end ensures that it
    // isn't at work on them after the session has returned.
    opener_stop.sender.send(true);
    if (opener_running && !co_await opener_done.wait()) co_return std::nullopt;
    capture_task.abort();

    if (!streams) co_return result;
    // Only a session that is still current, has no failure and whose outputs all ended by
    // themselves goes on to the drain; any other discards what is queued.
    if (result || end_code != VenueEnd::AllOutputsEnded || shared.current_generation() != generation) {
        shared.clear_playback();
        // Read before the reset, because the played frames come from the streams.
        shared.record_played_frames(generation, streams->outputs);
        streams.reset();
        co_return result;
    }

    // The drain: let every speaker play out what was translated.
    shared.mark_draining(generation);
    // Fixed once for the whole drain, so progress doesn't extend it.
    const time_point deadline = clock->now() + kVenueDrainDeadline;
    ClockAlarm poll(clock, executor, clock->now());
    // Each round first checks for a stop, a lost speaker and the deadline, then waits at most one
    // poll period. The drain moves on in order: tasks ended, queues empty, device latency elapsed.
    for (;;) {
        if (shared.current_generation() != generation || stop_requested(stop)) {
            close_all();
            co_return std::nullopt;
        }
        if (std::any_of(streams->outputs.begin(), streams->outputs.end(),
                        [](const StreamHandle& stream) { return stream.has_ended(); })) {
            close_all();
            co_return failure(kVenueSpeakerInterruptedWhileDraining, SessionFailureCause::DeviceLost);
        }
        if (clock->now() >= deadline) {
            close_all();
            co_return failure(kVenueDrainTimedOut, SessionFailureCause::DeviceLost);
        }
        poll.set_deadline(clock->now() + kVenueDrainPoll);
        // The tasks come first, since a pump still running could refill a queue that looks
        // drained.
        if (tasks.running() > 0) {
            auto waited = co_await select_biased(tasks.ended(), poll);
            if (!waited) co_return std::nullopt;
            if (waited->index() == 0) {
                const auto& ended = std::get<0>(*waited);
                if (ended && ended->panic) {
                    // The queues aren't cleared here; venue_session_task does that for every
                    // failure.
                    streams.reset();
                    co_return failure(*ended->panic, SessionFailureCause::Unreachable);
                }
                tasks.remove_one();
            }
            continue;
        }
        if (!std::all_of(queues.begin(), queues.end(),
                         [](const std::shared_ptr<PlaybackQueue>& queue) { return queue->is_drained(); })) {
            if (!co_await select_biased(poll)) co_return std::nullopt;
            continue;
        }
        // An empty queue doesn't mean silence yet, as the device still holds frames. The outputs
        // play in parallel, so the longest latency counts: 480 frames at a rate of 48000 give
        // 10,000,000 ns, or 10 ms. A stream without a known latency adds nothing, and a rate of 0
        // is raised to 1 to avoid dividing by zero.
        std::chrono::nanoseconds tail{0};
        for (const auto& stream : streams->outputs) {
            auto latency = runtime->devices->output_latency(stream);
            if (!latency) continue;
            const std::uint64_t rate = std::max<std::uint32_t>(stream.rate(), 1);
            tail = std::max(tail, std::chrono::nanoseconds(*latency * 1'000'000'000ull / rate));
        }
        co_await wait_until(clock, clock->now() + tail);
        close_all();
        co_return std::nullopt;
    }
}

}  // namespace orvane::venue
