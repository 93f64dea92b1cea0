// The connection to the audio server, as the rest of the program needs to know it: whether the
// server is there, and which connection it is. When the server goes away (a restart of the
// sound server, a crash) every device and stream of the old connection is invalid; when it is
// reached again the connection number grows, and the devices can be opened afresh.
//
// The Linux layer (system_audio_server_watch) holds its own PulseAudio context on a thread of its
// own: it sees the context fail or end, reports the loss at once, and connects again with a
// bounded backoff (100 ms, doubling up to 2 s) until the server answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::platform {

struct AudioServerState {
    // The server answers on the current connection.
    bool connected = false;
    // The number of connections made so far: raised by one each time the server is reached
    // (again). A device handle or stream from an older number belongs to a server that is gone.
    std::uint64_t connection = 0;
    friend bool operator==(const AudioServerState&, const AudioServerState&) = default;
};

using AudioServerListener = std::function<void(const AudioServerState&)>;

// Thread contract: every member may be called from any thread.
class AudioServerWatch {
public:
    virtual ~AudioServerWatch() = default;

    // The state now. Cheap (no server round trip).
    virtual AudioServerState state() const = 0;

    // Calls `listener` after every change of the state (a loss, a new connection), on the
    // watch's own thread; it must return quickly. The listener stays while the token is held.
    [[nodiscard]] virtual std::shared_ptr<void> subscribe(AudioServerListener listener) = 0;
};

// The reconnect pause after the `attempt`-th failed connection (1 is the first): 100 ms,
// doubling, never more than 2 s.
std::chrono::milliseconds audio_server_backoff(unsigned attempt);

// The process's watch of the system's sound server (on Linux the PulseAudio server the
// environment names), started on first use and never stopped. The first call waits (up to 2 s) for the first connection attempt, so a server
// that is up reads connected at once.
std::shared_ptr<AudioServerWatch> system_audio_server_watch();

// The listeners of a watch, shared by the implementations.
class AudioServerListeners {
public:
    std::shared_ptr<void> add(AudioServerListener listener);
    // Calls every live listener with `state`, outside the lock.
    void notify(const AudioServerState& state);

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<AudioServerListener>> listeners_;
};

// An in-memory watch for tests: the test drops and restores the server, and the listeners are
// called on the calling thread.
class MemoryAudioServerWatch final : public AudioServerWatch {
public:
    // Connected, connection 1.
    MemoryAudioServerWatch();

    // The server goes away (nothing changes when it is away already).
    void lose();
    // The server is reached again: a new connection number (nothing changes when connected).
    void reconnect();

    AudioServerState state() const override;
    std::shared_ptr<void> subscribe(AudioServerListener listener) override;

private:
    mutable std::mutex mutex_;
    AudioServerState state_;
    AudioServerListeners listeners_;
};

}  // namespace orvane::platform
