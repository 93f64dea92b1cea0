// A bounded lock-free ring for exactly one producer thread and one consumer thread at a time.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace orvane {

// Storage is allocated once, in the constructor; no other operation allocates, locks or
// waits, so both ends may be used on a real-time thread.
//
// The positions are running 64-bit counts, never wrapped, so "full" and "empty" are told
// apart without keeping a slot free and every slot of the capacity is usable.
//
// Thread contract: the producer operations (free_space, write, push_with) are called by one
// thread at a time, the consumer operations (available, peek, consume, read, pop_with) by
// one thread at a time; callers that hand an end from thread to thread synchronise the
// hand-over themselves (a lock, a thread join).
template <class T>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>, "ring elements are copied bytewise");

public:
    // Whether to touch every slot at construction. A ring written on a real-time thread
    // should be prefaulted so its first pass does not page-fault there; a large ring filled
    // by an ordinary thread need not be.
    enum class Prefault : bool { No = false, Yes = true };

    // A capacity of 0 is taken as 1.
    explicit SpscRing(std::size_t capacity, Prefault prefault = Prefault::No)
        : capacity_(std::max<std::size_t>(capacity, 1)),
          storage_(prefault == Prefault::Yes ? std::make_unique<T[]>(capacity_)
                                             : std::make_unique_for_overwrite<T[]>(capacity_)) {}

    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    std::size_t capacity() const noexcept { return capacity_; }

    // ---- producer side ----

    // Free slots, as far as the producer can tell: the consumer may free more meanwhile.
    std::size_t free_space() noexcept {
        const std::uint64_t write = producer_.write.load(std::memory_order_relaxed);
        producer_.cached_read = consumer_.read.load(std::memory_order_acquire);
        return capacity_ - static_cast<std::size_t>(write - producer_.cached_read);
    }

    // Copies as many items from the front of `items` as fit and publishes them. Returns how
    // many were written.
    std::size_t write(std::span<const T> items) noexcept {
        const std::uint64_t write = producer_.write.load(std::memory_order_relaxed);
        std::size_t room = capacity_ - static_cast<std::size_t>(write - producer_.cached_read);
        if (room < items.size()) {
            producer_.cached_read = consumer_.read.load(std::memory_order_acquire);
            room = capacity_ - static_cast<std::size_t>(write - producer_.cached_read);
        }
        const std::size_t n = std::min(room, items.size());
        if (n == 0) return 0;
        const std::size_t at = static_cast<std::size_t>(write % capacity_);
        const std::size_t first = std::min(n, capacity_ - at);
        std::copy_n(items.data(), first, storage_.get() + at);
        std::copy_n(items.data() + first, n - first, storage_.get());
        producer_.write.store(write + n, std::memory_order_release);
        return n;
    }

    // Lets `fill(T&)` build one item in place in the next free slot, then publishes it.
    // Returns false, without calling `fill`, when the ring is full.
    template <class Fill>
    bool push_with(Fill&& fill) noexcept(noexcept(fill(std::declval<T&>()))) {
        const std::uint64_t write = producer_.write.load(std::memory_order_relaxed);
        if (write - producer_.cached_read >= capacity_) {
            producer_.cached_read = consumer_.read.load(std::memory_order_acquire);
            if (write - producer_.cached_read >= capacity_) return false;
        }
        fill(storage_[static_cast<std::size_t>(write % capacity_)]);
        producer_.write.store(write + 1, std::memory_order_release);
        return true;
    }

    // ---- consumer side ----

    // Items ready to read, refreshing what the producer has published.
    std::size_t available() noexcept {
        consumer_.cached_write = producer_.write.load(std::memory_order_acquire);
        return static_cast<std::size_t>(consumer_.cached_write - consumer_.read.load(std::memory_order_relaxed));
    }

    // The oldest readable items, at most `max` of them, in at most two contiguous pieces
    // (the second is non-empty only when the readable range wraps). They stay in the ring
    // until consume() releases them. Counts only what the last available() call saw.
    struct Readable {
        std::span<const T> first;
        std::span<const T> second;
        std::size_t size() const noexcept { return first.size() + second.size(); }
    };
    Readable peek(std::size_t max) const noexcept {
        const std::uint64_t read = consumer_.read.load(std::memory_order_relaxed);
        const std::size_t n = std::min(max, static_cast<std::size_t>(consumer_.cached_write - read));
        const std::size_t at = static_cast<std::size_t>(read % capacity_);
        const std::size_t first = std::min(n, capacity_ - at);
        return Readable{std::span<const T>(storage_.get() + at, first),
                        std::span<const T>(storage_.get(), n - first)};
    }

    // Releases the `n` oldest items (n must not exceed what peek() offered).
    void consume(std::size_t n) noexcept {
        const std::uint64_t read = consumer_.read.load(std::memory_order_relaxed);
        consumer_.read.store(read + n, std::memory_order_release);
    }

    // Copies up to out.size() of the oldest items out and releases them. Returns how many.
    std::size_t read(std::span<T> out) noexcept {
        if (static_cast<std::size_t>(consumer_.cached_write - consumer_.read.load(std::memory_order_relaxed)) <
            out.size()) {
            available();
        }
        const Readable r = peek(out.size());
        std::copy(r.first.begin(), r.first.end(), out.begin());
        std::copy(r.second.begin(), r.second.end(), out.begin() + static_cast<std::ptrdiff_t>(r.first.size()));
        consume(r.size());
        return r.size();
    }

    // Hands the oldest item to `use(const T&)` and then releases it. Returns false, without
    // calling `use`, when the ring is empty.
    template <class Use>
    bool pop_with(Use&& use) noexcept(noexcept(use(std::declval<const T&>()))) {
        const std::uint64_t read = consumer_.read.load(std::memory_order_relaxed);
        if (consumer_.cached_write == read) {
            consumer_.cached_write = producer_.write.load(std::memory_order_acquire);
            if (consumer_.cached_write == read) return false;
        }
        use(storage_[static_cast<std::size_t>(read % capacity_)]);
        consumer_.read.store(read + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr std::size_t kLine = 64;

    // Each end's published position shares a cache line with that end's private copy of the
    // other position, so the ends only touch each other's line when they must refresh it.
    struct alignas(kLine) ProducerEnd {
        std::atomic<std::uint64_t> write{0};
        std::uint64_t cached_read = 0;
    };
    struct alignas(kLine) ConsumerEnd {
        std::atomic<std::uint64_t> read{0};
        std::uint64_t cached_write = 0;
    };

    ProducerEnd producer_;
    ConsumerEnd consumer_;
    const std::size_t capacity_;
    std::unique_ptr<T[]> storage_;
};

}  // namespace orvane
