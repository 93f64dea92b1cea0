// The watch's shared parts and its in-memory double.
#include "orvane/platform/audio_server_watch.hpp"

#include <algorithm>
#include <utility>

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstBackoff = 100ms;
constexpr auto kLongestBackoff = 2000ms;

}  // namespace

// The pause before the given attempt: 100 ms for attempts 0 and 1, then 200, 400, 800 and 1600.
// Attempt 6 doubles to 3200, which the final min cuts to 2000. The loop stops once the limit is
// passed, so a huge attempt number cannot overflow.
std::chrono::milliseconds audio_server_backoff(unsigned attempt) {
    std::chrono::milliseconds pause = kFirstBackoff;
    for (unsigned i = 1; i < attempt && pause < kLongestBackoff; ++i) pause *= 2;
    return std::min(pause, std::chrono::milliseconds(kLongestBackoff));
}

// The returned token is the sole lasting owner of the listener; the list holds weak references.
// Dropping the token unsubscribes, and the dead entry is cleared at the next add.
std::shared_ptr<void> AudioServerListeners::add(AudioServerListener listener) {
    auto token = std::make_shared<AudioServerListener>(std::move(listener));
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [](const auto& l) { return l.expired(); });
    listeners_.push_back(token);
    return token;
}

void AudioServerListeners::notify(const AudioServerState& state) {
    std::vector<std::shared_ptr<AudioServerListener>> live;
    {
        std::lock_guard lock(mutex_);
        for (const auto& listener : listeners_) {
            if (auto held = listener.lock()) live.push_back(std::move(held));
        }
    }
    // Called without the lock, so a listener may subscribe or drop tokens itself. The strong
    // references in `live` keep each listener alive until its call is over.
    for (const auto& listener : live) (*listener)(state);
}

MemoryAudioServerWatch::MemoryAudioServerWatch() : state_{true, 1} {}

void MemoryAudioServerWatch::lose() {
    AudioServerState now;
    {
        std::lock_guard lock(mutex_);
        // Losing a lost connection is silent: listeners hear only real changes.
        if (!state_.connected) return;
        state_.connected = false;
        now = state_;
    }
    listeners_.notify(now);
}

void MemoryAudioServerWatch::reconnect() {
    AudioServerState now;
    {
        std::lock_guard lock(mutex_);
        if (state_.connected) return;
        state_.connected = true;
        // Counts connections, starting from 1, so a reader can tell a new connection from the old
        // one even if it missed the loss.
        state_.connection += 1;
        now = state_;
    }
    listeners_.notify(now);
}

AudioServerState MemoryAudioServerWatch::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::shared_ptr<void> MemoryAudioServerWatch::subscribe(AudioServerListener listener) {
    return listeners_.add(std::move(listener));
}

}  // namespace orvane::platform
