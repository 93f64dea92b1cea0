// The meeting-bus capture: the capture end of the Listen cable, forwarded to the "I hear"
// session's capture channel while both the capture and the listening session are current.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "orvane/audio/controller.hpp"
#include "orvane/capture/capture_sender.hpp"

namespace orvane {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// False when `stopped` is set, else true exactly when `counter` equals `generation` (both
// read with acquire ordering).
bool capture_generation_is_current(const std::atomic<bool>& stopped, const std::atomic<std::uint64_t>& counter,
                                   std::uint64_t generation);

// The listening session's side, shared with the engine: blocks are accepted while `owner`
// equals `token`.
struct BusTarget {
    OwnerCounter owner;
    std::shared_ptr<CaptureSender> sender;
    std::uint64_t token = 0;
    // Blocks refused by a full channel; "ORVANE_BUS capture_queue_dropped_chunks=<n>".
    std::shared_ptr<CaptureDropCounter> dropped = std::make_shared<CaptureDropCounter>("ORVANE_BUS");
};

// What the meeting-bus follower hands to every reopen: its stopped flag and capture
// generation counter, and the bus target.
struct BusReopenContext {
    StopFlag stopped = std::make_shared<std::atomic<bool>>(false);
    OwnerCounter capture_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<BusTarget> target;
};

// The forwarder state of one meeting-bus stream.
struct BusForwarder {
    BusReopenContext context;
    // The capture generation this stream was opened for.
    std::uint64_t generation = 0;
};

// Passes one block on to the bus target when the capture is current, the block is live and
// the target's owner equals its token; counts and logs full-channel refusals. Capture thread.
void forward_bus_capture_chunk(const BusForwarder& forwarder, CaptureSink block);

// An input stream on `selector` whose consumer is forward_bus_capture_chunk with `forwarder`.
// Returns the controller's result unchanged (the stream is watched for device removal).
Result<StreamHandle, AudioError> open_cable_capture_stream(AudioController& controller, DeviceSelector selector,
                                                           BusForwarder forwarder);

// Validates the configured Listen cable and opens the capture on its capture end for
// `generation`. Errors: the registry's; "Hi-Fi Cable is not ready. Open Settings > Audio
// devices > Setup guide, check both endpoint formats and detect again; or select system/app
// capture" (no Listen capture id); the controller's; the Listen resolution's; "Receive cable
// sample rates differ; set both ends to stereo 48 kHz or select system/app capture".
Result<StreamHandle, std::string> reopen_receive_cable_capture(const BusReopenContext& context,
                                                               std::uint64_t generation);

}  // namespace orvane
