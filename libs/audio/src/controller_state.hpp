// What the controller thread owns: the library context and the stream table.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "open_stream.hpp"
#include "orvane/audio/backend.hpp"
#include "orvane/audio/controller.hpp"

namespace orvane::audio_detail {

struct ControllerState {
    explicit ControllerState(std::unique_ptr<AudioBackend> library) : backend(std::move(library)) {}
    ControllerState(const ControllerState&) = delete;
    ControllerState& operator=(const ControllerState&) = delete;
    // Closes every stream, then destroys the library context. Runs at the end of the thread,
    // also when a panic ends it.
    ~ControllerState();

    std::unique_ptr<AudioBackend> backend;
    // Following the audio server (all empty without a probe): the factory that makes a fresh
    // context, the probe, whether `backend` is a live library context (not the stand-in used
    // while the server is away), the connection it was made on, and when to try again after a
    // failed re-creation.
    BackendFactory factory;
    AudioServerProbe probe;
    bool backend_live = true;
    std::uint64_t connection = 0;
    std::chrono::steady_clock::time_point next_attempt{};
    bool attempt_failed = false;
    // Iteration order is unspecified.
    std::unordered_map<std::uint64_t, std::unique_ptr<OpenStream>> streams;
    std::uint64_t last_id = 0;
    // Devices already reported as skipped, so each is logged once.
    std::set<std::string> skipped_devices;
    // Asks real-time scheduling for a library callback thread (empty: never asked), and the
    // callback threads of open streams it has been asked for, granted or not.
    CallbackThreadBoost boost;
    std::vector<std::uint64_t> boosted_threads;
    // This thread's own system id: a backend that ran a first callback on the controller thread
    // does not get the controller raised.
    std::uint64_t own_thread = 0;
};

// Asks the boost once for each callback thread of an open stream that it has not been asked
// for; a refusal is final for that thread and changes nothing else. Threads of streams no
// longer open are forgotten, so a system id handed out again is asked anew.
void boost_callback_threads(ControllerState& state);

// Removes the stream from the table and closes it; an unknown id changes nothing.
void run_close_stream_command(ControllerState& state, std::uint64_t stream_id);

// Keeps the library context in step with the audio server (see AudioController::spawn_with).
// Does nothing without a probe.
void follow_audio_server(ControllerState& state);

// The stand-in context while the server is away: no devices, no preferred rate, no latency,
// and every stream fails as for a missing device.
std::unique_ptr<AudioBackend> absent_server_backend();

}  // namespace orvane::audio_detail
