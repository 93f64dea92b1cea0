#include <poll.h>
#include <pulse/rtclock.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>

#include "loopback_mixer.hpp"
#include "orvane/platform/os_error.hpp"
#include "orvane/platform/process_loopback.hpp"
#include "pulse_session.hpp"

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;
using loopback_detail::LoopbackMixer;
using pulse_detail::PulseSession;

constexpr const char* kLoopbackClientName = "orvane-audio-host";
constexpr const char* kStreamName = "orvane process capture";
// The mixing clock's period, and the fragment size asked of every monitor stream.
constexpr pa_usec_t kTickUsec = 10'000;
// 640 ms of packets between the mixer and the consumer.
constexpr std::size_t kOutputSlots = 64;
// A monitor stream that the server keeps ending is given up after this many new starts.
constexpr int kMaxRestarts = 3;
constexpr auto kLoopbackRequestTimeout = 5s;

std::optional<Pid> owner_pid(const pa_sink_input_info& info) {
    const char* text = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (text == nullptr) return std::nullopt;
    std::uint32_t pid = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [at, ec] = std::from_chars(text, end, pid);
    if (ec != std::errc() || at != end || pid == 0) return std::nullopt;
    return pid;
}

class PulseLoopbackClient final : public LoopbackClient {
public:
    PulseLoopbackClient(std::unique_ptr<PulseSession> session, LoopbackParams params, const ProcessInfo& processes)
        : session_(std::move(session)), params_(params), processes_(processes) {}

    ~PulseLoopbackClient() override {
        stop();
        // The main loop thread ends here; nothing touches the mixer after this.
        session_.reset();
        if (event_fd_ >= 0) ::close(event_fd_);
    }

    Status<LoopbackError> initialize(LoopbackFormat format) override {
        if (mixer_) return fail(LoopbackError{pulse_detail::pulse_error_text(PA_ERR_BADSTATE)});
        if (format.rate == 0 || format.rate > PA_RATE_MAX || format.channels == 0 ||
            format.channels > PA_CHANNELS_MAX || format.channels > loopback_detail::kSlotSamples) {
            return fail(LoopbackError{pulse_detail::pulse_error_text(PA_ERR_INVALID)});
        }
        event_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (event_fd_ < 0) return fail(LoopbackError{errno_text(errno)});
        format_ = format;
        mixer_ = std::make_unique<LoopbackMixer>(format.rate, format.channels, kOutputSlots);
        return {};
    }

    std::uint32_t buffer_frames() const override { return mixer_ ? mixer_->buffer_frames() : 0; }

    Status<LoopbackError> start() override {
        if (!mixer_ || started_) return fail(LoopbackError{pulse_detail::pulse_error_text(PA_ERR_BADSTATE)});
        PulseSession::Lock lock(*session_);
        pa_context* context = session_->context();
        session_->set_state_listener([this](pa_context_state_t state) {
            if (!pulse_detail::context_is_dead(state)) return;
            int code = pa_context_errno(session_->context());
            if (code == PA_OK) code = PA_ERR_CONNECTIONTERMINATED;
            failed_code_.store(code, std::memory_order_release);
            signal_event();
        });
        // Subscribing before listing means no sink input can slip between the two.
        pa_context_set_subscribe_callback(context, &PulseLoopbackClient::on_event, this);
        struct Outcome {
            bool success = false;
        } outcome;
        pa_operation* subscribe = pa_context_subscribe(
            context, PA_SUBSCRIPTION_MASK_SINK_INPUT,
            [](pa_context*, int success, void* userdata) { static_cast<Outcome*>(userdata)->success = success != 0; },
            &outcome);
        auto subscribed = session_->wait_operation(subscribe, kLoopbackRequestTimeout);
        if (!subscribed) return fail(LoopbackError{subscribed.error().text});
        if (!outcome.success) return fail(LoopbackError{session_->context_failure().text});
        started_ = true;
        running_ = true;
        if (pa_operation* list = pa_context_get_sink_input_info_list(context, &PulseLoopbackClient::on_info, this)) {
            pa_operation_unref(list);
        }
        clock_start_ = pa_rtclock_now();
        tick_ = pa_context_rttime_new(context, clock_start_ + kTickUsec, &PulseLoopbackClient::on_tick, this);
        return {};
    }

    void stop() override {
        if (!session_) return;
        PulseSession::Lock lock(*session_);
        running_ = false;
        if (tick_ != nullptr) {
            session_->api()->time_free(tick_);
            tick_ = nullptr;
        }
        pa_context_set_subscribe_callback(session_->context(), nullptr, nullptr);
        session_->set_state_listener(nullptr);
        while (!entries_.empty()) remove_entry(entries_.begin()->first);
    }

    LoopbackWait wait(std::chrono::milliseconds timeout) override {
        pollfd entry{event_fd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        if (ready == 0) return LoopbackWait::TimedOut;
        if (ready < 0) return errno == EINTR ? LoopbackWait::TimedOut : LoopbackWait::Failed;
        std::uint64_t count = 0;
        if (::read(event_fd_, &count, sizeof count) < 0 && errno != EAGAIN && errno != EINTR) {
            return LoopbackWait::Failed;
        }
        return LoopbackWait::Signalled;
    }

    Result<std::uint32_t, LoopbackError> next_packet_frames() override {
        if (auto failed = failure()) return fail(std::move(*failed));
        if (!mixer_ || mixer_->output().available() == 0) return 0u;
        return mixer_->output().peek(1).first[0].frames;
    }

    Result<LoopbackPacket, LoopbackError> get_buffer() override {
        if (auto failed = failure()) return fail(std::move(*failed));
        if (!mixer_ || mixer_->output().available() == 0) return LoopbackPacket{};
        const loopback_detail::LoopbackSlot& slot = mixer_->output().peek(1).first[0];
        return LoopbackPacket{slot.samples.data(), slot.frames, slot.flags};
    }

    Status<LoopbackError> release_buffer(std::uint32_t frames) override {
        if (frames == 0) return {};
        if (!mixer_ || mixer_->output().available() == 0 || mixer_->output().peek(1).first[0].frames != frames) {
            return fail(LoopbackError{pulse_detail::pulse_error_text(PA_ERR_INVALID)});
        }
        mixer_->output().consume(1);
        return {};
    }

private:
    // One monitor stream, keyed by its sink input. Lives in a map node, so its address is
    // stable for the stream callbacks.
    struct Entry {
        PulseLoopbackClient* client = nullptr;
        std::uint32_t sink_input = PA_INVALID_INDEX;
        std::uint32_t sink = PA_INVALID_INDEX;
        pa_stream* stream = nullptr;
        bool dead = false;
    };

    // What was decided about a sink input; its owner never changes, so the process tree is
    // read once per sink input.
    struct Decision {
        bool included = false;
        int restarts = 0;
    };

    std::optional<LoopbackError> failure() const {
        const int code = failed_code_.load(std::memory_order_acquire);
        if (code == 0) return std::nullopt;
        return LoopbackError{pulse_detail::pulse_error_text(code)};
    }

    // Main loop thread (or the lock held).
    void signal_event() {
        const std::uint64_t one = 1;
        // A full counter already wakes the consumer; nothing more to do then.
        [[maybe_unused]] const ssize_t written = ::write(event_fd_, &one, sizeof one);
    }

    bool in_scope(const pa_sink_input_info& info) const {
        const std::optional<Pid> pid = owner_pid(info);
        const bool include_mode = params_.mode == LoopbackMode::IncludeTargetProcessTree;
        // A stream that names no process cannot belong to the target; in exclude mode it
        // cannot be shown to belong to the excluded tree either.
        if (!pid) return !include_mode;
        if (*pid == params_.target_pid) return include_mode;
        auto parents = processes_.parent_map();
        if (!parents) return false;
        const auto in_tree = ancestry_contains(*parents, *pid, params_.target_pid);
        // An ancestry that cannot be walked is kept out either way: exclude mode must never
        // let the excluded tree's own audio through.
        if (!in_tree) return false;
        return include_mode ? *in_tree : !*in_tree;
    }

    void consider(const pa_sink_input_info& info) {
        if (!running_) return;
        auto [decision, fresh] = decisions_.try_emplace(info.index);
        if (fresh) decision->second.included = in_scope(info);
        if (!decision->second.included) return;
        auto existing = entries_.find(info.index);
        if (existing != entries_.end()) {
            if (!existing->second.dead && existing->second.sink == info.sink) return;
            // Moved to another sink (which ends a monitor stream) or ended by the server.
            remove_entry(info.index);
            if (++decision->second.restarts > kMaxRestarts) return;
        }
        open_entry(info.index, info.sink);
    }

    void open_entry(std::uint32_t sink_input, std::uint32_t sink) {
        pa_context* context = session_->context();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, format_.rate, static_cast<std::uint8_t>(format_.channels)};
        pa_channel_map map;
        if (pa_channel_map_init_auto(&map, format_.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr) {
            pa_channel_map_init_extend(&map, format_.channels, PA_CHANNEL_MAP_DEFAULT);
        }
        pa_stream* stream = pa_stream_new(context, kStreamName, &spec, &map);
        if (stream == nullptr) return;
        Entry& entry = entries_[sink_input];
        entry = Entry{this, sink_input, sink, stream, false};
        mixer_->add_source(sink_input);
        pa_stream_set_monitor_stream(stream, sink_input);
        pa_stream_set_read_callback(stream, &PulseLoopbackClient::on_read, &entry);
        pa_stream_set_state_callback(stream, &PulseLoopbackClient::on_stream_state, &entry);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kTickUsec, &spec));
        // The server picks the sink input's own sink monitor for a monitor stream.
        if (pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            entry.dead = true;
        }
    }

    void remove_entry(std::uint32_t sink_input) {
        auto it = entries_.find(sink_input);
        if (it == entries_.end()) return;
        pa_stream* stream = it->second.stream;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        entries_.erase(it);
        if (mixer_) mixer_->remove_source(sink_input);
    }

    static void on_event(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
        auto* self = static_cast<PulseLoopbackClient*>(userdata);
        if (!self->running_) return;
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
            self->remove_entry(index);
            self->decisions_.erase(index);
            return;
        }
        self->request_info(index);
    }

    void request_info(std::uint32_t sink_input) {
        if (pa_operation* op =
                pa_context_get_sink_input_info(session_->context(), sink_input, &PulseLoopbackClient::on_info, this)) {
            pa_operation_unref(op);
        }
    }

    static void on_info(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        if (eol != 0 || info == nullptr) return;
        static_cast<PulseLoopbackClient*>(userdata)->consider(*info);
    }

    static void on_read(pa_stream* stream, std::size_t, void* userdata) {
        auto* entry = static_cast<Entry*>(userdata);
        LoopbackMixer& mixer = *entry->client->mixer_;
        const std::size_t frame_bytes = sizeof(float) * entry->client->format_.channels;
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            if (data != nullptr) {
                mixer.write_source(entry->sink_input, static_cast<const float*>(data), bytes / frame_bytes);
            } else {
                mixer.write_hole(entry->sink_input, bytes / frame_bytes);
            }
            pa_stream_drop(stream);
        }
    }

    static void on_stream_state(pa_stream* stream, void* userdata) {
        auto* entry = static_cast<Entry*>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
        // The server ended the stream (its sink input moved or went away). It cannot be freed
        // from inside its own callback; the sink input's fresh state decides what follows.
        entry->dead = true;
        entry->client->request_info(entry->sink_input);
    }

    static void on_tick(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* userdata) {
        auto* self = static_cast<PulseLoopbackClient*>(userdata);
        if (!self->running_) return;
        const pa_usec_t now = pa_rtclock_now();
        const auto elapsed = std::chrono::microseconds(static_cast<std::int64_t>(now - self->clock_start_));
        if (self->mixer_->advance_to(elapsed) > 0) self->signal_event();
        pa_context_rttime_restart(self->session_->context(), event, now + kTickUsec);
    }

    std::unique_ptr<PulseSession> session_;
    LoopbackParams params_;
    const ProcessInfo& processes_;
    LoopbackFormat format_{};
    std::unique_ptr<LoopbackMixer> mixer_;
    int event_fd_ = -1;
    std::atomic<int> failed_code_{0};
    // Main loop thread, or the lock held:
    bool started_ = false;
    bool running_ = false;
    pa_usec_t clock_start_ = 0;
    pa_time_event* tick_ = nullptr;
    std::map<std::uint32_t, Entry> entries_;
    std::map<std::uint32_t, Decision> decisions_;
};

}  // namespace

// The loopback over PulseAudio (the server named by PULSE_SERVER, else the session's).
// `processes` decides tree membership of each sink input's process and must outlive every
// client made here.
class PulseProcessLoopback final : public ProcessLoopback {
public:
    explicit PulseProcessLoopback(const ProcessInfo& processes) : processes_(processes) {}
    Result<std::unique_ptr<LoopbackClient>, ActivationError> activate(LoopbackParams params,
                                                                      std::chrono::milliseconds timeout) override;

private:
    const ProcessInfo& processes_;
};

Result<std::unique_ptr<LoopbackClient>, ActivationError> PulseProcessLoopback::activate(
    LoopbackParams params, std::chrono::milliseconds timeout) {
    auto session = PulseSession::connect(kLoopbackClientName, timeout);
    if (!session) {
        if (session.error().kind == pulse_detail::PulseFailure::Kind::TimedOut) {
            return fail(ActivationError{ActivationError::Kind::TimedOut, {}});
        }
        return fail(ActivationError{ActivationError::Kind::Failed, std::move(session.error().text)});
    }
    return std::unique_ptr<LoopbackClient>(
        std::make_unique<PulseLoopbackClient>(std::move(*session), params, processes_));
}

std::unique_ptr<ProcessLoopback> system_process_loopback(const ProcessInfo& processes) {
    return std::make_unique<PulseProcessLoopback>(processes);
}

}  // namespace orvane::platform
