// The mixer behind the PulseAudio loopback: one jitter buffer per captured stream, mixed on a
// steady clock into fixed packets in a lock-free ring for the capture's consumer.
//
// Streams deliver in bursts of their own size and timing, late and clumped on a busy machine,
// so each is buffered until it holds a cushion of several bursts (it is "primed") and only
// then mixed; a stream that runs dry (it ended or paused) stops contributing and primes again
// when data comes back. The clock
// keeps producing packets when nothing plays, so the consumer sees one unbroken timeline.
// Lost audio marks the next packet as a discontinuity: a full source buffer, a hole reported by
// the server, a full output ring, or a clock that fell too far behind to catch up.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "orvane/capture/spsc_ring.hpp"
#include "orvane/platform/process_loopback.hpp"

namespace orvane::platform::loopback_detail {

// Samples a packet can hold: 10 ms of stereo at 48 kHz.
inline constexpr std::size_t kSlotSamples = 960;

struct LoopbackSlot {
    std::uint32_t frames;
    std::uint32_t flags;
    std::array<float, kSlotSamples> samples;
};

using LoopbackRing = SpscRing<LoopbackSlot>;

class LoopbackMixer {
public:
    // Channels 1..kSlotSamples, rate above 0 (the caller checks). Allocates the output ring of
    // `output_slots` packets.
    LoopbackMixer(std::uint32_t rate, std::uint16_t channels, std::size_t output_slots);

    // Frames per packet: 10 ms, or fewer when that many do not fit a slot; at least 1.
    std::uint32_t packet_frames() const noexcept { return packet_frames_; }
    // Frames the output ring holds when full.
    std::uint32_t buffer_frames() const noexcept;
    // The consumer's end of the output.
    LoopbackRing& output() noexcept { return output_; }

    // ---- mixing thread only: everything below ----

    // Starts buffering a stream (allocates its buffer of one second); nothing if it exists.
    void add_source(std::uint32_t id);
    void remove_source(std::uint32_t id);
    bool has_source(std::uint32_t id) const { return sources_.contains(id); }
    std::size_t source_count() const noexcept { return sources_.size(); }

    // Appends `frames` interleaved frames to a stream; frames that do not fit are lost.
    void write_source(std::uint32_t id, const float* samples, std::size_t frames);
    // The server lost `frames` frames of a stream: silence stands in for them.
    void write_hole(std::uint32_t id, std::size_t frames);

    // Produces every whole packet due at `elapsed` since the clock started (the first call's
    // time is the start); returns how many packets were queued.
    std::size_t advance_to(std::chrono::microseconds elapsed);

    std::uint64_t produced_frames() const noexcept { return produced_frames_; }

    // Buffering limits, in frames.
    std::size_t prebuffer_frames() const noexcept { return prebuffer_frames_; }
    std::size_t max_fill_frames() const noexcept { return max_fill_frames_; }
    std::size_t max_catch_up_frames() const noexcept { return max_catch_up_frames_; }

private:
    struct Source {
        std::vector<float> buffer;  // capacity x channels samples, circular
        std::size_t read_frame = 0;
        std::size_t fill = 0;
        bool primed = false;
    };

    void append(Source& source, const float* samples, std::size_t frames);
    void discard(Source& source, std::size_t frames);
    // Adds up to `frames` frames of every primed source into `out`; true if any contributed.
    bool mix_into(float* out, std::size_t frames);
    void produce_packet();

    std::uint32_t rate_;
    std::uint16_t channels_;
    std::uint32_t packet_frames_;
    std::size_t capacity_frames_;
    std::size_t prebuffer_frames_;
    std::size_t max_fill_frames_;
    std::size_t max_catch_up_frames_;
    LoopbackRing output_;
    std::map<std::uint32_t, Source> sources_;
    std::uint64_t produced_frames_ = 0;
    bool discontinuity_pending_ = false;
};

}  // namespace orvane::platform::loopback_detail
