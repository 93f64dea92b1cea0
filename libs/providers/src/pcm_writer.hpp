// The writer state every session shares between send_audio (the engine's translation task),
// mark_closing (any engine task) and its starts: the sending end of the current writer
// channel with its 128-chunk backlog, and the closing flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::detail {

// How many chunks may wait for a writer task. push never waits: a full backlog is an error,
// so a slow connection never blocks the engine's translation task.
inline constexpr std::size_t kWriterBacklogChunks = 128;

// A new writer channel: the sender goes to PcmWriter::attach, the receiver to the writer task.
ChannelEnds<AudioChunk> make_writer_channel();

// The closing flags of a session's starts. Every start is a numbered run; mark_closing marks
// every run begun so far, so a stop that arrives while a start is still connecting applies to
// that start, while a start begun after the stop runs normally.
struct ClosingState {
    std::atomic<std::uint64_t> runs_begun{0};
    // Runs numbered below this are closing (0: none). Only grows.
    std::atomic<std::uint64_t> closing_below{0};
};

// The closing flag of one run, as its tasks read it. Copyable and cheap; holds only the shared
// flags, not the session.
class RunClosing {
public:
    // Acquire ordering: a task that sees the flag also sees what the marker did before.
    bool is_set() const noexcept { return state_->closing_below.load(std::memory_order_acquire) > run_; }
    std::uint64_t run() const noexcept { return run_; }

private:
    friend class PcmWriter;
    RunClosing(std::shared_ptr<const ClosingState> state, std::uint64_t run) : state_(std::move(state)), run_(run) {}

    std::shared_ptr<const ClosingState> state_;
    std::uint64_t run_;
};

// Thread contract: every member may be called from any thread; none waits for anything but
// the short "pcm lock", under which nothing waits.
class PcmWriter {
public:
    PcmWriter();

    // A new run for a start that is about to connect. Called once per start, before anything
    // else of it.
    RunClosing begin_run();

    // Queues `chunk` for the attached run's writer task without waiting. Errors, the chunk
    // being dropped: protocol_error "provider session already closed" (the attached run, or the
    // idle session, is closing), protocol_error "provider audio writer not started" (no start
    // has succeeded yet), network_error "provider audio input backlog exceeded" (128 chunks
    // wait already), network_error "provider audio writer closed" (the writer task has ended).
    // Panics with "pcm lock" when an earlier holder of the lock panicked.
    Status<EngineError> push(AudioChunk chunk);

    // Makes `sender` (the writer channel of `run`, whose start has just succeeded) the one push
    // feeds. The sender it replaces is released, which closes that channel, so the older run's
    // writer finishes. A run older than the attached one (two starts raced) is not attached:
    // its sender is released at once and its writer finishes. Panics with "pcm lock" as push.
    void attach(const RunClosing& run, ChannelSender<AudioChunk> sender);

    // Marks every run begun so far (and the idle session) as closing; release ordering.
    void mark_closing() noexcept;

    // Whether the attached run (or, before any start succeeded, the idle session) is closing.
    bool closing() const noexcept;

private:
    std::shared_ptr<ClosingState> closing_;
    std::atomic<std::uint64_t> attached_run_{0};
    Guarded<std::optional<ChannelSender<AudioChunk>>> sender_;  // "pcm lock"
};

}  // namespace orvane::detail
