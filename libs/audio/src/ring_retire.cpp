#include "ring_retire.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>

#include "orvane/core/channel.hpp"
#include "orvane/core/thread.hpp"

namespace orvane::audio_detail {

namespace {

using RetiredRing = std::unique_ptr<PlaybackQueue::Ring>;

std::atomic<std::uint64_t> retired_count{0};

// The process-wide retire channel. Made on first use and never destroyed, so the detached
// thread never outlives what it reads from.
std::optional<ChannelSender<RetiredRing>>* retire_sender() {
    static std::optional<ChannelSender<RetiredRing>>* sender = [] {
        auto* slot = new std::optional<ChannelSender<RetiredRing>>();
        auto ends = make_unbounded_channel<RetiredRing>();
        auto receiver = std::make_shared<ChannelReceiver<RetiredRing>>(std::move(ends.receiver));
        try {
            spawn_named_thread("orvane-audio-retire", [receiver] {
                // Each ring received is freed as its result goes out of scope.
                for (;;) {
                    auto ring = receiver->receive_for(std::chrono::hours(24));
                    if (!ring && ring.error().kind == RecvError::Kind::Closed) break;
                }
            }).detach();
            slot->emplace(std::move(ends.sender));
        } catch (const std::system_error&) {
            // No retire thread: rings are freed where they are replaced.
        }
        return slot;
    }();
    return sender;
}

}  // namespace

void retire_ring(std::unique_ptr<PlaybackQueue::Ring> ring) {
    if (!ring) return;
    retired_count.fetch_add(1, std::memory_order_relaxed);
    auto* sender = retire_sender();
    if (!sender->has_value()) return;  // freed here
    (void)(*sender)->try_send(std::move(ring));
}

std::uint64_t retired_ring_count() noexcept { return retired_count.load(std::memory_order_relaxed); }

}  // namespace orvane::audio_detail
