#include "orvane/engine/venue_runner.hpp"

#include <exception>
#include <utility>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "orvane/engine/detail/child_task.hpp"
#include "orvane/engine/detail/select_sources.hpp"
#include "orvane/providers/session_error.hpp"
#include "unicode_text.hpp"

namespace orvane {

namespace {

using boost::asio::awaitable;
using namespace boost::asio::experimental::awaitable_operators;

using OutputResult = Result<VenueOutputEnd, EngineError>;

constexpr const char* kGateLock = "venue input gate";

// Completes once the stop signal is true (or its sender is gone); looks at the value first.
awaitable<void> wait_stop_requested(WatchReceiver<bool>& stop) {
    detail::StopRequested requested(stop);
    (void)co_await select_biased(requested);
}

awaitable<void> sleep_until(std::shared_ptr<const EngineClock> clock, EngineClock::time_point deadline) {
    const auto executor = co_await boost::asio::this_coro::executor;
    ClockAlarm alarm(std::move(clock), executor, deadline);
    (void)co_await select_biased(alarm);
}

bool same_input_language(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}

// How one output task ended, as the runner learns it.
struct OutputDone {
    std::size_t index = 0;
    TaskOutcome<OutputResult> outcome;
};

// The body of an output task: runs the output and reports its end, a panic included, to the
// runner. The runner aborts it through its ChildTask.
awaitable<void> report_output(std::size_t index, awaitable<OutputResult> output, ChannelSender<OutputDone> done,
                              std::string name) {
    std::exception_ptr error;
    std::optional<OutputResult> value;
    try {
        value.emplace(co_await std::move(output));
    } catch (...) {
        error = std::current_exception();
    }
    OutputDone message;
    message.index = index;
    if (error) {
        message.outcome = std::unexpected(detail::describe_task_exception(error, name));
    } else {
        message.outcome = std::move(*value);
    }
    (void)done.try_send(std::move(message));
}

// Aborts the tasks it watches when the scope is left, whichever way.
class AbortOnExit {
public:
    explicit AbortOnExit(std::vector<detail::ChildTask<void>*> tasks) : tasks_(std::move(tasks)) {}
    AbortOnExit(const AbortOnExit&) = delete;
    AbortOnExit& operator=(const AbortOnExit&) = delete;
    ~AbortOnExit() {
        for (auto* task : tasks_) task->abort();
    }

private:
    std::vector<detail::ChildTask<void>*> tasks_;
};

}  // namespace

// --- Gate and connector -------------------------------------------------------------------------

VenueInputGate::VenueInputGate(std::size_t outputs) : state_(State{std::vector<bool>(outputs, false), std::nullopt}) {
    if (outputs == 0) panic("venue input gate requires an output");
}

void VenueInputGate::mark_not_ready(std::size_t output) {
    auto state = state_.lock();
    if (!state) panic(kGateLock);
    if (output >= (*state)->ready.size()) panic("venue input gate: no such output");
    (*state)->ready[output] = false;
    (*state)->open_at.reset();
}

std::size_t VenueInputGate::mark_ready(std::size_t output, time_point at) {
    auto state = state_.lock();
    if (!state) panic(kGateLock);
    auto& ready = (*state)->ready;
    if (output >= ready.size()) panic("venue input gate: no such output");
    ready[output] = true;
    std::size_t count = 0;
    for (const bool r : ready) count += r ? 1 : 0;
    if (count == ready.size() && !(*state)->open_at) (*state)->open_at = at;
    return count;
}

bool VenueInputGate::is_open_at(time_point captured_at) {
    auto state = state_.lock();
    if (!state) panic(kGateLock);
    return (*state)->open_at && captured_at >= *(*state)->open_at;
}

VenueSessionConnector::~VenueSessionConnector() { mark_closing(); }

awaitable<Result<SessionAudioFormat, EngineError>> VenueSessionConnector::start(StartRequest request,
                                                                                ProviderEventSender events) {
    // Cleared when the start is asked for, so a mark_closing from now on reaches this start.
    closed_.store(false, std::memory_order_seq_cst);
    return session_->start(std::move(request), std::move(events));
}

void VenueSessionConnector::mark_closing() {
    if (!closed_.exchange(true, std::memory_order_seq_cst)) session_->mark_closing();
}

// --- Output tasks -------------------------------------------------------------------------------

awaitable<void> venue_output_feed_task(ChannelReceiver<VenueAudioChunk> input, ChannelSender<CaptureChunk> capture) {
    for (;;) {
        std::optional<VenueAudioChunk> chunk = co_await input.receive();
        if (!chunk) co_return;
        CaptureChunk captured;
        captured.samples = std::move(chunk->samples);
        captured.channels = chunk->channels;
        captured.sample_rate = chunk->sample_rate;
        captured.source_kind = 0;
        // Waits for room: a slow drive fills this channel, then the output's input, and then
        // the runner's backlog limit applies.
        auto sent = co_await capture.send(std::move(captured));
        if (!sent) co_return;
    }
}

awaitable<void> venue_output_event_task(ChannelReceiver<CaptionItem> captions,
                                        std::optional<ChannelSender<CaptionItem>> sink) {
    for (;;) {
        std::optional<CaptionItem> item = co_await captions.receive();
        if (!item) co_return;
        if (!sink) continue;
        auto sent = co_await sink->send(std::move(*item));
        if (!sent) co_return;
    }
}

awaitable<OutputResult> run_venue_output(VenueOutputSpec output, ChannelReceiver<VenueAudioChunk> input,
                                         WatchReceiver<bool> stop, std::size_t index, DriveOptions options) {
    const auto executor = co_await boost::asio::this_coro::executor;
    const auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    VenueOutputEnd ended;
    ended.index = index;

    const bool missing_target = text::trim(output.target_language).empty();
    if (missing_target || detail::StopRequested(stop).requested()) {
        // Nothing was started, but the session is marked closing once, as the connector would.
        if (output.session) output.session->mark_closing();
        if (missing_target) co_return fail(protocol_error("venue target language is missing"));
        ended.stopped = true;
        co_return ended;
    }

    const std::string name = fmt::format("venue output {}", index + 1);
    auto capture = make_channel<CaptureChunk>(kVenueCaptureCapacity);
    auto feed = detail::ChildTask<void>::spawn(
        executor, venue_output_feed_task(std::move(input), std::move(capture.sender)), name + " feed");
    auto captions = make_channel<CaptionItem>(kVenueCaptionCapacity);
    auto transcripts = detail::ChildTask<void>::spawn(
        executor, venue_output_event_task(std::move(captions.receiver), output.caption_sink), name + " transcripts");
    AbortOnExit abort_children({&feed, &transcripts});

    // A placeholder whose sender is gone: the drive replaces it once the session has started.
    auto placeholder = make_channel<ProviderEvent>(1);
    ChannelReceiver<ProviderEvent> events = std::move(placeholder.receiver);
    { auto dropped = std::move(placeholder.sender); }

    StartRequest start;
    start.target_language = output.target_language;
    start.source_language = output.input_language;
    start.mixed_zh_en = output.mixed_zh_en;
    DriveInputs inputs{ProviderStream(output.provider, false),
                       std::move(capture.receiver),
                       std::move(events),
                       stop,
                       std::make_unique<VenueSessionConnector>(std::move(output.session)),
                       std::move(start),
                       std::move(output.playback),
                       std::move(captions.sender)};

    // The stop side is started first, so it wins whenever both are ready; the losing drive is
    // cancelled where it stands (its connector marks the session closing when released).
    auto raced = co_await (wait_stop_requested(stop) || detail::catching(drive_output(std::move(inputs), options)));
    if (detail::is_cancelled(cancel_state)) co_return fail(protocol_error("venue output cancelled"));
    if (raced.index() == 0) {
        ended.stopped = true;
        co_return ended;
    }
    // A panic in the drive is a panic of this output task.
    DriveResult driven = std::get<1>(raced).take();

    // The drive's caption sender is gone, so the transcript task drains what is queued and ends.
    detail::StopRequested requested(stop);
    auto waited = co_await select_biased(requested, transcripts.outcome());
    if (!waited) co_return fail(protocol_error("venue output cancelled"));
    if (waited->index() == 0) {
        ended.stopped = true;
    } else {
        const auto& outcome = std::get<1>(*waited);
        if (!outcome && outcome.error().kind == TaskFailure::Kind::Panicked) {
            co_return fail(protocol_error(fmt::format("venue transcript task: {}", outcome.error().message)));
        }
    }
    if (!driven) co_return fail(std::move(driven).error());
    co_return ended;
}

// --- Runner ---------------------------------------------------------------------------------------

awaitable<Result<VenueEnd, EngineError>> run_venue(std::vector<VenueOutputSpec> outputs,
                                               ChannelReceiver<VenueAudioChunk> input, WatchReceiver<bool> stop,
                                               DriveOptions options) {
    if (outputs.empty()) co_return fail(protocol_error("venue requires an output"));
    const ProviderKind provider = outputs.front().provider;
    const std::optional<std::string> input_language = outputs.front().input_language;
    for (const auto& output : outputs) {
        if (output.provider != provider || !same_input_language(output.input_language, input_language) ||
            text::trim(output.target_language).empty()) {
            co_return fail(
                protocol_error("venue outputs must share one input language and model, with a target for each output"));
        }
    }
    detail::StopRequested stop_source(stop);
    if (stop_source.requested()) co_return VenueEnd::Stopped;

    const auto executor = co_await boost::asio::this_coro::executor;
    const auto clock = options.clock;
    auto done = make_unbounded_channel<OutputDone>();
    std::vector<std::optional<ChannelSender<VenueAudioChunk>>> senders;
    std::vector<detail::ChildTask<void>> tasks;
    std::vector<bool> running;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        auto channel = make_channel<VenueAudioChunk>(kVenueOutputInputCapacity);
        senders.emplace_back(std::move(channel.sender));
        const std::string name = fmt::format("venue output {}", i + 1);
        tasks.push_back(detail::ChildTask<void>::spawn(
            executor,
            report_output(i, run_venue_output(std::move(outputs[i]), std::move(channel.receiver), stop, i, options),
                          done.sender, name),
            name));
        running.push_back(true);
    }
    std::size_t still_running = outputs.size();
    const auto any_sender = [&] {
        for (const auto& sender : senders) {
            if (sender) return true;
        }
        return false;
    };

    detail::Switchable<ChannelReceiver<OutputDone>> done_source(done.receiver);
    detail::Switchable<ChannelReceiver<VenueAudioChunk>> input_source(input);
    std::optional<Result<VenueEnd, EngineError>> result;
    while (!result) {
        done_source.set_on(still_running > 0);
        input_source.set_on(any_sender());
        // In this order: the stop, an output's end, then input.
        auto picked = co_await select_biased(stop_source, done_source, input_source);
        if (!picked) {
            result = VenueEnd::Stopped;  // the runner itself was cancelled
        } else if (picked->index() == 0) {
            result = VenueEnd::Stopped;
        } else if (picked->index() == 1) {
            auto& message = std::get<1>(*picked);
            if (!message) continue;  // cannot happen: the runner holds a sender of its own
            running[message->index] = false;
            --still_running;
            const auto& outcome = message->outcome;
            if (!outcome) {
                if (outcome.error().kind == TaskFailure::Kind::Panicked) {
                    result = fail(protocol_error(fmt::format("venue output task failed: {}", outcome.error().message)));
                } else {
                    // Cancelled by the runtime: the run has ended, but the stop did not end it.
                    result = VenueEnd::AllOutputsEnded;
                }
            } else if (!*outcome) {
                // The output's number goes in front; the error keeps its kind (a lost connection stays one).
                result = fail(outcome->error().with_text(
                    fmt::format("venue output {}: {}", message->index + 1, outcome->error().display())));
            } else if ((*outcome)->stopped) {
                result = VenueEnd::Stopped;
            } else {
                senders[message->index].reset();
                if (still_running == 0) result = VenueEnd::AllOutputsEnded;
            }
        } else {
            auto& chunk = std::get<2>(*picked);
            if (!chunk) {
                // The input has ended: the outputs drain their channels and finish.
                for (auto& sender : senders) sender.reset();
                continue;
            }
            for (std::size_t i = 0; i < senders.size() && !result; ++i) {
                if (!senders[i]) continue;
                VenueAudioChunk copy{chunk->samples, chunk->sample_rate, chunk->channels};
                if (stop_source.requested()) {
                    result = VenueEnd::Stopped;
                    break;
                }
                auto offered = senders[i]->try_send(std::move(copy));
                if (offered) continue;
                if (offered.error().reason == TrySend::Closed) {
                    senders[i].reset();
                    continue;
                }
                // Full: wait for room, at most the backlog limit, still watching the stop.
                const auto deadline = clock->now() + kVenueBacklogLimit;
                auto waited = co_await (wait_stop_requested(stop) || senders[i]->send(std::move(offered.error().value)) ||
                                        sleep_until(clock, deadline));
                if (waited.index() == 0) {
                    result = VenueEnd::Stopped;
                } else if (waited.index() == 2) {
                    result = fail(protocol_error(
                        fmt::format("会场第{}路音频处理持续积压，请检查网络或扬声器后重试", i + 1)));
                } else if (const auto& sent = std::get<1>(waited); !sent) {
                    if (sent.error().reason == SendError<VenueAudioChunk>::Reason::Closed) {
                        senders[i].reset();
                    } else {
                        result = VenueEnd::Stopped;  // cancelled
                    }
                }
            }
        }
    }

    // Every way out: abort what still runs, let go of the inputs, and wait for every output.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (running[i]) tasks[i].abort();
    }
    senders.clear();
    for (const auto& task : tasks) (void)co_await task.outcome().wait();
    co_return std::move(*result);
}

}  // namespace orvane
