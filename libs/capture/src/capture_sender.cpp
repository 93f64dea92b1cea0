#include "orvane/capture/capture_sender.hpp"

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
    if (generation && generation->load(std::memory_order_acquire) != expected_generation) {
        return SendChunkResult::Stale;
    }
    if (captured_at && *captured_at < (*guard)->accept_from) return SendChunkResult::Stale;
    const auto sent = (*guard)->sender.try_send(std::move(chunk));
    if (sent) return SendChunkResult::Sent;
    return sent.error().reason == TrySend::Full ? SendChunkResult::Full : SendChunkResult::Closed;
}

ChannelReceiver<CaptureChunk> CaptureSender::renew() {
    auto guard = state_.lock();
    if (!guard) panic(kLockName);
    auto ends = make_channel<CaptureChunk>((*guard)->sender.capacity());
    (*guard)->accept_from = CaptureClock::now();
    (*guard)->sender = std::move(ends.sender);
    return std::move(ends.receiver);
}

}  // namespace orvane
