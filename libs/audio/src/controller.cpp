#include "orvane/audio/controller.hpp"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "controller_state.hpp"
#include "devices.hpp"
#include "open_stream.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane {

namespace audio_detail {

namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 1s;
constexpr auto kStartupTimeout = 1s;
constexpr auto kLoopWait = 250ms;
constexpr auto kTickInterval = 1s;

// A one-shot answer from the controller thread. Whoever fills it first wins: the controller
// with the answer, or the requester giving up (or the controller dropping the command),
// which fills it with "no answer". So the controller learns reliably whether its answer was
// delivered.
template <class T>
class ReplySlot {
public:
    // Controller side. False when the requester has given up; the answer stays with the caller.
    bool deliver(const T& value) const { return cell_.set(std::optional<T>(value)); }
    void abandon() const { cell_.set(std::nullopt); }

    // Requester side: the answer, or nothing after `timeout` or when none will come;
    // `timed_out` (when given) tells which of the two it was.
    std::optional<T> await(std::chrono::steady_clock::duration timeout, bool* timed_out = nullptr) const {
        std::optional<std::optional<T>> got = cell_.wait_for(timeout);
        if (!got) {
            if (cell_.set(std::nullopt)) {
                if (timed_out != nullptr) *timed_out = true;
                return std::nullopt;
            }
            got = cell_.get();
        }
        return std::move(*got);
    }

private:
    OnceCell<std::optional<T>> cell_;
};

// Fills the slot with "no answer" when destroyed before the answer went out, so a command
// dropped unrun (queued behind the stop message) releases its requester at once.
template <class T>
class AbandonOnDrop {
public:
    explicit AbandonOnDrop(ReplySlot<T> slot) : slot_(std::move(slot)) {}
    AbandonOnDrop(AbandonOnDrop&& other) noexcept : slot_(other.slot_), armed_(std::exchange(other.armed_, false)) {}
    AbandonOnDrop& operator=(AbandonOnDrop&&) = delete;
    ~AbandonOnDrop() {
        if (armed_) slot_.abandon();
    }
    const ReplySlot<T>& slot() const { return slot_; }
    void disarm() { armed_ = false; }

private:
    ReplySlot<T> slot_;
    bool armed_ = true;
};

// The controller state of the controller running on this thread, while its loop runs.
thread_local ControllerState* current_state = nullptr;

}  // namespace

// An empty command is the stop message.
using Command = std::move_only_function<void(ControllerState&)>;

struct ControllerCore {
    explicit ControllerCore(ChannelSender<Command> sender) : commands(std::move(sender)) {}
    ControllerCore(const ControllerCore&) = delete;
    ControllerCore& operator=(const ControllerCore&) = delete;

    ~ControllerCore() {
        (void)commands.try_send(Command{});
        if (!thread.joinable()) return;
        // The last reference can go on the controller thread itself (a handle released by a
        // command); it must not wait for its own end. The loop finishes the command, then
        // reads the stop message and tears down. Nor may it wait on a capture worker (a
        // consumer releasing what it holds): tearing down joins that worker.
        if (std::this_thread::get_id() == thread.get_id() || on_capture_worker_thread()) {
            thread.detach();
        } else {
            thread.join();
        }
    }

    bool on_controller_thread() const { return std::this_thread::get_id() == thread_id; }

    ChannelSender<Command> commands;
    std::thread thread;
    std::thread::id thread_id;
};

ControllerState::~ControllerState() {
    // One entry at a time, out of the table first: closing a stream releases its callbacks,
    // whose captures may release handles that close other streams right here.
    while (!streams.empty()) {
        auto node = streams.extract(streams.begin());
        node.mapped()->close();
    }
    backend.reset();
}

void run_close_stream_command(ControllerState& state, std::uint64_t stream_id) {
    auto node = state.streams.extract(stream_id);
    if (!node.empty()) node.mapped()->close();
}

namespace {

template <class T>
using Reply = Result<T, AudioError>;

template <class T>
using Body = std::move_only_function<Reply<T>(ControllerState&)>;

// What to do with an answer nobody received.
template <class T>
using Undelivered = std::move_only_function<void(ControllerState&, const Reply<T>&)>;

// Sends one command and waits up to one second for its answer.
template <class T>
Reply<T> request(ControllerCore& core, Body<T> body, Undelivered<T> undelivered = {}) {
    ReplySlot<Reply<T>> slot;
    Command command = [guard = AbandonOnDrop<Reply<T>>(slot), body = std::move(body),
                       undelivered = std::move(undelivered)](ControllerState& state) mutable {
        Reply<T> reply = body(state);
        guard.disarm();
        if (!guard.slot().deliver(reply) && undelivered) undelivered(state, reply);
    };
    if (!core.commands.try_send(std::move(command))) return fail(AudioError{"audio controller closed"});
    bool timed_out = false;
    std::optional<Reply<T>> reply = slot.await(kRequestTimeout, &timed_out);
    // A command still queued or running when the time is up runs to its end all the same; the
    // controller is alive then, only busy. A command dropped unrun means it has ended.
    if (!reply && timed_out) return fail(AudioError{"audio controller timed out"});
    if (!reply) return fail(AudioError{"audio controller exited during operation"});
    return std::move(*reply);
}

void run_audio_controller(ChannelReceiver<Command> commands, ReplySlot<Reply<std::monostate>> startup,
                          bool diagnostics, BackendFactory factory, AudioServerProbe probe,
                          const std::string& probed_backend, CallbackThreadBoost boost) {
    AbandonOnDrop<Reply<std::monostate>> startup_guard(startup);
    // The connection the first context is made on; read before it, so a server lost in between
    // is seen as lost.
    const std::uint64_t connection = probe ? probe().connection : 0;
    auto backend = factory();
    if (!backend) {
        startup_guard.disarm();
        startup.deliver(fail(AudioError{fmt::format("cubeb context: {}", library_error_name(backend.error()))}));
        return;
    }
    log_line(LogStream::Err, "ORVANE_AUDIO", fmt::format("backend={} binding=0.38.0", (*backend)->backend_id()));
    ControllerState state(std::move(*backend));
    // However the loop ends (a panic included), the channel closes before the state is torn
    // down: a request sent once the streams and the context are gone finds the controller closed,
    // instead of being queued for a receiver that is about to drop it unrun.
    struct ClosesFirst {
        const ChannelReceiver<Command>& commands;
        ~ClosesFirst() { commands.close(); }
    } closes_first{commands};
    state.connection = connection;
    state.boost = std::move(boost);
    state.own_thread = platform::current_system_thread().value;
    // The probe tells nothing about another backend's devices.
    if (state.backend->backend_id() == probed_backend) {
        state.probe = std::move(probe);
        if (state.probe) state.factory = std::move(factory);
    }
    startup_guard.disarm();
    // A spawner that stopped waiting gets no controller: tear down at once.
    if (!startup.deliver(Reply<std::monostate>{})) return;

    struct CurrentState {
        explicit CurrentState(ControllerState& s) { current_state = &s; }
        ~CurrentState() { current_state = nullptr; }
        CurrentState(const CurrentState&) = delete;
        CurrentState& operator=(const CurrentState&) = delete;
    } current(state);

    auto last_tick = std::chrono::steady_clock::now();
    for (;;) {
        auto received = commands.receive_for(kLoopWait);
        if (received) {
            if (!*received) break;
            follow_audio_server(state);
            (*received)(state);
        } else if (received.error().kind == RecvError::Kind::Closed) {
            break;
        } else {
            follow_audio_server(state);
        }
        boost_callback_threads(state);
        const auto now = std::chrono::steady_clock::now();
        if (diagnostics && now - last_tick >= kTickInterval) {
            for (const auto& [id, stream] : state.streams) stream->print_diagnostics();
            last_tick = now;
        }
    }
}

}  // namespace
}  // namespace audio_detail

using audio_detail::ControllerCore;
using audio_detail::ControllerState;
using audio_detail::Reply;

Result<AudioController, AudioError> AudioController::spawn() { return spawn_with(cubeb_backend_factory()); }

Result<AudioController, AudioError> AudioController::spawn_with(BackendFactory factory, AudioServerProbe probe,
                                                                std::string probed_backend,
                                                                CallbackThreadBoost boost) {
    auto ends = make_unbounded_channel<audio_detail::Command>();
    audio_detail::ReplySlot<Reply<std::monostate>> startup;
    const bool diagnostics = audio_diagnostics_enabled();
    auto core = std::make_shared<ControllerCore>(std::move(ends.sender));
    // The thread entry takes a copyable callable; the move-only pieces travel in a box.
    struct Box {
        ChannelReceiver<audio_detail::Command> commands;
        BackendFactory factory;
        AudioServerProbe probe;
        std::string probed_backend;
        CallbackThreadBoost boost;
    };
    auto box = std::make_shared<Box>(Box{std::move(ends.receiver), std::move(factory), std::move(probe),
                                         std::move(probed_backend), std::move(boost)});
    try {
        core->thread = spawn_named_thread("orvane-audio-control", [box, startup, diagnostics] {
            audio_detail::run_audio_controller(std::move(box->commands), startup, diagnostics,
                                               std::move(box->factory), std::move(box->probe), box->probed_backend,
                                               std::move(box->boost));
        });
    } catch (const std::system_error& e) {
        return fail(AudioError{fmt::format("audio control thread: {}", e.code().message())});
    }
    box.reset();
    core->thread_id = core->thread.get_id();

    std::optional<Reply<std::monostate>> started = startup.await(audio_detail::kStartupTimeout);
    if (!started) {
        // It may still come up later; it then finds nobody waiting and tears down by itself.
        core->thread.detach();
        return fail(AudioError{"audio control thread exited"});
    }
    if (!*started) {
        core->thread.join();
        return fail(std::move(*started).error());
    }
    return AudioController(std::move(core));
}

Result<StreamHandle, AudioError> AudioController::open_stream(DeviceSelector selector, StreamDirection direction,
                                                              CaptureConsumer consumer,
                                                              std::shared_ptr<PlaybackQueue> queue,
                                                              std::shared_ptr<SpeakMonitor> monitor) {
    using audio_detail::OpenedStream;
    auto opened = audio_detail::request<OpenedStream>(
        *core_,
        [selector = std::move(selector), direction, consumer = std::move(consumer), queue = std::move(queue),
         monitor = std::move(monitor)](ControllerState& state) mutable -> Reply<OpenedStream> {
            return audio_detail::run_open_stream_command(state, selector, direction, std::move(consumer),
                                                         std::move(queue), std::move(monitor));
        },
        // A requester that gave up holds no handle that could ever close this stream.
        [](ControllerState& state, const Reply<OpenedStream>& reply) {
            if (reply) audio_detail::run_close_stream_command(state, reply->stream_id);
        });
    if (!opened) return fail(std::move(opened).error());
    return StreamHandle(core_, std::move(opened->device), std::move(opened->status), opened->stream_id, opened->rate,
                        opened->channels, std::move(opened->capture_stats));
}

Result<StreamHandle, AudioError> AudioController::open_output_stream_default(DeviceSelector selector,
                                                                            std::shared_ptr<PlaybackQueue> queue) {
    return open_stream(std::move(selector), StreamDirection::Output, {}, std::move(queue));
}

Result<StreamHandle, AudioError> AudioController::open_output_stream_with(DeviceSelector selector,
                                                                         std::shared_ptr<PlaybackQueue> queue,
                                                                         std::shared_ptr<SpeakMonitor> monitor) {
    return open_stream(std::move(selector), StreamDirection::Output, {}, std::move(queue), std::move(monitor));
}

Result<StreamHandle, AudioError> AudioController::open_capture_stream(DeviceSelector selector,
                                                                     CaptureConsumer consumer) {
    return open_stream(std::move(selector), StreamDirection::Input, std::move(consumer), nullptr);
}

Result<std::vector<AudioDevice>, AudioError> AudioController::list_devices(StreamDirection direction) {
    return audio_detail::request<std::vector<AudioDevice>>(
        *core_, [direction](ControllerState& state) { return audio_detail::run_list_devices_command(state, direction); });
}

Result<std::uint32_t, AudioError> AudioController::output_latency(const StreamHandle& handle) {
    const std::uint64_t id = handle.stream_id();
    return audio_detail::request<std::uint32_t>(*core_, [id](ControllerState& state) -> Reply<std::uint32_t> {
        auto found = state.streams.find(id);
        if (found == state.streams.end()) return fail(AudioError{"audio stream closed"});
        return found->second->output_latency();
    });
}

StreamHandle::StreamHandle(std::shared_ptr<ControllerCore> core, AudioDevice device,
                           std::shared_ptr<StreamStatus> status, std::uint64_t stream_id, std::uint32_t rate,
                           std::uint16_t channels, std::shared_ptr<CaptureStats> capture_stats)
    : core_(std::move(core)),
      device_(std::move(device)),
      status_(std::move(status)),
      stream_id_(stream_id),
      rate_(rate),
      channels_(channels),
      capture_stats_(std::move(capture_stats)) {}

StreamHandle::StreamHandle(StreamHandle&& other) noexcept
    : core_(std::move(other.core_)),
      device_(std::move(other.device_)),
      status_(std::move(other.status_)),
      stream_id_(other.stream_id_),
      rate_(other.rate_),
      channels_(other.channels_),
      capture_stats_(std::move(other.capture_stats_)) {}

StreamHandle& StreamHandle::operator=(StreamHandle&& other) noexcept {
    if (this != &other) {
        close();
        core_ = std::move(other.core_);
        device_ = std::move(other.device_);
        status_ = std::move(other.status_);
        stream_id_ = other.stream_id_;
        rate_ = other.rate_;
        channels_ = other.channels_;
        capture_stats_ = std::move(other.capture_stats_);
    }
    return *this;
}

StreamHandle::~StreamHandle() { close(); }

bool StreamHandle::has_ended() const noexcept {
    return status_ && is_final_state(status_->state.load(std::memory_order_acquire));
}

void StreamHandle::close() {
    std::shared_ptr<ControllerCore> core = std::move(core_);
    if (!core) return;
    if (core->on_controller_thread()) {
        // A request from here would wait for its own answer; close in place instead. During
        // teardown there is no current state, and teardown closes every stream anyway.
        if (audio_detail::current_state != nullptr) {
            audio_detail::run_close_stream_command(*audio_detail::current_state, stream_id_);
        }
        return;
    }
    const std::uint64_t id = stream_id_;
    if (on_capture_worker_thread()) {
        // Closing an input stream joins its capture worker, which may be this very thread (a
        // consumer releasing its own stream's handle): ask for the close without waiting.
        (void)core->commands.try_send(
            [id](ControllerState& state) { audio_detail::run_close_stream_command(state, id); });
        return;
    }
    (void)audio_detail::request<std::monostate>(*core, [id](ControllerState& state) -> Reply<std::monostate> {
        audio_detail::run_close_stream_command(state, id);
        return std::monostate{};
    });
}

}  // namespace orvane
