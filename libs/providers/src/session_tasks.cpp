#include "session_tasks.hpp"

#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "orvane/api/pcm_framing.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/core/select.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane::detail {

namespace {

namespace asio = boost::asio;

// Service messages may nest arrays and objects 128 levels deep.
constexpr std::size_t kServiceMessageDepthAllowance = 129;

using Signal = OnceCell<std::monostate>;

// A one-shot timer as a select source: `fired()` is set when the interval has passed.
// restart() starts a fresh interval; a wait that was already under way is forgotten.
class TickTimer {
public:
    TickTimer(const asio::any_io_executor& executor, std::chrono::milliseconds interval)
        : timer_(executor), interval_(interval) {
        arm();
    }
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    void restart() {
        fired_ = Signal();
        arm();
    }
    Signal& fired() { return fired_; }

private:
    void arm() {
        // expires_after cancels the wait under way; its handler then sees operation_aborted.
        timer_.expires_after(interval_);
        timer_.async_wait([fired = fired_](const boost::system::error_code& ec) {
            if (!ec) fired.set(std::monostate{});
        });
    }

    asio::steady_timer timer_;
    std::chrono::milliseconds interval_;
    Signal fired_;
};

// Sets the signal however the owning coroutine ends (also when its frame is destroyed).
struct SetOnScopeExit {
    Signal signal;
    ~SetOnScopeExit() { signal.set(std::monostate{}); }
};

// True when `signal` was set within `limit`.
asio::awaitable<bool> wait_for_signal(Signal signal, std::chrono::milliseconds limit) {
    const auto executor = co_await asio::this_coro::executor;
    TickTimer timer(executor, limit);
    auto picked = co_await select_biased(signal, timer.fired());
    co_return picked && picked->index() == 0;
}

// Every event of the reader leaves here, its text without the session's secret (a close
// reason is the far end's text as much as an error message is).
asio::awaitable<void> deliver(ProviderEventSender events, const SessionSecret& secret, ProviderEvent event) {
    // A refused send means the engine is gone: the event is dropped.
    auto sent = co_await events.send(secret.redact(std::move(event)));
    (void)sent;
}

asio::awaitable<bool> write_text_frame(std::shared_ptr<net::WsClient> socket, std::string text) {
    co_return static_cast<bool>(co_await socket->write_text(std::move(text)));
}

asio::awaitable<void> session_writer_task(std::shared_ptr<net::WsClient> socket, ChannelReceiver<AudioChunk> chunks,
                                          RunClosing closing, std::string close_text, FrameBuilder build,
                                          TickPlan plan, Signal reader_done, std::chrono::milliseconds linger) {
    // Named, not a temporary of the co_await: g++ 12 destroys some temporaries of an awaited
    // call twice, and this one holds a reference of the socket.
    FrameSender send = [socket, build = std::move(build)](std::span<const std::uint8_t> frame) {
        return write_text_frame(socket, build(frame));
    };
    const FeedEnd end =
        co_await feed_audio_frames(std::move(chunks), std::move(closing), reader_done, plan, std::move(send));
    if (end == FeedEnd::cancelled) co_return;
    // When the session ends normally the close message goes out and the service may finish
    // before the socket is closed. Otherwise the socket failed or the reader has ended, and the
    // socket is closed at once.
    if (end == FeedEnd::finish && !close_text.empty()) {
        auto sent = co_await socket->write_text(close_text);
        // Without a close message the service has nothing to finish: close at once.
        if (sent) co_await wait_for_signal(reader_done, linger);
    }
    auto closed = co_await socket->close(1000, "");
    (void)closed;
}

asio::awaitable<void> session_reader_task(std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                          RunClosing closing, MessageParser parse, std::uint32_t output_rate,
                                          SessionSecret secret, MessageObserver observe, Signal done) {
    const SetOnScopeExit done_on_exit{done};
    JsonReaderState state;
    for (;;) {
        auto message = co_await socket->read();
        if (!message) {
            co_await deliver(events, secret, socket_end_event(message.error(), closing.is_set()));
            co_return;
        }
        const std::string text = message->is_text() ? std::move(message->data) : utf8::to_lossy(message->data);
        std::optional<ProviderEvent> event = parse(text);
        if (observe) observe(text, event);
        event = json_reader_event(state, std::move(event), output_rate, secret);
        if (!event) continue;
        const bool last = event->ends_session();
        co_await deliver(events, secret, std::move(*event));
        if (last) co_return;
    }
}

}  // namespace

asio::awaitable<FeedEnd> feed_audio_frames(ChannelReceiver<AudioChunk> chunks, RunClosing closing,
                                           OnceCell<std::monostate> reader_ended, TickPlan plan, FrameSender send) {
    const auto executor = co_await asio::this_coro::executor;
    PcmFrameChunker chunker(plan.frame_bytes);
    TickTimer tick(executor, plan.interval);
    bool audio_since_tick = false;
    FeedEnd end = FeedEnd::stop;
    for (;;) {
        auto picked = co_await select(chunks, tick.fired(), reader_ended);
        if (!picked) co_return FeedEnd::cancelled;  // the runtime is shutting down
        if (picked->index() == 2) break;
        if (picked->index() == 1) {
            // The closing flag is only looked at here, so chunks queued before mark_closing
            // are all sent first.
            if (closing.is_set()) {
                end = FeedEnd::finish;
                break;
            }
            if (audio_since_tick) {
                audio_since_tick = false;
            } else {
                const bool sent = co_await send(chunker.silence_frame());
                // A far end that fails even silence is gone; ticking on would never end.
                if (!sent) break;
            }
            tick.restart();
            continue;
        }
        std::optional<AudioChunk>& chunk = std::get<0>(*picked);
        if (!chunk) {
            // Closed and drained: the session was released or started again.
            end = FeedEnd::finish;
            break;
        }
        audio_since_tick = true;
        const std::vector<PcmFrame> frames = chunker.push(chunk->bytes());
        bool failed = false;
        for (const PcmFrame& frame : frames) {
            const bool sent = co_await send(frame);
            if (!sent) {
                failed = true;
                break;
            }
        }
        if (failed) break;
        // Every chunk starts a whole interval again: silence needs a whole interval without input.
        tick.restart();
    }
    {
        // From here on pushes fail with "provider audio writer closed"; the bytes still in the
        // chunker (less than a frame) are dropped.
        ChannelReceiver<AudioChunk> released = std::move(chunks);
    }
    co_return end;
}

std::vector<std::uint8_t> OddByteCarry::take_even(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() + 1);
    if (held_) out.push_back(*std::exchange(held_, std::nullopt));
    out.insert(out.end(), payload.begin(), payload.end());
    if (out.size() % 2 != 0) {
        held_ = out.back();
        out.pop_back();
    }
    return out;
}

std::optional<ProviderEvent> json_reader_event(JsonReaderState& state, std::optional<ProviderEvent> parsed,
                                               std::uint32_t output_rate, const SessionSecret& secret) {
    if (!parsed) return parsed;
    if (auto* audio = std::get_if<ProviderEvent::Audio>(&parsed->value)) {
        audio->chunk = AudioChunk::from_bytes(state.carry.take_even(audio->chunk.bytes()), output_rate, 1);
        return parsed;
    }
    return secret.redact(std::move(*parsed));
}

bool mentions_session_close(std::string_view text) { return text.find("session.close") != std::string_view::npos; }

TickPlan tick_plan_for(std::string_view close_text) {
    if (mentions_session_close(close_text)) return TickPlan{kOpenAiFrameBytes, std::chrono::milliseconds(200)};
    return TickPlan{kQwenFrameBytes, std::chrono::milliseconds(100)};
}

ChannelSender<AudioChunk> spawn_session_tasks(boost::asio::any_io_executor executor,
                                              std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                              RunClosing closing, SessionTaskPlan plan) {
    auto [sender, receiver] = make_writer_channel();
    const TickPlan ticks = tick_plan_for(plan.close_text);
    Signal reader_done;
    spawn_task(executor,
               session_writer_task(socket, std::move(receiver), closing, std::move(plan.close_text),
                                   std::move(plan.frame_builder), ticks, reader_done, plan.close_linger),
               "session-writer");
    spawn_task(executor,
               session_reader_task(std::move(socket), std::move(events), closing, std::move(plan.parser),
                                   plan.output_rate, std::move(plan.secret), std::move(plan.observe), reader_done),
               "session-reader");
    return std::move(sender);
}

ProviderEvent socket_end_event(const net::NetError& error, bool closing, std::string_view read_failure_text) {
    // A connection that ends is never the service's finish: only its own finish message says
    // that the usage it reported is final. The end still reaches the engine as an event, so an
    // engine holding another sender of its channel learns it and does not wait for ever.
    switch (error.kind) {
        case net::NetErrorKind::PeerClosed: {
            if (closing) return ProviderEvent::ended();
            // A close frame without payload carries no code (0): the same as no frame at all.
            std::optional<CloseFrame> frame;
            if (error.close_code != 0) frame = CloseFrame{error.close_code, error.detail};
            // A relay's reason is the service's word on why it ended the session.
            if (close_says_balance_spent(frame)) return ProviderEvent::balance_spent(close_code_text(frame));
            if (close_gives_reason(frame)) return ProviderEvent::error(close_code_text(frame));
            return ProviderEvent::connection_lost(close_code_text(frame));
        }
        case net::NetErrorKind::EndOfStream:
            if (closing) return ProviderEvent::ended();
            return ProviderEvent::connection_lost(close_code_text(std::nullopt));
        case net::NetErrorKind::Closed: return ProviderEvent::ended();
        default: return ProviderEvent::connection_lost(std::string(read_failure_text));
    }
}

std::string redact_service_error(std::string_view text, const std::optional<std::string>& secret) {
    return (secret ? SessionSecret(*secret) : SessionSecret()).redact(text);
}

std::optional<json::Document> json_parse_value(std::string_view text) {
    json::ParseOptions options;
    // The socket caps message sizes already.
    options.max_bytes = std::numeric_limits<std::size_t>::max();
    options.duplicate_keys = json::DuplicateKeys::FailOnRead;
    // A message may nest 128 levels deep; the 129th level fails.
    options.depth_allowance = kServiceMessageDepthAllowance;
    // A message that does not parse is skipped: why it failed is read by no one.
    options.describe_errors = false;
    auto document = json::parse(text, options);
    if (!document) return std::nullopt;
    return std::move(*document);
}

std::optional<std::string> json_type_field(std::string_view text) {
    const auto document = json_parse_value(text);
    if (!document || !document->value().is_object()) return std::nullopt;
    const auto object = document->root().object();
    if (!object) return std::nullopt;
    const auto member = object->find("type");
    if (!member || !*member || !(*member)->value().is_string()) return std::nullopt;
    auto type = (*member)->text();
    if (!type) return std::nullopt;
    return std::move(*type);
}

}  // namespace orvane::detail
