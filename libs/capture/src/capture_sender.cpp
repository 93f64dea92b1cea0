/*
 * Offers captured chunks to a bounded channel whose receiving end can be replaced while producers
 * keep sending. Sending and renewing take the same lock, so each chunk is judged and queued
 * against one matching pair of channel and cut-off time. A separate counter tallies the chunks
 * refused by a full queue and logs that tally ever more rarely.
 */
#include "orvane/capture/capture_sender.hpp"

#include <bit>

#include <fmt/format.h>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

namespace {
constexpr const char* kLockName = "capture sender";
}

CaptureSender::CaptureSender(ChannelSender<CaptureChunk> sender)
    : state_(State{std::move(sender), CaptureClock::now()}) {}

std::shared_ptr<CaptureSender> CaptureSender::create(std::size_t capacity) {
    auto ends = make_channel<CaptureChunk>(capacity);
    // The receiving end goes now: until the first renewal there is no session to feed.
    { auto dropped = std::move(ends.receiver); }
    return std::make_shared<CaptureSender>(std::move(ends.sender));
}

SendChunkResult CaptureSender::send_chunk(CaptureChunk chunk, std::optional<CaptureClock::time_point> captured_at,
                                          const OwnerCounter& generation, std::uint64_t expected_generation) {
    auto guard = state_.lock();
    if (!guard) panic(kLockName);
    // Both staleness tests come before the channel is touched, so an outdated owner gives Stale
    // even when the channel is closed or full. A null counter skips this test.
    if (generation && generation->load(std::memory_order_acquire) != expected_generation) {
        return SendChunkResult::Stale;
    }
    if (captured_at && *captured_at < (*guard)->accept_from) return SendChunkResult::Stale;
    chunk.captured_at = captured_at;
    const auto sent = (*guard)->sender.try_send(std::move(chunk));
    if (sent) return SendChunkResult::Sent;
    return sent.error().reason == TrySend::Full ? SendChunkResult::Full : SendChunkResult::Closed;
}

ChannelReceiver<CaptureChunk> CaptureSender::renew() {
    auto guard = state_.lock();
    if (!guard) panic(kLockName);
    // The capacity is read from the old sender before that sender is overwritten below.
    auto ends = make_channel<CaptureChunk>((*guard)->sender.capacity());
    (*guard)->accept_from = CaptureClock::now();
    (*guard)->sender = std::move(ends.sender);
    return std::move(ends.receiver);
}

std::optional<std::uint64_t> CaptureDropCounter::record(SendChunkResult result) {
    if (result != SendChunkResult::Full) return std::nullopt;
    const std::uint64_t count = dropped_.fetch_add(1, std::memory_order_relaxed) + 1;
    // A power of two has a single set bit: drops 1, 2, 4 and 8 are logged, while 3, 5, 6 and 7 are
    // only counted.
    if (!std::has_single_bit(count)) return std::nullopt;
    log_line(LogStream::Err, tag_, fmt::format("capture_queue_dropped_chunks={}", count));
    return count;
}

}  // namespace orvane
