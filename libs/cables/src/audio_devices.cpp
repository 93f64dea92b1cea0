/*
 * Opens playback and capture streams through one process-wide controller and marks them
 * DeviceChanged when their device or the audio server goes away. The open functions get the
 * controller from the registry, open the stream and hand it to StreamWatch, which keeps its device
 * id, direction and a weak status. Removal and server callbacks update those statuses under
 * mutex_, then call the subscribed listeners with no lock held. The driver tree and the server
 * watch can both be replaced, so each add or subscribe checks that StreamWatch is still attached
 * to the current ones.
 */
#include "orvane/cables/audio_devices.hpp"

#include <cmath>

#include "orvane/audio/speak_monitor.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/core/log.hpp"

namespace orvane {

namespace {

constexpr const char* kControllerRegistryPoisoned = "audio controller registry poisoned";

StreamDirection direction_of(platform::EndpointKind kind) {
    return kind == platform::EndpointKind::Render ? StreamDirection::Output : StreamDirection::Input;
}

// The streams opened through this layer, by device, for the removal watch.
class StreamWatch {
public:
    // Created on first use and never freed: the callbacks registered below capture `this`, so the
    // object has to outlive the tree and the server watch that hold them.
    static StreamWatch& instance() {
        static auto* watch = new StreamWatch();
        return *watch;
    }

    // The entry holds the status weakly, so a stream can go away without being removed here;
    // expired entries are swept by the next add. The entry is stored before listening starts, so a
    // removal reported as soon as the watch begins already finds it.
    void add(const StreamHandle& handle) {
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const Entry& e) { return e.status.expired(); });
            entries_.push_back(Entry{handle.device().id, handle.device().direction, handle.status()});
        }
        ensure_listening();
    }

    // Stores only a weak reference, which makes the returned token the subscription: once the
    // caller drops it, later events no longer collect the listener. Dropping it does not wait for
    // a call already under way.
    std::shared_ptr<void> subscribe(std::function<void()> listener) {
        auto token = std::make_shared<std::function<void()>>(std::move(listener));
        {
            std::lock_guard lock(mutex_);
            std::erase_if(subscribers_, [](const auto& s) { return s.expired(); });
            subscribers_.push_back(token);
        }
        ensure_listening();
        return token;
    }

private:
    struct Entry {
        std::string id;
        StreamDirection direction;
        std::weak_ptr<StreamStatus> status;
    };

    // Attaches on_removed once per tree. If watch_removals returns false, listening_ keeps its old
    // value, so the next add or subscribe tries again.
    void ensure_listening() {
        ensure_following_server();
        auto tree = driver_tree();
        // Not mutex_: the tree may call on_removed while this waits for it.
        std::lock_guard lock(listen_mutex_);
        if (listening_ != tree) {
            if (!tree->watch_removals([this](const platform::RemovedEndpoint& removed) { on_removed(removed); })) {
                return;
            }
            listening_ = tree;
        }
        // A watch that lost its server starts again for the streams opened from now on.
        (void)tree->ensure_watching();
    }

    // Subscribes to the current audio server watch (once per watch).
    void ensure_following_server() {
        auto watch = audio_server_watch();
        std::lock_guard lock(listen_mutex_);
        // following_ keeps the old watch alive, so a new watch cannot sit at the same address and
        // pass for the one already subscribed to.
        if (following_ == watch) return;
        server_token_ = watch->subscribe([this](const platform::AudioServerState& state) { on_server(state); });
        following_ = std::move(watch);
    }

    // On the server watch's thread: a lost server invalidates every watched stream, as the
    // removal of all their devices would; a new connection wakes the followers to reopen.
    void on_server(const platform::AudioServerState& state) {
        // The device watch follows the new connection before the followers reopen their
        // streams, so it sees each stream on the device it was opened on before the server
        // can move it (a sink that appears next may become the default).
        if (state.connected) (void)driver_tree()->ensure_watching();
        // Strong references taken under the lock keep each listener alive until its call returns,
        // even if the subscriber drops its token meanwhile.
        std::vector<std::shared_ptr<std::function<void()>>> wake;
        std::unique_lock lock(mutex_);
        for (const auto& subscriber : subscribers_) {
            if (auto listener = subscriber.lock()) wake.push_back(std::move(listener));
        }
        // Statuses change before the listeners run, so a listener that looks at its stream no
        // longer finds it in a running state.
        if (!state.connected) {
            for (const auto& entry : entries_) {
                if (auto status = entry.status.lock()) mark_device_changed(*status);
            }
        }
        // Unlocked first because a listener may open a stream, which comes back through add and
        // takes mutex_ again; with this non-recursive mutex still held, that would deadlock.
        lock.unlock();
        for (const auto& listener : wake) (*listener)();
    }

    // Moves a stream to DeviceChanged unless it already has a final state. A failed exchange
    // reloads `current`, so a stream that reaches a final state between the load and the exchange
    // keeps it.
    static void mark_device_changed(StreamStatus& status) {
        std::uint8_t current = status.state.load(std::memory_order_acquire);
        while (!is_final_state(current) &&
               !status.state.compare_exchange_weak(current, static_cast<std::uint8_t>(StreamState::DeviceChanged),
                                                   std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
    }

    // On the tree's thread.
    void on_removed(const platform::RemovedEndpoint& removed) {
        const StreamDirection direction = direction_of(removed.kind);
        std::vector<std::shared_ptr<std::function<void()>>> wake;
        std::unique_lock lock(mutex_);
        // Subscribers are not tied to a device id, so all of them are woken whichever endpoint
        // went, and each has to find out whether it is affected.
        for (const auto& subscriber : subscribers_) {
            if (auto listener = subscriber.lock()) wake.push_back(std::move(listener));
        }
        for (const auto& entry : entries_) {
            // Both id and direction must match. The loop goes on after a match, so two streams on
            // the same device are both marked.
            if (entry.id != removed.name || entry.direction != direction) continue;
            if (auto status = entry.status.lock()) mark_device_changed(*status);
        }
        lock.unlock();
        for (const auto& listener : wake) (*listener)();
    }

    // Guards entries_ and subscribers_, while listen_mutex_ guards the attachment fields below it.
    // The callbacks must take only this one: attaching can wait for a running callback while it
    // holds listen_mutex_.
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<std::function<void()>>> subscribers_;
    std::mutex listen_mutex_;
    // Held so that a replaced tree's address is never taken for the current one's.
    std::shared_ptr<platform::DriverTree> listening_;
    std::shared_ptr<platform::AudioServerWatch> following_;
    // The token from subscribing to following_; the two are replaced together under listen_mutex_.
    std::shared_ptr<void> server_token_;
};

std::mutex& server_watch_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<platform::AudioServerWatch>& installed_server_watch() {
    static auto* watch = new std::shared_ptr<platform::AudioServerWatch>();
    return *watch;
}

}  // namespace

// Returns the running controller or starts one. A failed start stores nothing, so the next call
// runs the starter again; a poisoned lock gives an error without starting anything.
Result<AudioController, AudioError> AudioControllerRegistry::get() {
    auto slot = slot_.lock();
    if (!slot) return fail(AudioError{kControllerRegistryPoisoned});
    // The lock result yields the guard, the guard yields the optional, and the optional yields the
    // controller.
    if (**slot) return ***slot;
    // The lock stays held across the start, so concurrent first callers start one controller.
    auto started = starter_();
    if (!started) return fail(std::move(started).error());
    **slot = *started;
    return std::move(*started);
}

// Takes the lock even when it is poisoned, unlike get(). Passing nullopt empties the slot, so the
// next get() starts a new controller; passing an empty starter keeps the present one.
void AudioControllerRegistry::replace(std::optional<AudioController> controller, ControllerStarter starter) {
    auto slot = slot_.lock_recover();
    *slot.guard = std::move(controller);
    if (starter) starter_ = std::move(starter);
}

// The system watch is installed only while the slot is empty, so a watch set before the first call
// is used instead of it.
std::shared_ptr<platform::AudioServerWatch> audio_server_watch() {
    std::lock_guard lock(server_watch_mutex());
    auto& watch = installed_server_watch();
    if (!watch) watch = platform::system_audio_server_watch();
    return watch;
}

// Null empties the slot, and the next audio_server_watch() call installs the system watch.
// StreamWatch does not move to the new watch here but at its next add or subscribe.
void set_audio_server_watch(std::shared_ptr<platform::AudioServerWatch> watch) {
    std::lock_guard lock(server_watch_mutex());
    installed_server_watch() = std::move(watch);
}

// The probe keeps the watch it was built with, so a later set_audio_server_watch does not reach
// it. Calling state() once makes both fields of the link come from the same reading.
AudioServerProbe audio_server_probe(std::shared_ptr<platform::AudioServerWatch> watch) {
    return [watch = std::move(watch)] {
        const platform::AudioServerState state = watch->state();
        return AudioServerLink{state.connected, state.connection};
    };
}

AudioControllerRegistry& process_audio_controllers() {
    // The lambda runs when a controller is started, not when the registry is built, so it picks up
    // the audio server watch installed at that time.
    static auto* registry = new AudioControllerRegistry(
        [] { return AudioController::spawn_with(cubeb_backend_factory(), audio_server_probe(audio_server_watch())); });
    return *registry;
}

Result<AudioController, AudioError> audio_controller() { return process_audio_controllers().get(); }

Result<std::vector<AudioDeviceInfo>, AudioError> list_devices_of_kind(bool is_input) {
    auto controller = ORVANE_TRY(audio_controller());
    return controller.list_devices(is_input ? StreamDirection::Input : StreamDirection::Output);
}

// A new rate of 0 counts as unknown and is ignored: "a" at 48000 Hz with 2 channels against "a" at
// 0 Hz with 2 channels gives false, against 44100 Hz true. The channel count has no such
// exception.
bool device_selection_changed(std::string_view current_id, std::uint32_t current_rate,
                              std::uint16_t current_channels, bool ended, std::string_view new_id,
                              std::uint32_t new_rate, std::uint16_t new_channels) {
    if (ended) return true;
    if (current_id != new_id) return true;
    if (new_rate != 0 && new_rate != current_rate) return true;
    return current_channels != new_channels;
}

Result<StreamHandle, AudioError> open_playback_stream(const std::string& id, std::shared_ptr<PlaybackQueue> queue,
                                                      std::shared_ptr<SpeakMonitor> monitor) {
    auto controller = ORVANE_TRY(audio_controller());
    auto stream = ORVANE_TRY(controller.open_output_stream_with(DeviceSelector::id(id), std::move(queue), std::move(monitor)));
    // Reached only when the open succeeded, so the watch gets no entry for a failed one.
    watch_stream_device(stream);
    return stream;
}

Result<StreamHandle, AudioError> open_playback_stream_on(const std::string& id, std::shared_ptr<PlaybackQueue> queue) {
    return open_playback_stream(id, std::move(queue), nullptr);
}

Result<StreamHandle, AudioError> open_capture_stream_into(std::string_view reference, CaptureConsumer consumer) {
    auto controller = ORVANE_TRY(audio_controller());
    // "uid:abc" selects the device with id "abc"; a reference without the prefix is taken whole as
    // a device name.
    const bool by_id = reference.size() >= 4 && reference.starts_with("uid:");
    DeviceSelector selector = by_id ? DeviceSelector::id(std::string(reference.substr(4)))
                                    : DeviceSelector::name(std::string(reference));
    auto stream = ORVANE_TRY(controller.open_capture_stream(std::move(selector), std::move(consumer)));
    watch_stream_device(stream);
    return stream;
}

// A meter without samples gives 0.0 instead of dividing by zero. Samples 0.5 and -0.5 give a sum
// of squares of 0.5 over 2 samples, so the result is 0.5.
double LevelMeter::rms() {
    std::lock_guard lock(mutex);
    return samples == 0 ? 0.0 : std::sqrt(sum_squares / static_cast<double>(samples));
}

// The callback holds its own reference to the meter, so the meter lives as long as the callback
// does. Sum and count change under one lock, so a reader cannot see one without the other.
Result<StreamHandle, AudioError> open_level_meter_capture(AudioController& controller, DeviceSelector selector,
                                                          std::shared_ptr<LevelMeter> meter) {
    auto stream = ORVANE_TRY(controller.open_capture_stream(std::move(selector), [meter](CaptureSink block) {
        if (!block.is_live()) return;
        std::lock_guard lock(meter->mutex);
        for (const float s : block.samples) {
            meter->sum_squares += static_cast<double>(s) * static_cast<double>(s);
        }
        meter->samples += block.samples.size();
    }));
    watch_stream_device(stream);
    return stream;
}

CaptureConsumer capture_forwarder(std::shared_ptr<CaptureSender> sender, OwnerCounter owner, std::uint64_t token) {
    // Shared, so that copies of the consumer add to one drop counter.
    auto dropped = std::make_shared<CaptureDropCounter>("ORVANE_MIC");
    return [sender = std::move(sender), owner = std::move(owner), token, dropped](CaptureSink block) {
        // Tagged before the check below, so is_live() is asked of the block with its owner and
        // token attached; without an owner the block is judged as it came.
        if (owner) block = std::move(block).with_owner(owner, token);
        if (!block.is_live()) return;
        const auto captured_at = block.captured_at;
        CaptureChunk chunk{std::move(block.samples), block.channels, 0, block.sample_rate, block.target};
        dropped->record(sender->send_chunk(std::move(chunk), captured_at, owner, token));
    };
}

// A stream opened directly on the controller needs this call too, or this layer will not mark it
// when its device is removed.
void watch_stream_device(const StreamHandle& handle) { StreamWatch::instance().add(handle); }

std::shared_ptr<void> subscribe_device_removals(std::function<void()> listener) {
    return StreamWatch::instance().subscribe(std::move(listener));
}

}  // namespace orvane
