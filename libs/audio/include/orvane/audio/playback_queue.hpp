// The bounded queue of mono samples between the producers of one output stream's audio and
// that stream's real-time data callback.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "orvane/audio/types.hpp"
#include "orvane/capture/spsc_ring.hpp"

namespace orvane {

// The attached output's format as a producer sees it, with the generation it was read at.
struct OutputFormat {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const OutputFormat&, const OutputFormat&) = default;
};

// Mono 32-bit float samples, one per output frame, at the attached output's rate.
//
// Producers (any thread) write under the "playback producer" lock; the output data callback
// reads on the audio library's thread and never waits: its side is guarded by a try-only
// "playback consumer" lock, and a busy lock costs one period of silence. A generation counter,
// even at rest and odd while a clear or format change is under way, voids queued samples and
// in-flight work on every change. After every change, and after running dry, playback waits
// until the fill limit is queued (or until the output has asked for that many frames).
//
// Locks, in order: producer, then consumer (only inside emptying). A lock left poisoned by a
// panicking holder stops the next thread that must wait for it, with the lock's name.
class PlaybackQueue {
public:
    using Ring = SpscRing<float>;

    // A capacity of 0 is taken as 1. No output attached, volume 100, fill limit 0,
    // generation 0.
    explicit PlaybackQueue(std::size_t capacity);
    PlaybackQueue(const PlaybackQueue&) = delete;
    PlaybackQueue& operator=(const PlaybackQueue&) = delete;
    ~PlaybackQueue();

    static std::shared_ptr<PlaybackQueue> create(std::size_t capacity) {
        return std::make_shared<PlaybackQueue>(capacity);
    }

    // Queues as many samples from the front as fit; returns how many were not queued. The
    // whole block is dropped (its full length returned) when a reconfiguration is under way or
    // happened after the call began. Waits for the producer lock.
    std::size_t push(std::span<const float> samples);

    // Queues as many samples from the front as fit, but only while `generation` is even and
    // still current; returns how many were queued, or nothing when the token is stale.
    std::optional<std::size_t> push_for_generation(std::span<const float> samples, std::uint64_t generation);

    // Fills all `count` floats of an interleaved buffer of `channels` channels (0 counts as 1):
    // each queued sample, times the volume, goes to every channel of one frame; everything
    // else is silence. Returns the frames taken from the queue. Real-time safe: never waits,
    // never allocates, never fails.
    std::size_t read_frames(float* output, std::size_t count, std::size_t channels) noexcept;

    // Attaches the queue to an output of this format, or confirms it. The same format keeps
    // the queued samples and the generation; another format empties the queue (unless it
    // was detached). Either way the fill limit becomes one second at the rate.
    void configure_output(std::uint32_t rate, std::uint16_t channels);

    // The attached output's format and the current generation; nothing while detached.
    std::optional<OutputFormat> output_format();

    // Drops every queued sample and voids in-flight audio (generation + 2).
    void clear();

    // Like clear(), and forgets the output format, so resampling producers stop writing
    // until an output is configured again.
    void detach_output();

    // Milliseconds of queued audio at the output rate, from a consistent lock-free snapshot;
    // nothing while detached or while reconfigurations keep changing the generation.
    std::optional<std::uint64_t> queued_ms() const;

    // True when nothing queued is left to play. Lock-free.
    bool is_drained() const;

    // The output stream that reads the queue, as far as waiting producers need to know it.
    // Stream opening links the stream's status (replacing an earlier link); the stream's close
    // unlinks it, but only while it is still the linked one, so a replacement stream opened
    // before the old one closed keeps its link. Any thread; not real-time safe.
    void link_output_stream(std::shared_ptr<const StreamStatus> status);
    void unlink_output_stream(const StreamStatus* status);

    // True when no reader can be expected any more: the queue is detached (or was never
    // attached), or its linked stream has reached a final state or been closed. A queue
    // attached without a stream (configure_output alone) never counts as ended. A producer
    // waiting for room gives up on this. Any thread; not real-time safe.
    bool output_ended() const;

    // Stores min(percent, 100); applied linearly (percent / 100) when the output reads.
    void set_volume_percent(std::uint32_t percent);

    // Stores min(samples, capacity).
    void set_fill_limit(std::size_t samples);

    std::size_t capacity() const noexcept { return capacity_; }
    std::uint64_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }
    std::uint64_t pushed() const noexcept { return pushed_.load(std::memory_order_acquire); }
    std::uint64_t played() const noexcept { return played_.load(std::memory_order_acquire); }
    std::uint64_t underrun_frames() const noexcept { return underrun_frames_.load(std::memory_order_relaxed); }
    std::size_t fill_limit() const noexcept { return fill_limit_.load(std::memory_order_acquire); }
    std::uint32_t volume_percent() const noexcept { return volume_percent_.load(std::memory_order_acquire); }

    // Queued samples from the counters (pushed − played, at most the capacity), lock-free.
    std::uint64_t queued_samples() const noexcept;

private:
    class ProducerGuard;
    class ConsumerGuard;

    // Empties the ring with the producer lock held; returns the replaced ring, if any.
    std::unique_ptr<Ring> reset_ring();
    void bump_generation() noexcept { generation_.fetch_add(1, std::memory_order_seq_cst); }
    // Clear and detach; `forget_format` also sets the format to 0.
    void empty_with_new_generation(bool forget_format);

    const std::size_t capacity_;

    // "playback producer": the ring's write end, the output rate and channels.
    std::mutex producer_mutex_;
    bool producer_poisoned_ = false;
    // "playback consumer": the ring's read end and the read side's start state. Taken with a
    // compare-and-swap so the callback can try it without any system call.
    std::atomic<bool> consumer_held_{false};
    std::atomic<bool> consumer_poisoned_{false};

    // Replaced only with both locks held; used under either.
    std::unique_ptr<Ring> ring_;

    // Read side's start state (consumer lock).
    std::uint64_t frames_waited_ = 0;
    bool primed_ = false;
    std::uint64_t last_generation_ = 0;

    std::atomic<std::uint64_t> pushed_{0};
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::size_t> fill_limit_{0};
    std::atomic<std::uint64_t> underrun_frames_{0};
    std::atomic<std::uint32_t> volume_percent_{100};
    // Written under the producer lock; atomics so queued_ms can read them without it.
    std::atomic<std::uint32_t> output_rate_{0};
    std::atomic<std::uint16_t> output_channels_{0};

    // The reading stream's link; a lock of its own, taken by nothing else.
    mutable std::mutex link_mutex_;
    std::shared_ptr<const StreamStatus> linked_stream_;
    bool linked_stream_closed_ = false;
};

}  // namespace orvane
