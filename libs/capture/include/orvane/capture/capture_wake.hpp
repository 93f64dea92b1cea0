// How the capture worker sleeps while its ring holds less than a block: it names the frame
// position that completes its next block, and the writer wakes it once a write has reached it.
// A block is cut only once its last frame has come, so waking then loses no time, and an idle
// capture costs one wake-up a block instead of one every couple of milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <semaphore>

namespace orvane {

class CaptureWake {
public:
    // Writer: a write has brought the running frame count to `position`. Wakes a sleeping worker
    // once `position` reaches the one it waits for. Real-time safe: no allocation, no lock, no
    // waiting; at most one futex wake per sleep. Callback thread only.
    void delivered(std::uint64_t position) noexcept {
        // Pairs with the fence in sleep_until: either this sees the worker asleep, or the
        // worker's last look at the ring sees the slots just published.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!sleeping_.load(std::memory_order_relaxed)) return;
        if (position < wake_at_.load(std::memory_order_relaxed)) return;
        if (sleeping_.exchange(false, std::memory_order_acq_rel)) signal_.release();
    }

    // Any thread: wakes a sleeping worker now (its live flag was cleared). Real-time safe.
    void wake_now() noexcept {
        if (sleeping_.exchange(false, std::memory_order_acq_rel)) signal_.release();
    }

    // Worker: sleeps until a write reaches `position`, wake_now() is called or `limit` has
    // passed. `has_input()` is asked once more after the sleep is announced, so a slot published
    // in between is never slept through. Worker thread only.
    template <class HasInput>
    void sleep_until(std::uint64_t position, HasInput has_input, std::chrono::milliseconds limit) {
        wake_at_.store(position, std::memory_order_relaxed);
        sleeping_.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (has_input() || !signal_.try_acquire_for(limit)) {
            // Not woken: withdraw the sleep, unless a waker took it already, whose release is
            // then taken here so that no wake-up is left over for the next sleep.
            if (!sleeping_.exchange(false, std::memory_order_acq_rel)) signal_.acquire();
        }
    }

    // Whether the worker has announced a sleep that nothing has ended yet (tests, diagnostics).
    bool asleep() const noexcept { return sleeping_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> wake_at_{0};
    std::atomic<bool> sleeping_{false};
    std::binary_semaphore signal_{0};
};

}  // namespace orvane
