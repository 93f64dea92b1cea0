// The PulseAudio watch: one thread that keeps a context to the server and reports each loss and
// reconnection.
#include "orvane/platform/audio_server_watch.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <utility>

#include "orvane/core/thread.hpp"
#include "pulse_session.hpp"

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;
using pulse_detail::PulseSession;

constexpr const char* kWatchClientName = "orvane-audio-server";
constexpr auto kWatchConnectTimeout = 2s;
constexpr auto kFirstAttemptWait = 2500ms;

class PulseAudioServerWatch final : public AudioServerWatch {
public:
    PulseAudioServerWatch() = default;
    PulseAudioServerWatch(const PulseAudioServerWatch&) = delete;
    PulseAudioServerWatch& operator=(const PulseAudioServerWatch&) = delete;

    // Starts the thread and waits for the first connection attempt to end (or the limit).
    void start() {
        thread_ = spawn_named_thread("orvane-audio-server", [this] { run(); });
        thread_.detach();
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kFirstAttemptWait, [this] { return attempted_; });
    }

    AudioServerState state() const override {
        std::lock_guard lock(mutex_);
        return state_;
    }

    std::shared_ptr<void> subscribe(AudioServerListener listener) override {
        return listeners_.add(std::move(listener));
    }

private:
    // The thread: connect, hold the connection until the context fails or ends, report the
    // loss, and connect again after the backoff; for the life of the process.
    void run() {
        unsigned failures = 0;
        for (;;) {
            auto connected = PulseSession::connect(kWatchClientName, kWatchConnectTimeout);
            if (!connected) {
                mark_attempted();
                std::this_thread::sleep_for(audio_server_backoff(++failures));
                continue;
            }
            failures = 0;
            std::unique_ptr<PulseSession> session = std::move(*connected);
            {
                PulseSession::Lock pulse(*session);
                session->set_state_listener([this](pa_context_state_t state) {
                    if (pulse_detail::context_is_dead(state)) mark_lost();
                });
                // A server that went away between the connect and the listener.
                if (pulse_detail::context_is_dead(pa_context_get_state(session->context()))) mark_lost();
            }
            publish(true);
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return lost_; });
                lost_ = false;
            }
            {
                PulseSession::Lock pulse(*session);
                session->set_state_listener({});
            }
            session.reset();
            publish(false);
        }
    }

    // On the main loop thread of the session.
    void mark_lost() {
        {
            std::lock_guard lock(mutex_);
            lost_ = true;
        }
        changed_.notify_all();
    }

    void mark_attempted() {
        {
            std::lock_guard lock(mutex_);
            attempted_ = true;
        }
        changed_.notify_all();
    }

    void publish(bool connected) {
        AudioServerState now;
        {
            std::lock_guard lock(mutex_);
            state_.connected = connected;
            if (connected) state_.connection += 1;
            attempted_ = true;
            now = state_;
        }
        changed_.notify_all();
        listeners_.notify(now);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    AudioServerState state_;
    bool attempted_ = false;
    bool lost_ = false;
    AudioServerListeners listeners_;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<AudioServerWatch> system_audio_server_watch() {
    // Never destroyed: its thread runs for the life of the process.
    static const auto* watch = [] {
        auto made = std::make_shared<PulseAudioServerWatch>();
        made->start();
        return new std::shared_ptr<AudioServerWatch>(std::move(made));
    }();
    return *watch;
}

}  // namespace orvane::platform
