// The renewable slot through which the other side's captures reach the running "I hear"
// session. Capture paths offer chunks and are told at once whether a chunk was taken.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"

namespace orvane {

// Captured audio on its way to a translation task.
struct CaptureChunk {
    // Interleaved samples, nominally within [-1, 1].
    std::vector<float> samples;
    // Channels per frame; 0 and 1 both mean mono.
    std::uint16_t channels = 1;
    // 0 the user's own microphone; 1 the meeting-audio cable; 2 and 3 the other process
    // captures of the other side.
    std::uint8_t source_kind = 0;
    std::uint32_t sample_rate = 0;
    // The capture target that produced the chunk (no live flag for sources without one).
    CaptureTarget sink;
    // When its first sample was captured, where the capture path knows it: the instant
    // CaptureSender::send_chunk was given with the chunk.
    std::optional<CaptureClock::time_point> captured_at = std::nullopt;
};

// Result codes of CaptureSender::send_chunk. Values are fixed: callers count them.
enum class SendChunkResult : std::uint8_t {
    Sent = 0,    // the chunk is in the channel
    Full = 1,    // the channel holds its capacity; the chunk is dropped
    Closed = 2,  // nobody holds the current channel's receiving end; the chunk is dropped
    Stale = 3,   // the owner's generation moved on, or the chunk predates the last renewal
};

// Shared by reference counting between start-up, the engine loop and the capture paths. A
// mutex ("capture sender") guards the current channel's sending end and the accept-from
// instant; it is held only for the tests and a send that never waits.
class CaptureSender {
public:
    // A slot whose channel holds `capacity` chunks (start-up uses 128) and whose receiving end
    // is dropped at once, so every offer finds it closed until the first renewal. Accepts
    // chunks captured from now on. Panics when capacity is 0.
    static std::shared_ptr<CaptureSender> create(std::size_t capacity);

    // Offers one chunk, stamped with `captured_at`, without waiting. `captured_at` absent skips
    // the age test, `generation` empty skips the owner test (which compares its current value
    // with `expected_generation`). Any thread; a poisoned lock stops the caller ("capture
    // sender").
    SendChunkResult send_chunk(CaptureChunk chunk, std::optional<CaptureClock::time_point> captured_at,
                               const OwnerCounter& generation, std::uint64_t expected_generation);

    // Replaces the channel by a new one of the same capacity, accepts chunks captured from now
    // on, and returns the new receiving end. The old channel closes once its last sender is
    // gone, so a drive loop still reading it sees its input end.
    ChannelReceiver<CaptureChunk> renew();

    explicit CaptureSender(ChannelSender<CaptureChunk> sender);

private:
    struct State {
        ChannelSender<CaptureChunk> sender;
        CaptureClock::time_point accept_from;
    };
    Guarded<State> state_;
};

// Counts the chunks a capture path lost to a full channel (result Full; the other refusals are
// normal and silent) and prints "<TAG> capture_queue_dropped_chunks=<count>" on standard error
// each time the count reaches a power of two (1, 2, 4, 8, ...), so a steady loss stays visible
// without flooding the log. The meeting-bus capture uses the tag ORVANE_BUS, the audio host's
// reader ORVANE_TAP. Any thread; not real-time safe when it prints.
class CaptureDropCounter {
public:
    explicit CaptureDropCounter(std::string tag) : tag_(std::move(tag)) {}

    // Counts `result` when it is Full; returns the new count when it printed it.
    std::optional<std::uint64_t> record(SendChunkResult result);

    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    std::string tag_;
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace orvane
