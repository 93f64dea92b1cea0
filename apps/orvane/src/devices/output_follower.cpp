#include "devices/output_follower.hpp"

#include <mutex>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/core/log.hpp"

namespace orvane::devices {

struct OutputFollower::Shared {
    FollowerControl control;
    StatusCell<OutputDeviceStatus> status;
    std::mutex preference_mutex;
    std::string preference;

    std::string current_preference() {
        std::lock_guard lock(preference_mutex);
        return preference;
    }
};

namespace {

struct Inputs {
    std::shared_ptr<PlaybackQueue> queue;
    std::shared_ptr<SpeakMonitor> monitor;
};

void monitor_off(const Inputs& inputs) {
    if (inputs.monitor) inputs.monitor->apply_enabled(false);
}

// The thread's body: one pass every 750 ms (or at once when woken) until stopped.
void output_follower_thread_main(OutputFollower::Shared& shared, const Inputs& inputs, StartupReport& report) {
    std::optional<StreamHandle> stream;
    AudioDeviceInfo open_device;
    std::optional<std::string> last_preference;
    while (!shared.control.stop.load(std::memory_order_acquire)) {
        const std::string preference = shared.current_preference();
        auto resolved = resolve_listen_output(preference);
        const bool ended = stream && stream->has_ended();
        const bool reopen = !last_preference || *last_preference != preference || !stream || !resolved ||
                            device_selection_changed(open_device.id, open_device.rate, open_device.channels, ended,
                                                     resolved->id, resolved->rate, resolved->channels);
        std::optional<std::string> failure;
        if (reopen) {
            monitor_off(inputs);
            last_preference = preference;
            // A lost output must not keep the queue's old format.
            if (stream && (!resolved || ended)) inputs.queue->detach_output();
            stream.reset();
            if (!resolved) {
                failure = resolved.error();
            } else {
                auto opened = open_playback_stream(resolved->id, inputs.queue, inputs.monitor);
                if (opened) {
                    stream.emplace(std::move(*opened));
                    open_device = *resolved;
                } else {
                    failure = opened.error().display();
                }
            }
        }
        if (!shared.control.stop.load(std::memory_order_acquire)) {
            // A preference changed during this pass is applied by the next one; its outdated
            // status is never shown.
            if (shared.current_preference() == preference) {
                OutputDeviceStatus next;
                next.preference = preference;
                if (failure) {
                    monitor_off(inputs);
                    inputs.queue->detach_output();
                    next.error = std::move(failure);
                } else {
                    next.device_id = open_device.id;
                    next.device_name = open_device.name.empty() ? open_device.id : open_device.name;
                    next.rate = stream->rate();
                    next.ready = true;
                }
                shared.status.store(std::move(next), false);
            }
        }
        report.send();
        shared.control.parker.park_for(kFollowerPeriod);
    }
    stream.reset();
    monitor_off(inputs);
}

}  // namespace

void OutputDeviceStatus::log() const {
    log_linef(LogStream::Err, "ORVANE_OUTPUT_STATE", "ready={} device={} rate={} error={}", ready, device_name, rate,
              debug_text(error));
}

OutputDeviceStatus not_found_device_status() { return OutputDeviceStatus{}; }

Result<OutputFollower, std::string> spawn_output_follower(std::shared_ptr<PlaybackQueue> listen_queue,
                                                          std::string preference,
                                                          std::shared_ptr<SpeakMonitor> monitor) {
    ORVANE_TRY(validate_listen_output_preference(preference));
    auto shared = std::make_shared<OutputFollower::Shared>();
    shared->preference = std::move(preference);
    auto thread = ORVANE_TRY(spawn_follower_thread(
        "orvane-output-follow", "output monitor",
        [shared, inputs = Inputs{std::move(listen_queue), std::move(monitor)}](StartupReport& report) {
            // A removed device wakes the thread, so the loss is handled at once.
            const auto wake = subscribe_device_removals([weak = std::weak_ptr(shared)] {
                if (auto alive = weak.lock()) alive->control.parker.unpark();
            });
            output_follower_thread_main(*shared, inputs, report);
        }));
    auto request_stop = [shared] {
        shared->control.stop.store(true, std::memory_order_release);
        shared->control.parker.unpark();
    };
    return OutputFollower(std::move(shared), FollowerThread(std::move(thread), std::move(request_stop)));
}

OutputDeviceStatus read_output_status(const OutputFollower& follower) { return follower.shared_->status.read(); }

Status<std::string> set_listen_output_preference(OutputFollower& follower, std::string_view preference) {
    ORVANE_TRY(validate_listen_output_preference(preference));
    {
        std::lock_guard lock(follower.shared_->preference_mutex);
        follower.shared_->preference = std::string(preference);
    }
    follower.shared_->control.parker.unpark();
    return {};
}

}  // namespace orvane::devices
