#include "devices/meeting_bus_follower.hpp"

#include "orvane/cables/audio_devices.hpp"
#include "orvane/core/log.hpp"

namespace orvane::devices {

struct MeetingBusFollower::Shared {
    FollowerControl control;
    StatusCell<MeetingBusStatus> status;
    BusReopenContext context;
};

namespace {

constexpr const char* kMeetingBusLost = "meeting bus endpoint lost; reconnecting";

std::uint64_t next_generation(const BusReopenContext& context) {
    return context.capture_generation->fetch_add(1, std::memory_order_acq_rel) + 1;
}

void meeting_bus_follow_loop(MeetingBusFollower::Shared& shared, StartupReport& report) {
    const BusReopenContext& context = shared.context;
    std::optional<StreamHandle> stream;
    while (!shared.control.stop.load(std::memory_order_acquire)) {
        if (stream && stream->has_ended()) {
            // Blocks still in flight from the lost capture stop counting before it closes.
            next_generation(context);
            stream.reset();
            shared.status.store(MeetingBusStatus{kMeetingBusLost, 0, 0, false}, true);
        }
        if (!stream) {
            auto opened = reopen_receive_cable_capture(context, next_generation(context));
            if (opened) {
                stream.emplace(std::move(*opened));
                shared.status.store(MeetingBusStatus{std::nullopt, 0, 0, true}, false);
            } else {
                shared.status.store(MeetingBusStatus{std::move(opened).error(), 0, 0, false}, false);
            }
        }
        report.send();
        shared.control.parker.park_for(kFollowerPeriod);
    }
    next_generation(context);
    stream.reset();
}

}  // namespace

void MeetingBusStatus::log() const {
    log_linef(LogStream::Err, "ORVANE_MEETING_BUS", "ready={} error={}", ready, debug_text(error));
}

Result<MeetingBusFollower, std::string> spawn_meeting_bus_follower(BusReopenContext context) {
    auto shared = std::make_shared<MeetingBusFollower::Shared>();
    shared->context = std::move(context);
    auto thread = ORVANE_TRY(spawn_follower_thread(
        "orvane-meeting-bus-follow", "meeting bus monitor", [shared](StartupReport& report) {
            const auto wake = subscribe_device_removals([weak = std::weak_ptr(shared)] {
                if (auto alive = weak.lock()) alive->control.parker.unpark();
            });
            meeting_bus_follow_loop(*shared, report);
        }));
    auto request_stop = [shared] {
        next_generation(shared->context);
        shared->context.stopped->store(true, std::memory_order_release);
        shared->control.stop.store(true, std::memory_order_release);
        shared->control.parker.unpark();
    };
    return MeetingBusFollower(std::move(shared), FollowerThread(std::move(thread), std::move(request_stop)));
}

MeetingBusStatus read_meeting_bus_status(const MeetingBusFollower& follower) {
    return follower.shared_->status.read();
}

}  // namespace orvane::devices
