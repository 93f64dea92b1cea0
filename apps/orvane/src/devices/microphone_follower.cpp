#include "devices/microphone_follower.hpp"

#include "orvane/cables/device_choices.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/log.hpp"

namespace orvane::devices {

namespace {

struct MicrophoneRequest {
    std::optional<std::string> selection;
    std::uint64_t generation = 0;
};

// A request, or a bare wake-up (a device was removed).
using Message = std::optional<MicrophoneRequest>;

constexpr const char* kInterrupted = "selected microphone interrupted; reconnecting";

}  // namespace

struct MicrophoneFollower::Shared {
    std::atomic<bool> stop{false};
    StatusCell<MicrophoneStatus> status;
    OwnerCounter generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Empty once the handle stopped: the channel then closes and the thread leaves.
    std::optional<ChannelSender<Message>> requests;
    std::mutex requests_mutex;
};

namespace {

class MicrophoneThread {
public:
    MicrophoneThread(std::shared_ptr<MicrophoneFollower::Shared> shared, ChannelReceiver<Message> receiver,
                     std::optional<std::string> initial, std::shared_ptr<CaptureSender> sender)
        : shared_(std::move(shared)),
          receiver_(std::move(receiver)),
          selection_(std::move(initial)),
          sender_(std::move(sender)) {}

    void run(StartupReport& report) {
        while (!shared_->stop.load(std::memory_order_acquire)) {
            while (auto message = receiver_.try_receive()) take(std::move(*message));
            pass();
            report.send();
            auto message = receiver_.receive_for(kFollowerPeriod);
            if (message) {
                take(std::move(*message));
            } else if (message.error().kind != RecvError::Kind::TimedOut) {
                break;  // the handle is gone
            }
        }
        stream_.reset();
    }

private:
    void take(Message message) {
        if (!message) return;
        stream_.reset();
        selection_ = std::move(message->selection);
        current_ = message->generation;
    }

    bool is_current() const { return shared_->generation->load(std::memory_order_acquire) == current_; }

    void store(MicrophoneStatus next, bool reconnecting) {
        next.generation = current_;
        shared_->status.store_if([this] { return is_current(); }, std::move(next), reconnecting);
    }

    void pass() {
        if (stream_ && stream_->has_ended()) {
            stream_.reset();
            store(MicrophoneStatus{selection_, kInterrupted, 0, 0, 0, false}, true);
        }
        if (stream_) return;
        // A newer request is on its way.
        if (!is_current()) return;
        if (!selection_) {
            store(MicrophoneStatus{std::nullopt, std::nullopt, 0, 0, 0, false}, false);
            return;
        }
        auto opened = open_capture_stream(*selection_, sender_, shared_->generation, current_);
        if (!is_current()) return;  // the new stream, if any, closes here
        if (!opened) {
            store(MicrophoneStatus{selection_, std::move(opened).error(), 0, 0, 0, false}, false);
            return;
        }
        stream_.emplace(std::move(*opened));
        store(MicrophoneStatus{selection_, std::nullopt, 0, 0, 0, true}, false);
    }

    std::shared_ptr<MicrophoneFollower::Shared> shared_;
    ChannelReceiver<Message> receiver_;
    std::optional<std::string> selection_;
    std::shared_ptr<CaptureSender> sender_;
    std::uint64_t current_ = 0;
    std::optional<StreamHandle> stream_;
};

}  // namespace

void MicrophoneStatus::log() const {
    log_linef(LogStream::Err, "ORVANE_MIC_STATE", "selected={} ready={} error={}", debug_text(selected), ready,
              debug_text(error));
}

Result<std::uint64_t, std::string> MicrophoneFollower::request(std::optional<std::string> selection) {
    return shared_->status.with_lock([&](MicrophoneStatus& status) -> Result<std::uint64_t, std::string> {
        if (status.selected == selection) return status.generation;
        const std::uint64_t g = shared_->generation->fetch_add(1, std::memory_order_acq_rel) + 1;
        status.selected = selection;
        status.error.reset();
        status.generation = g;
        status.version += 1;
        status.ready = false;
        log_linef(LogStream::Err, "ORVANE_MIC_SELECT", "selection={} selected={}", g, debug_text(selection));
        std::lock_guard lock(shared_->requests_mutex);
        if (!shared_->requests || !shared_->requests->try_send(Message{MicrophoneRequest{std::move(selection), g}})) {
            return fail(std::string("microphone monitor closed"));
        }
        return g;
    });
}

Result<MicrophoneFollower, std::string> spawn_microphone_follower(std::optional<std::string> initial,
                                                                  std::shared_ptr<CaptureSender> sender) {
    auto shared = std::make_shared<MicrophoneFollower::Shared>();
    auto ends = make_unbounded_channel<Message>();
    shared->requests.emplace(std::move(ends.sender));
    auto state =
        std::make_shared<MicrophoneThread>(shared, std::move(ends.receiver), std::move(initial), std::move(sender));
    auto thread = ORVANE_TRY(spawn_follower_thread(
        "orvane-microphone-follow", "microphone monitor", [state, weak = std::weak_ptr(shared)](StartupReport& report) {
            // A removed device wakes the thread through the handle's channel.
            const auto wake = subscribe_device_removals([weak] {
                auto alive = weak.lock();
                if (!alive) return;
                std::lock_guard lock(alive->requests_mutex);
                if (alive->requests) (void)alive->requests->try_send(Message{});
            });
            state->run(report);
        }));
    auto request_stop = [shared] {
        shared->generation->fetch_add(1, std::memory_order_acq_rel);
        shared->stop.store(true, std::memory_order_release);
        std::lock_guard lock(shared->requests_mutex);
        shared->requests.reset();  // closes the channel: a waiting thread wakes at once
    };
    return MicrophoneFollower(std::move(shared), FollowerThread(std::move(thread), std::move(request_stop)));
}

MicrophoneStatus read_microphone_status(const MicrophoneFollower& follower) {
    return follower.shared_->status.read();
}

}  // namespace orvane::devices
