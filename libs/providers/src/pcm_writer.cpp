/*
 * Passes audio chunks to the writer task of the newest attached run and tells by run numbers which
 * runs are closing. A start takes its number from begin_run, then hands its channel to attach once
 * it has succeeded. The lock guards the sender, while the numbers are atomics, so marking or
 * reading the closing flag does not wait for a push.
 */
#include "pcm_writer.hpp"

#include "orvane/core/panic.hpp"

namespace orvane::detail {

namespace {

// A lock left poisoned means a holder panicked: only an earlier fault leads here.
template <class G>
auto lock_or_panic(G& guarded) {
    auto guard = guarded.lock();
    if (!guard) panic("pcm lock");
    return std::move(*guard);
}

}  // namespace

ChannelEnds<AudioChunk> make_writer_channel() { return make_channel<AudioChunk>(kWriterBacklogChunks); }

PcmWriter::PcmWriter() : closing_(std::make_shared<ClosingState>()) {}

RunClosing PcmWriter::begin_run() {
    // fetch_add gives the old count, so the first run is 1 and 0 stays free for the idle session,
    // the starting value of attached_run_.
    const std::uint64_t run = closing_->runs_begun.fetch_add(1, std::memory_order_acq_rel) + 1;
    return RunClosing(closing_, run);
}

bool PcmWriter::closing() const noexcept {
    return closing_->closing_below.load(std::memory_order_acquire) > attached_run_.load(std::memory_order_acquire);
}

void PcmWriter::mark_closing() noexcept {
    // With two runs begun this is 3: runs 1 and 2 are closing, run 3 will not be. With none begun
    // it is 1, which closes the idle session 0.
    const std::uint64_t below = closing_->runs_begun.load(std::memory_order_acquire) + 1;
    std::uint64_t current = closing_->closing_below.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the loop ends once another thread has stored the same
    // or a higher bound, and the bound is not lowered.
    while (current < below &&
           !closing_->closing_below.compare_exchange_weak(current, below, std::memory_order_release,
                                                          std::memory_order_relaxed)) {
    }
}

Status<EngineError> PcmWriter::push(AudioChunk chunk) {
    if (closing()) return fail(protocol_error("provider session already closed"));
    auto guard = lock_or_panic(sender_);
    if (!guard->has_value()) return fail(protocol_error("provider audio writer not started"));
    auto sent = (*guard)->try_send(std::move(chunk));
    if (sent) return {};
    if (sent.error().reason == TrySend::Full) return fail(network_error("provider audio input backlog exceeded"));
    return fail(network_error("provider audio writer closed"));
}

void PcmWriter::attach(const RunClosing& run, ChannelSender<AudioChunk> sender) {
    std::optional<ChannelSender<AudioChunk>> released;
    {
        auto guard = lock_or_panic(sender_);
        // Compared and stored under the one lock, so two starts that finish together cannot leave
        // the older run's sender in place.
        if (run.run() < attached_run_.load(std::memory_order_acquire)) {
            released.emplace(std::move(sender));
        } else {
            released = std::exchange(*guard, std::move(sender));
            attached_run_.store(run.run(), std::memory_order_release);
        }
    }
    // Released outside the lock: closing a channel wakes its writer task.
}

}  // namespace orvane::detail
