// A deterministic in-memory audio library for tests: devices are configured up front, every
// library call can be made to fail, and the test itself drives each stream's callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvane/audio/backend.hpp"

namespace orvane {

struct MemoryDevice {
    std::optional<std::string> id;  // none: the library gives no id
    std::optional<std::string> name;
    std::uint32_t rate = 48000;
    std::uint32_t channels = 2;
    DeviceState state = DeviceState::Enabled;
    bool preferred = false;
    // The library reports the system-default stand-in handle for this entry.
    bool default_sentinel = false;
};

// One stream the controller created. The driving calls run the stream's callbacks on the
// calling thread, as the library's real-time thread would; the caller makes sure the stream
// is not destroyed meanwhile (drive it only while its handle is open).
class MemoryStream {
public:
    std::string name() const { return name_; }
    StreamDirection direction() const { return direction_; }
    std::optional<std::string> device_id() const { return device_id_; }
    StreamParams params() const { return params_; }
    std::uint32_t latency_frames() const { return latency_frames_; }
    int start_calls() const { return start_calls_.load(); }
    int stop_calls() const { return stop_calls_.load(); }
    bool destroyed() const { return destroyed_.load(); }
    bool device_changed_registered() const { return device_changed_registered_.load(); }

    // One output period: fills `out` (frames = out.size() / channels). Returns what the
    // callback returned.
    long render(std::span<float> out);
    // One input period of `in` (frames = in.size() / channels).
    long capture(std::span<const float> in);
    // One callback with an explicit frame count (for odd counts such as 0).
    long data(const float* in, float* out, long frames);
    void report_state(BackendStreamState state);
    void change_device();
    // The thread id the stream reports as its callback thread (BackendStream::callback_thread);
    // 0, the default, reports none. A made-up id keeps the driving test thread in its own
    // scheduling class whatever the controller then asks for that id.
    void set_callback_thread(std::uint64_t id) { callback_thread_.store(id); }

private:
    friend class MemoryAudio;
    friend class MemoryBackendImpl;
    friend class MemoryBackendStream;

    std::string name_;
    StreamDirection direction_ = StreamDirection::Output;
    std::optional<std::string> device_id_;
    StreamParams params_;
    std::uint32_t latency_frames_ = 0;
    // Held while a callback runs: stopping and destroying the stream wait for it, as the
    // library's do, and a destroyed stream calls nothing (its callbacks are gone).
    std::recursive_mutex callback_mutex_;
    StreamCallbacks* callbacks_ = nullptr;
    std::atomic<int> start_calls_{0};
    std::atomic<int> stop_calls_{0};
    std::atomic<bool> destroyed_{false};
    std::atomic<bool> device_changed_registered_{false};
    std::atomic<std::uint64_t> callback_thread_{0};
};

// The shared configuration and record of an in-memory library. Hand factory() to
// AudioController::spawn_with; keep the MemoryAudio to configure and observe it. Every
// setter may be called from any thread.
class MemoryAudio : public std::enable_shared_from_this<MemoryAudio> {
public:
    static std::shared_ptr<MemoryAudio> create() { return std::shared_ptr<MemoryAudio>(new MemoryAudio()); }

    BackendFactory factory();

    void set_backend_id(std::string id);
    void set_devices(StreamDirection direction, std::vector<MemoryDevice> devices);
    void fail_init(std::optional<LibraryCode> code);
    void fail_enumerate(StreamDirection direction, std::optional<LibraryCode> code);
    void set_preferred_rate(Result<std::uint32_t, LibraryCode> rate);
    void set_min_latency(Result<std::uint32_t, LibraryCode> frames);
    void fail_stream_init(std::optional<LibraryCode> code);
    void fail_start(std::optional<LibraryCode> code);
    void set_stream_latency(Result<std::uint32_t, LibraryCode> frames);

    // Hooks run on the controller thread: at context creation, at every enumeration, at
    // every stream creation (before the stream exists) and once the context is destroyed (after
    // `context_alive` reads false). Empty to remove.
    void on_init(std::function<void()> hook);
    void on_enumerate(std::function<void()> hook);
    void on_stream_init(std::function<void()> hook);
    void on_context_destroyed(std::function<void()> hook);

    // Every stream created so far, oldest first.
    std::vector<std::shared_ptr<MemoryStream>> streams() const;
    std::shared_ptr<MemoryStream> last_stream() const;
    int live_streams() const;
    bool context_alive() const;
    int contexts_created() const;

private:
    friend class MemoryBackendImpl;
    friend class MemoryBackendStream;
    MemoryAudio() = default;

    mutable std::mutex mutex_;
    std::string backend_id_ = "memory";
    std::vector<MemoryDevice> inputs_;
    std::vector<MemoryDevice> outputs_;
    std::optional<LibraryCode> init_error_;
    std::optional<LibraryCode> enumerate_error_[2];
    Result<std::uint32_t, LibraryCode> preferred_rate_ = 48000;
    Result<std::uint32_t, LibraryCode> min_latency_ = 480;
    std::optional<LibraryCode> stream_init_error_;
    std::optional<LibraryCode> start_error_;
    Result<std::uint32_t, LibraryCode> stream_latency_ = 960;
    std::function<void()> on_init_;
    std::function<void()> on_enumerate_;
    std::function<void()> on_stream_init_;
    std::function<void()> on_context_destroyed_;
    std::vector<std::shared_ptr<MemoryStream>> streams_;
    bool context_alive_ = false;
    int contexts_created_ = 0;
};

}  // namespace orvane
