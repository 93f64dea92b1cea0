// The capture worker's pieces: the 20 ms block assembler and the report schedule.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvane/capture/capture_pipeline.hpp"

namespace orvane::capture_detail {

// Joins ring slots into blocks of 20 ms and hands each block to the consumer. Worker thread
// only.
class ChunkAssembler {
public:
    ChunkAssembler(std::uint32_t rate, std::uint16_t channels, LiveFlag live, std::shared_ptr<CaptureStats> stats);

    // Appends one slot, then emits every whole block (append, then emit).
    void push(const CaptureRingSlot& slot, CaptureConsumer& consumer) {
        append(slot);
        emit(consumer, slot.captured_at);
    }

    // Appends one slot's samples. A slot that does not continue the previous one is a
    // discontinuity: the partial block is discarded rather than spliced across the gap.
    void append(const CaptureRingSlot& slot);

    // Hands every whole block to the consumer; `slot_captured_at` is the instant of the slot
    // appended last, which the leftover samples came from.
    void emit(CaptureConsumer& consumer, CaptureClock::time_point slot_captured_at);

    // channels x max(rate / 50, 1).
    std::size_t block_samples() const noexcept { return block_samples_; }
    std::size_t buffered_samples() const noexcept { return buffer_.size(); }

    // The running frame position at which the next block is complete, or the position after
    // `slots` more full slots if that comes first (0 before the first slot: any frame).
    std::uint64_t next_block_end(std::size_t slots) const noexcept;

private:
    std::uint32_t rate_;
    std::uint16_t channels_;
    LiveFlag live_;
    std::shared_ptr<CaptureStats> stats_;
    std::size_t block_samples_;
    std::optional<std::uint64_t> expected_position_;
    std::vector<float> buffer_;
    std::optional<CaptureClock::time_point> start_;
};

// Decides when the worker prints its "ORVANE_CAPTURE" line: at most once a second, always
// with diagnostics on, otherwise only while frames are being dropped.
class CaptureReportSchedule {
public:
    CaptureReportSchedule(bool diagnostics, CaptureClock::time_point now)
        : diagnostics_(diagnostics), last_report_(now) {}

    // True when a line is due now; the caller prints it. Remembers `dropped_frames`.
    bool due(CaptureClock::time_point now, std::uint64_t dropped_frames);

private:
    bool diagnostics_;
    CaptureClock::time_point last_report_;
    std::uint64_t reported_dropped_ = 0;
};

std::string capture_report_fields(std::uint32_t rate, std::uint16_t channels, const CaptureStats& stats);

// The longest the worker sleeps on an empty ring: how soon it sees a live flag cleared by the
// stream's own callbacks (a stop wakes it at once).
inline constexpr std::chrono::milliseconds kCaptureWakeLimit{50};

// Body of "orvane-capture": drains the ring one slot per turn and, when it is empty, sleeps
// until the writer has delivered the next block's last frame, until the live flag is cleared.
void run_capture_worker(LiveFlag live, std::shared_ptr<CaptureRing> ring, CaptureConsumer consumer,
                        std::shared_ptr<CaptureStats> stats, std::shared_ptr<CaptureWake> wake, std::uint32_t rate,
                        std::uint16_t channels, bool diagnostics,
                        std::chrono::milliseconds wake_limit = kCaptureWakeLimit);

}  // namespace orvane::capture_detail
