// The capture pipeline: the real-time callback copies captured samples into a fixed ring, and
// a worker thread of its own cuts them into 20 ms blocks for a consumer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvane/capture/capture_wake.hpp"
#include "orvane/capture/spsc_ring.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

using CaptureClock = std::chrono::steady_clock;

// A plain error text ("invalid capture format or capacity", "capture worker: ...").
struct CaptureError {
    std::string text;
    std::string display() const { return text; }
};

// Shared boolean that keeps a capture alive; clearing it (release) stops the writer, the
// worker and the liveness of every block already delivered.
using LiveFlag = std::shared_ptr<std::atomic<bool>>;

// A shared generation counter of a capture's current owner.
using OwnerCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// Counters of one capture pipeline. Only ever increase; atomic additions with no ordering
// against the ring.
struct CaptureStats {
    // Frames that entered the ring.
    std::atomic<std::uint64_t> accepted_frames{0};
    // Frames lost to a full ring or to a callback buffer that was not whole frames.
    std::atomic<std::uint64_t> dropped_frames{0};
    // Gaps the worker found between consecutive slots.
    std::atomic<std::uint64_t> discontinuities{0};
};

// Where a captured block came from, as far as its consumers need to know: the capture's live
// flag (none for sources without one, which count as live) and the owner it is bound to.
struct CaptureTarget {
    LiveFlag live;
    OwnerCounter owner;
    std::uint64_t token = 0;

    // False when the live flag is clear; otherwise true without an owner, else true exactly
    // while the owner counter equals the token. Both are read with acquire ordering.
    bool is_live() const noexcept;
};

// One delivered block: 20 ms of interleaved float samples. Moved to the consumer, which owns
// it from then on.
struct CaptureSink {
    std::vector<float> samples;
    // Capture instant of the first sample.
    CaptureClock::time_point captured_at{};
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    CaptureTarget target;

    bool is_live() const noexcept { return target.is_live(); }

    // The same block bound to another owner and token (the previous owner is released).
    CaptureSink with_owner(OwnerCounter owner, std::uint64_t token) &&;
};

// One element of the capture ring: up to 1024 interleaved samples, whole frames only.
struct CaptureRingSlot {
    static constexpr std::size_t kSamples = 1024;
    std::array<float, kSamples> samples;
    // Samples used (the rest are zero).
    std::uint64_t count;
    // Index of the slot's first frame in the writer's running frame count.
    std::uint64_t position;
    // When the write that produced the slot began.
    CaptureClock::time_point captured_at;
};

using CaptureRing = SpscRing<CaptureRingSlot>;

// The real-time write end of a capture pipeline, owned by the stream's data callback.
class CaptureWriter {
public:
    CaptureWriter(std::shared_ptr<CaptureRing> ring, LiveFlag live, std::shared_ptr<CaptureStats> stats,
                  std::size_t channels, std::shared_ptr<CaptureWake> wake = nullptr);
    CaptureWriter(CaptureWriter&&) noexcept = default;
    CaptureWriter& operator=(CaptureWriter&&) noexcept = default;

    // Copies `samples` (interleaved, whole frames) into the ring and returns the frames
    // accepted. A buffer that is not whole frames is dropped entirely; pieces that find the
    // ring full are dropped and counted. Wakes the worker once its next block is complete.
    // Real-time safe: one clock read, no allocation, no lock, no waiting. Callback thread only.
    std::size_t write(const float* samples, std::size_t count) noexcept;

    // Moves the frame position on by `frames` without writing or counting a drop, so the
    // worker sees a gap (a discontinuity) and starts a fresh block: for sources that report
    // their own gaps. Real-time safe. Callback thread only.
    void skip_frames(std::size_t frames) noexcept { position_ += frames; }

    // Free ring slots as the writer sees them (headroom). Callback thread only.
    std::size_t free_slots() noexcept { return ring_->free_space(); }

    std::size_t channels() const noexcept { return channels_; }

private:
    std::shared_ptr<CaptureRing> ring_;
    LiveFlag live_;
    std::shared_ptr<CaptureStats> stats_;
    std::size_t channels_;
    std::size_t slot_samples_;
    std::uint64_t position_ = 0;
    std::shared_ptr<CaptureWake> wake_;
};

// A pipeline before its worker runs: the write end, the ring's read end, the live flag, the
// counters and the worker's wake-up, which the writer signals.
struct CapturePipeline {
    CaptureWriter writer;
    std::shared_ptr<CaptureRing> reader;
    LiveFlag live;
    std::shared_ptr<CaptureStats> stats;
    std::shared_ptr<CaptureWake> wake;
};

// Fails with "invalid capture format or capacity" when channels is 0 or above 1024, rate is
// 0 or capacity (ring slots) is 0.
Result<CapturePipeline, CaptureError> new_capture_pipeline(std::uint16_t channels, std::uint32_t rate,
                                                           std::size_t capacity);

// Receives each block on the worker thread, in capture order. Must not block for long: a
// slow consumer fills the ring and shows up as dropped frames. One that may wait calls
// report_capture_statistics_if_due while it waits.
using CaptureConsumer = std::move_only_function<void(CaptureSink)>;

// A running pipeline: its worker thread "orvane-capture" and the write end waiting to be
// handed to the data callback. Destruction stops it.
class CaptureWorker {
public:
    CaptureWorker(std::optional<CaptureWriter> writer, LiveFlag live, std::shared_ptr<CaptureStats> stats,
                  std::shared_ptr<CaptureWake> wake, std::thread thread);
    CaptureWorker(CaptureWorker&&) noexcept = default;
    CaptureWorker& operator=(CaptureWorker&&) noexcept;
    ~CaptureWorker();

    // The write end, once; empty afterwards.
    std::optional<CaptureWriter> take_writer() { return std::exchange(writer_, std::nullopt); }

    const LiveFlag& live_flag() const noexcept { return live_; }
    const std::shared_ptr<CaptureStats>& stats() const noexcept { return stats_; }

    // Clears the live flag (release), wakes the worker and joins it (from the worker itself, as
    // when a consumer drops its own capture, it lets the thread finish on its own). Idempotent.
    void stop();

private:
    std::optional<CaptureWriter> writer_;
    LiveFlag live_;
    std::shared_ptr<CaptureStats> stats_;
    std::shared_ptr<CaptureWake> wake_;
    std::thread thread_;
};

// Ring slots of every capture stream.
inline constexpr std::size_t kCaptureRingSlots = 32;

// Creates the pipeline (32 slots), reads "ORVANE_AUDIO_DIAGNOSTICS" once and starts
// "orvane-capture". Errors: those of new_capture_pipeline, unchanged, or
// "capture worker: <system error>"; the consumer is released on failure.
Result<CaptureWorker, CaptureError> spawn_capture_worker(std::uint16_t channels, std::uint32_t rate,
                                                         CaptureConsumer consumer);

// True on an "orvane-capture" worker thread, including while its consumer is released at the
// worker's end. Whoever may be joined by the capture's owner must not wait for that owner
// here.
bool on_capture_worker_thread() noexcept;

// Prints the worker's "ORVANE_CAPTURE" line if one is due, as the worker itself does after each
// slot. The worker is held while its consumer runs, so a consumer that waits (a writer whose
// reader stopped reading) calls this while it waits: the lines then keep coming once a second
// while frames are lost, instead of only once the reader resumes. Does nothing off a worker
// thread. Not real-time safe (prints). Worker thread only, from inside the consumer.
void report_capture_statistics_if_due() noexcept;

// True when the environment variable ORVANE_AUDIO_DIAGNOSTICS is present, whatever its value.
bool audio_diagnostics_enabled() noexcept;

}  // namespace orvane
