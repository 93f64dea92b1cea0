// What the controller thread owns: the library context and the stream table.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "open_stream.hpp"
#include "orvane/audio/backend.hpp"

namespace orvane::audio_detail {

struct ControllerState {
    explicit ControllerState(std::unique_ptr<AudioBackend> library) : backend(std::move(library)) {}
    ControllerState(const ControllerState&) = delete;
    ControllerState& operator=(const ControllerState&) = delete;
    // Closes every stream, then destroys the library context. Runs at the end of the thread,
    // also when a panic ends it.
    ~ControllerState();

    std::unique_ptr<AudioBackend> backend;
    // Iteration order is unspecified.
    std::unordered_map<std::uint64_t, std::unique_ptr<OpenStream>> streams;
    std::uint64_t last_id = 0;
    // Devices already reported as skipped, so each is logged once.
    std::set<std::string> skipped_devices;
};

// Removes the stream from the table and closes it; an unknown id changes nothing.
void run_close_stream_command(ControllerState& state, std::uint64_t stream_id);

}  // namespace orvane::audio_detail
