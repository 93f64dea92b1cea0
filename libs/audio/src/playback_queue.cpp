#include "orvane/audio/playback_queue.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#include "orvane/core/panic.hpp"
#include "orvane/core/uint128.hpp"
#include "ring_retire.hpp"

namespace orvane {

namespace {

constexpr const char* kProducerLock = "playback producer";
constexpr const char* kConsumerLock = "playback consumer";

// True while a Panic unwinds through the scope that recorded `uncaught_at_entry`.
bool unwinding_panic(int uncaught_at_entry) noexcept {
    return std::uncaught_exceptions() > uncaught_at_entry && panic_in_flight();
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

using Float4 = float __attribute__((vector_size(16)));

inline void store4(float* p, Float4 v) noexcept { std::memcpy(p, &v, sizeof v); }

// The output callback's inner loop. On x86-64 it is built twice, for AVX2 and for the
// baseline, and the loader picks the one the processor runs best.
// ThreadSanitizer builds leave the clones out: their resolver runs before the sanitizer's
// runtime is set up and crashes the program.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANE_VECTOR_CLONES
#endif

// `gain * s` into every channel of `frames` whole frames. Mono and stereo are plain loops the
// compiler vectorises; wider frames are covered by overlapping four-float stores, the last one
// ending exactly at the frame's end.
ORVANE_VECTOR_CLONES
void expand_frames(const float* __restrict s, std::size_t frames, float gain, std::size_t channels,
                   float* __restrict w) noexcept {
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) w[i] = gain * s[i];
    } else if (channels == 2) {
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = gain * s[i];
            w[2 * i] = v;
            w[2 * i + 1] = v;
        }
    } else if (channels < 4) {
        for (std::size_t i = 0; i < frames; ++i) std::fill_n(w + i * channels, channels, gain * s[i]);
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = gain * s[i];
            const Float4 b = {v, v, v, v};
            float* f = w + i * channels;
            for (std::size_t k = 0; k + 4 < channels; k += 4) store4(f + k, b);
            store4(f + channels - 4, b);
        }
    }
}

// Writes `gain * s` for each sample into the next `channels` floats of `out`, never more than
// `left` floats in all (a last partial frame gets as many channels as fit). Advances both.
void expand(std::span<const float> src, float gain, std::size_t channels, float*& out, std::size_t& left) noexcept {
    const std::size_t whole = std::min(src.size(), left / channels);
    if (gain == 0.0f) {
        // Silence even for non-finite samples, which a multiplication by zero would keep.
        std::fill_n(out, whole * channels, 0.0f);
    } else {
        expand_frames(src.data(), whole, gain, channels, out);
    }
    out += whole * channels;
    left -= whole * channels;
    if (whole < src.size() && left > 0) {
        const float v = gain == 0.0f ? 0.0f : gain * src[whole];
        std::fill_n(out, left, v);
        out += left;
        left = 0;
    }
}

}  // namespace

// Holds "playback producer"; a Panic unwinding through it poisons the lock.
class PlaybackQueue::ProducerGuard {
public:
    explicit ProducerGuard(PlaybackQueue& q) : q_(q), lock_(q.producer_mutex_), uncaught_(std::uncaught_exceptions()) {
        if (q_.producer_poisoned_) {
            lock_.unlock();
            panic(kProducerLock);
        }
    }
    ~ProducerGuard() {
        if (lock_.owns_lock() && unwinding_panic(uncaught_)) q_.producer_poisoned_ = true;
    }
    ProducerGuard(const ProducerGuard&) = delete;
    ProducerGuard& operator=(const ProducerGuard&) = delete;

private:
    PlaybackQueue& q_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_;
};

// Holds "playback consumer", taken by waiting. The callback side never uses this guard: it
// only tries the lock (read_frames).
class PlaybackQueue::ConsumerGuard {
public:
    explicit ConsumerGuard(PlaybackQueue& q) : q_(q), uncaught_(std::uncaught_exceptions()) {
        // The holder is either a callback, which keeps the lock for one bounded read, or
        // another emptying, which runs under the producer lock we already hold; so the wait is
        // short and a yield loop is enough.
        for (;;) {
            bool expected = false;
            if (q_.consumer_held_.compare_exchange_weak(expected, true, std::memory_order_acquire,
                                                        std::memory_order_relaxed)) {
                break;
            }
            std::this_thread::yield();
        }
        if (q_.consumer_poisoned_.load(std::memory_order_relaxed)) {
            q_.consumer_held_.store(false, std::memory_order_release);
            panic(kConsumerLock);
        }
    }
    ~ConsumerGuard() {
        if (unwinding_panic(uncaught_)) q_.consumer_poisoned_.store(true, std::memory_order_relaxed);
        q_.consumer_held_.store(false, std::memory_order_release);
    }
    ConsumerGuard(const ConsumerGuard&) = delete;
    ConsumerGuard& operator=(const ConsumerGuard&) = delete;

private:
    PlaybackQueue& q_;
    int uncaught_;
};

PlaybackQueue::PlaybackQueue(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), ring_(std::make_unique<Ring>(capacity_)) {}

PlaybackQueue::~PlaybackQueue() = default;

std::size_t PlaybackQueue::push(std::span<const float> samples) {
    const std::uint64_t g = generation_.load(std::memory_order_acquire);
    ProducerGuard guard(*this);
    if ((g & 1) != 0 || generation_.load(std::memory_order_acquire) != g) return samples.size();
    const std::size_t n = ring_->write(samples);
    pushed_.fetch_add(n, std::memory_order_release);
    return samples.size() - n;
}

std::optional<std::size_t> PlaybackQueue::push_for_generation(std::span<const float> samples,
                                                              std::uint64_t generation) {
    ProducerGuard guard(*this);
    if ((generation & 1) != 0 || generation_.load(std::memory_order_acquire) != generation) return std::nullopt;
    const std::size_t n = ring_->write(samples);
    pushed_.fetch_add(n, std::memory_order_release);
    return n;
}

std::size_t PlaybackQueue::read_frames(float* output, std::size_t count, std::size_t channels) noexcept {
    const auto silence = [&] { std::fill_n(output, count, 0.0f); };

    bool expected = false;
    if (!consumer_held_.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
        silence();
        return 0;
    }
    struct Release {
        std::atomic<bool>& held;
        ~Release() { held.store(false, std::memory_order_release); }
    } release{consumer_held_};
    if (consumer_poisoned_.load(std::memory_order_relaxed)) {
        silence();
        return 0;
    }

    const std::uint64_t g = generation_.load(std::memory_order_acquire);
    if ((g & 1) != 0) {
        silence();
        return 0;
    }
    if (g != last_generation_) {
        primed_ = false;
        frames_waited_ = 0;
        last_generation_ = g;
    }

    Ring& ring = *ring_;
    const std::size_t available = ring.available();
    const std::size_t c = std::max<std::size_t>(channels, 1);
    const std::size_t wanted = count / c + (count % c != 0 ? 1 : 0);

    if (available == 0) {
        if (primed_) underrun_frames_.fetch_add(wanted, std::memory_order_relaxed);
        primed_ = false;
        frames_waited_ = 0;
        silence();
        return 0;
    }
    if (!primed_) {
        const std::size_t limit = fill_limit_.load(std::memory_order_acquire);
        if (available < limit && frames_waited_ < limit) {
            frames_waited_ = saturating_add(frames_waited_, wanted);
            silence();
            return 0;
        }
        frames_waited_ = 0;
        primed_ = true;
    }

    const std::size_t n = std::min(available, wanted);
    const float gain = static_cast<float>(volume_percent_.load(std::memory_order_acquire)) / 100.0f;
    const Ring::Readable readable = ring.peek(n);
    float* out = output;
    std::size_t left = count;
    expand(readable.first, gain, c, out, left);
    expand(readable.second, gain, c, out, left);
    std::fill_n(out, left, 0.0f);
    ring.consume(n);
    played_.fetch_add(n, std::memory_order_release);

    if (available < wanted) {
        underrun_frames_.fetch_add(wanted - n, std::memory_order_relaxed);
        primed_ = false;
        frames_waited_ = 0;
    }
    if (generation_.load(std::memory_order_acquire) != g) {
        silence();
        return 0;
    }
    return n;
}

std::unique_ptr<PlaybackQueue::Ring> PlaybackQueue::reset_ring() {
    ConsumerGuard guard(*this);
    std::unique_ptr<Ring> old;
    if (ring_->available() != 0) {
        // A fresh ring instead of reading the old one out: emptying stays constant-time, and
        // the old memory (up to 23 MB) is freed on the retire thread.
        old = std::exchange(ring_, std::make_unique<Ring>(capacity_));
    }
    played_.store(pushed_.load(std::memory_order_acquire), std::memory_order_release);
    return old;
}

void PlaybackQueue::configure_output(std::uint32_t rate, std::uint16_t channels) {
    const std::uint32_t r = std::max<std::uint32_t>(rate, 1);
    const std::uint16_t k = std::max<std::uint16_t>(channels, 1);
    std::unique_ptr<Ring> old;
    {
        ProducerGuard guard(*this);
        const std::size_t one_second = std::min<std::size_t>(capacity_, r);
        if (r == output_rate_.load(std::memory_order_relaxed) && k == output_channels_.load(std::memory_order_relaxed)) {
            fill_limit_.store(one_second, std::memory_order_release);
            return;
        }
        bump_generation();
        // A detached queue keeps what producers queued while it waited for an output.
        if (output_rate_.load(std::memory_order_relaxed) != 0) old = reset_ring();
        output_rate_.store(r, std::memory_order_release);
        output_channels_.store(k, std::memory_order_release);
        fill_limit_.store(one_second, std::memory_order_release);
        bump_generation();
    }
    audio_detail::retire_ring(std::move(old));
}

std::optional<OutputFormat> PlaybackQueue::output_format() {
    ProducerGuard guard(*this);
    const std::uint32_t rate = output_rate_.load(std::memory_order_relaxed);
    if (rate == 0) return std::nullopt;
    return OutputFormat{rate, output_channels_.load(std::memory_order_relaxed),
                        generation_.load(std::memory_order_acquire)};
}

void PlaybackQueue::empty_with_new_generation(bool forget_format) {
    std::unique_ptr<Ring> old;
    {
        ProducerGuard guard(*this);
        bump_generation();
        old = reset_ring();
        if (forget_format) {
            output_rate_.store(0, std::memory_order_release);
            output_channels_.store(0, std::memory_order_release);
        }
        bump_generation();
    }
    audio_detail::retire_ring(std::move(old));
}

void PlaybackQueue::clear() { empty_with_new_generation(false); }

void PlaybackQueue::detach_output() { empty_with_new_generation(true); }

std::uint64_t PlaybackQueue::queued_samples() const noexcept {
    const std::uint64_t pushed = pushed_.load(std::memory_order_acquire);
    const std::uint64_t played = played_.load(std::memory_order_acquire);
    return std::min<std::uint64_t>(capacity_, pushed >= played ? pushed - played : 0);
}

std::optional<std::uint64_t> PlaybackQueue::queued_ms() const {
    // A sequence-lock read: the generation is odd while a change is under way, and a
    // snapshot is only used when the generation is the same before and after it. Every value
    // a change writes is a release store made after its first generation step, and each is
    // read here with acquire: a value from an unfinished change makes the second generation
    // read see that step. (No fence: ThreadSanitizer models these orderings, not fences.)
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint64_t g1 = generation_.load(std::memory_order_acquire);
        if ((g1 & 1) != 0) continue;
        const std::uint32_t rate = output_rate_.load(std::memory_order_acquire);
        const std::uint64_t queued = queued_samples();
        const std::uint64_t g2 = generation_.load(std::memory_order_acquire);
        if (rate == 0 || g2 != g1) continue;
        return (UInt128::product(queued, 1000) / rate).low();
    }
    return std::nullopt;
}

bool PlaybackQueue::is_drained() const { return queued_samples() == 0; }

void PlaybackQueue::link_output_stream(std::shared_ptr<const StreamStatus> status) {
    std::lock_guard lock(link_mutex_);
    linked_stream_ = std::move(status);
    linked_stream_closed_ = false;
}

void PlaybackQueue::unlink_output_stream(const StreamStatus* status) {
    std::lock_guard lock(link_mutex_);
    if (!linked_stream_ || linked_stream_.get() != status) return;
    linked_stream_.reset();
    linked_stream_closed_ = true;
}

bool PlaybackQueue::output_ended() const {
    if (output_rate_.load(std::memory_order_acquire) == 0) return true;
    std::lock_guard lock(link_mutex_);
    if (linked_stream_closed_) return true;
    return linked_stream_ && is_final_state(linked_stream_->state.load(std::memory_order_acquire));
}

void PlaybackQueue::set_volume_percent(std::uint32_t percent) {
    volume_percent_.store(std::min<std::uint32_t>(percent, 100), std::memory_order_release);
}

void PlaybackQueue::set_fill_limit(std::size_t samples) {
    fill_limit_.store(std::min(samples, capacity_), std::memory_order_release);
}

}  // namespace orvane
