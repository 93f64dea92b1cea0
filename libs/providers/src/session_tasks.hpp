// The two tasks that carry a running JSON session (OpenAI, Qwen, Gemini), and the pieces a
// service with tasks of its own (Doubao) reuses.
//
// Writer task: takes the chunks that send_audio queued, cuts them into frames of the tick
// plan's size, turns each frame into one text message with the service's frame builder and
// sends it; keeps the service fed with one silence frame per interval from the second empty
// interval on; on the first tick after the run was marked closing (or once its channel is
// closed and drained: the session was released or started again) sends the service's close
// message and finishes. It also finishes when a send fails or when the reader has ended.
// Having finished, it gives the service `close_linger` to end the session, then closes the
// socket from this side. So no writer outlives its session, its socket or its reader.
//
// Reader task: reads the service's messages; the service's parser turns each (binary ones
// read as text) into at most one event, which json_reader_event prepares and which goes to the
// engine (waiting while the engine's channel is full; dropped when the engine is gone). Every
// reader ends with exactly one last event, unless the engine is gone: the parser's Error or
// Closed, or the end of the socket as socket_end_event describes it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/core/channel.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/providers/session.hpp"
#include "pcm_writer.hpp"
#include "session_secret.hpp"

namespace orvane::detail {

// Frame size and tick interval of a writer.
struct TickPlan {
    std::size_t frame_bytes = 3200;
    std::chrono::milliseconds interval{100};

    friend bool operator==(const TickPlan&, const TickPlan&) = default;
};

// Whether `text` contains "session.close" (case-sensitive).
bool mentions_session_close(std::string_view text);

// A close message naming "session.close" (OpenAI): 9600-byte frames every 200 ms (24 kHz);
// any other (Qwen "session.finish", Gemini's empty one): 3200 bytes every 100 ms (16 kHz).
TickPlan tick_plan_for(std::string_view close_text);

// One PCM frame -> the text of one audio message.
using FrameBuilder = std::function<std::string(std::span<const std::uint8_t> frame)>;
// The text of one service message -> at most one event. For Audio events only the bytes
// count: the reader stamps the rate and channel count.
using MessageParser = std::function<std::optional<ProviderEvent>(std::string_view message)>;
// Sees every message and what the parser made of it, before the event is delivered (the Qwen
// latency probe).
using MessageObserver = std::function<void(std::string_view message, const std::optional<ProviderEvent>& event)>;

// What is particular to one service's running session.
struct SessionTaskPlan {
    // The service's close message, serialised once per start; may be empty (nothing is sent).
    std::string close_text;
    FrameBuilder frame_builder;
    MessageParser parser;
    // Stamped on the Audio events' chunks (mono).
    std::uint32_t output_rate = 24000;
    // Taken out of every event's text (start_session_tasks fills it from the start).
    SessionSecret secret;
    MessageObserver observe;
    std::chrono::milliseconds close_linger{10'000};
};

// What ended a writer's feed of audio frames.
enum class FeedEnd : std::uint8_t {
    finish,     // the run was marked closing, or its chunk channel was closed and drained
    stop,       // a send failed or the reader has ended: there is nobody to finish with
    cancelled,  // the runtime is shutting down
};

// Sends one frame's message to the service; false when the far end is gone.
using FrameSender = std::function<boost::asio::awaitable<bool>(std::span<const std::uint8_t> frame)>;

// The loop both writers run (the JSON sessions' and Doubao's): takes the chunks that
// send_audio queued, cuts them into frames of `plan.frame_bytes` and sends each; an interval of
// `plan.interval` starts again with every chunk and every tick, and from the second empty
// interval on each tick sends one silence frame. The closing flag is read on the ticks only, so
// chunks queued before mark_closing all go first. Ends with `finish` on the first tick after
// `closing` was set or once the chunk channel is closed and drained, with `stop` when a send
// fails or `reader_ended` is set. Owns `chunks`: when it returns, pushes fail with "provider
// audio writer closed" and the bytes left in the chunker (less than a frame) are dropped.
boost::asio::awaitable<FeedEnd> feed_audio_frames(ChannelReceiver<AudioChunk> chunks, RunClosing closing,
                                                  OnceCell<std::monostate> reader_ended, TickPlan plan,
                                                  FrameSender send);

// Starts the writer and reader tasks of one run on `executor` (the executor the socket was
// made on) and leaves them running; returns the sending end of the new writer channel
// (capacity 128), which the caller attaches with PcmWriter::attach. The tasks hold only the
// socket, the channel ends, the run's closing flag and the plan; never the session object.
ChannelSender<AudioChunk> spawn_session_tasks(boost::asio::any_io_executor executor,
                                              std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                              RunClosing closing, SessionTaskPlan plan);

// Keeps translated speech in whole 16-bit samples: a payload of odd length leaves its last
// byte here, to lead the next payload. A plain value of a reader; not thread-safe.
class OddByteCarry {
public:
    // The held byte (if any) followed by `payload`, without its last byte when the total is
    // odd; that byte is held instead. May be empty.
    std::vector<std::uint8_t> take_even(std::span<const std::uint8_t> payload);
    bool holds_byte() const noexcept { return held_.has_value(); }

private:
    std::optional<std::uint8_t> held_;
};

// What the reader of a JSON session keeps between messages.
struct JsonReaderState {
    OddByteCarry carry;
};

// The event the parser made of one message, as the reader delivers it: Audio in whole 16-bit
// samples (a service that splits a sample between two messages has its byte carried over, as
// the Doubao reader does; an event may then be empty), mono at `output_rate`; Error with its
// text without `secret`; every other event unchanged. Pure apart from `state`.
std::optional<ProviderEvent> json_reader_event(JsonReaderState& state, std::optional<ProviderEvent> parsed,
                                               std::uint32_t output_rate, const SessionSecret& secret);

// The last event of a reader whose read failed with `error`: after mark_closing (`closing`)
// any close or end of stream is ProviderEvent::Ended (the connection ended without the
// service's finish message, so the usage stays unconfirmed); otherwise a close frame with one of
// the relay's reasons gives Error(close_code_text(frame)), any other close frame a lost
// connection (ProviderEvent::connection_lost) with close_code_text(frame), an end without close
// frame a lost connection "翻译服务连接已中断". A close from this side is Ended either way. Any
// other failure gives a lost connection with `read_failure_text`.
ProviderEvent socket_end_event(const net::NetError& error, bool closing,
                               std::string_view read_failure_text = "socket read failed");

// A service's error text as it may reach the engine: SessionSecret(secret).redact(text).
std::string redact_service_error(std::string_view text, const std::optional<std::string>& secret);

// One complete JSON document (white space around it allowed, arrays and objects nested at most
// 128 levels deep; repeated keys allowed until read); none otherwise.
std::optional<json::Document> json_parse_value(std::string_view text);

// The text member "type" of a JSON object; none for anything else.
std::optional<std::string> json_type_field(std::string_view text);

}  // namespace orvane::detail
