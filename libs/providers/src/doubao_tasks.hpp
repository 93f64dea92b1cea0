// The three tasks that carry a running Doubao session, in place of the common writer and
// reader of session_tasks.hpp:
//
// Writer: takes the chunks send_audio queued, cuts them into 2560-byte frames (80 ms at 16 kHz)
// and turns each into an audio request for the socket sender, through the writers' common loop
// (feed_audio_frames): every chunk starts a fresh 80 ms interval; the first empty interval after
// audio only clears the audio-seen flag, each later one sends a silence frame. On the first tick after the run was marked closing, or once
// its chunk channel is closed and drained (the session was released or started again), it
// sends the finish request and ends. It also ends when the socket sender or the reader has.
//
// Socket sender: writes the requests, one binary message each, in the writer's order. After
// the finish request it gives the service `close_linger` to finish the session, then closes
// the socket; after any other end (a write failed, the reader ended) it closes at once.
//
// Reader: reads the service's binary replies and turns each into at most one event for the
// engine. It ends with one last event (unless the engine is gone): Closed at SessionFinished,
// Error at SessionFailed or at a reply without event code whose status is a failure, or the
// socket's end as socket_end_event describes it (a close after mark_closing is Ended).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/core/channel.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/providers/doubao_codec.hpp"
#include "orvane/providers/session.hpp"
#include "pcm_writer.hpp"
#include "session_secret.hpp"
#include "session_tasks.hpp"

namespace orvane::detail {

// Encoded requests waiting for the socket sender.
inline constexpr std::size_t kDoubaoFrameBacklog = 8;
inline constexpr std::chrono::milliseconds kDoubaoTick{80};

// Set once, when a task has ended (the reader's end stops the other two).
using TaskEnded = OnceCell<std::monostate>;

// What the reader keeps between replies.
struct DoubaoReaderState {
    OddByteCarry carry;
    std::uint64_t odd_chunks = 0;  // speech payloads of odd length so far
};

// One binary reply -> at most one event, as the reader delivers it: Audio (16000 Hz, mono;
// never empty), Transcript, Usage (incremental, empty response id), UsageUnavailable
// ("usage_unavailable"), Closed (SessionFinished), Error (SessionFailed, or a reply without event
// code whose status is a failure; redacted with `secret`). A malformed or truncated reply gives
// nothing and leaves `state` as it was, except one that still names usage (UsageUnavailable) or
// SessionFailed (Error). Pure apart from `state`.
std::optional<ProviderEvent> doubao_reader_step(DoubaoReaderState& state, ByteView reply, std::string_view secret);

// The diagnostics line of a finished session, "odd_chunks=N trailing_byte=true|false".
std::string doubao_tts_diagnostics(const DoubaoReaderState& state);

// Starts the writer task of one run on `executor`: its chunk channel (128 chunks) feeds it, it
// sends requests into `frames`, reads `closing` on its ticks, and ends when `reader_ended` is
// set. Returns the chunk channel's sender, for PcmWriter::attach.
ChannelSender<AudioChunk> spawn_doubao_writer(boost::asio::any_io_executor executor, ChannelSender<Bytes> frames,
                                              RunClosing closing, TaskEnded reader_ended,
                                              std::chrono::milliseconds tick = kDoubaoTick);

// The whole running session of one start: the frame channel (8 requests), the writer, the
// socket sender and the reader on `executor` (the socket's). Returns the chunk sender.
struct DoubaoTaskPlan {
    SessionSecret secret;  // removed from every event's text
    std::chrono::milliseconds tick = kDoubaoTick;
    std::chrono::milliseconds close_linger{10'000};
};
ChannelSender<AudioChunk> spawn_doubao_tasks(boost::asio::any_io_executor executor,
                                             std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                             RunClosing closing, DoubaoTaskPlan plan);

}  // namespace orvane::detail
