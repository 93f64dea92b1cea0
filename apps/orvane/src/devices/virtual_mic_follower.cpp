#include "devices/virtual_mic_follower.hpp"

#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/log.hpp"

namespace orvane::devices {

struct VirtualMicFollower::Shared {
    FollowerControl control;
    StatusCell<VirtualMicStatus> status;
};

namespace {

constexpr const char* kVirtualMicLost = "virtual microphone endpoint lost; reconnecting";

void follow(VirtualMicFollower::Shared& shared, const std::shared_ptr<PlaybackQueue>& queue, StartupReport& report) {
    std::optional<SpeakCableOutput> output;
    while (!shared.control.stop.load(std::memory_order_acquire)) {
        if (output && output->stream.has_ended()) {
            output.reset();
            queue->detach_output();
            shared.status.store(VirtualMicStatus{kVirtualMicLost, 0, 0, 0, false}, true);
        }
        if (!output) {
            auto opened = open_speak_cable_output(queue);
            if (opened) {
                output.emplace(std::move(*opened));
                shared.status.store(VirtualMicStatus{std::nullopt, 0, 0, output->rate, true}, false);
            } else {
                queue->detach_output();
                shared.status.store(VirtualMicStatus{std::move(opened).error(), 0, 0, 0, false}, false);
            }
        }
        report.send();
        shared.control.parker.park_for(kFollowerPeriod);
    }
    output.reset();
}

}  // namespace

void VirtualMicStatus::log() const {
    log_linef(LogStream::Err, "ORVANE_VIRTUAL_MIC", "ready={} rate={} error={}", ready, rate, debug_text(error));
}

Result<VirtualMicFollower, std::string> spawn_virtual_mic_follower(std::shared_ptr<PlaybackQueue> speak_queue) {
    auto shared = std::make_shared<VirtualMicFollower::Shared>();
    auto thread = ORVANE_TRY(spawn_follower_thread(
        "orvane-virtual-mic-follow", "virtual microphone monitor",
        [shared, queue = std::move(speak_queue)](StartupReport& report) {
            // A removed device wakes the thread, so the loss is handled at once.
            const auto wake = subscribe_device_removals([weak = std::weak_ptr(shared)] {
                if (auto alive = weak.lock()) alive->control.parker.unpark();
            });
            follow(*shared, queue, report);
        }));
    auto request_stop = [shared] {
        shared->control.stop.store(true, std::memory_order_release);
        shared->control.parker.unpark();
    };
    return VirtualMicFollower(std::move(shared), FollowerThread(std::move(thread), std::move(request_stop)));
}

VirtualMicStatus read_virtual_mic_status(const VirtualMicFollower& follower) {
    return follower.shared_->status.read();
}

}  // namespace orvane::devices
