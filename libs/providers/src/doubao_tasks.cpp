#include "doubao_tasks.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "doubao_session.hpp"
#include "orvane/api/pcm_framing.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/select.hpp"
#include "session_tasks.hpp"

namespace orvane::detail {

namespace {

namespace asio = boost::asio;

// One wait's timer as a select source: `fired()` is set when the interval has passed. A new
// one is made for every wait, so silence needs a whole interval without input.
class OneShotTimer {
public:
    OneShotTimer(const asio::any_io_executor& executor, std::chrono::milliseconds interval) : timer_(executor) {
        timer_.expires_after(interval);
        // Destroying the timer cancels the wait; the handler then sees operation_aborted.
        timer_.async_wait([fired = fired_](const boost::system::error_code& ec) {
            if (!ec) fired.set(std::monostate{});
        });
    }
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    TaskEnded& fired() { return fired_; }

private:
    asio::steady_timer timer_;
    TaskEnded fired_;
};

// Sets the signal however the owning coroutine ends (also when its frame is destroyed).
struct SetOnExit {
    TaskEnded signal;
    ~SetOnExit() { signal.set(std::monostate{}); }
};

// The finish request is the only two-byte request: 10 66.
bool is_finish_request(const Bytes& request) { return request.size() == 2 && request[0] == 0x10 && request[1] == 0x66; }

asio::awaitable<void> wait_at_most(TaskEnded signal, std::chrono::milliseconds limit) {
    const auto executor = co_await asio::this_coro::executor;
    OneShotTimer timer(executor, limit);
    auto picked = co_await select_biased(signal, timer.fired());
    (void)picked;
}

asio::awaitable<bool> send_request(ChannelSender<Bytes> frames, Bytes request) {
    co_return static_cast<bool>(co_await frames.send(std::move(request)));
}

asio::awaitable<void> doubao_writer_task(ChannelReceiver<AudioChunk> chunks, ChannelSender<Bytes> frames,
                                         RunClosing closing, TaskEnded reader_ended, std::chrono::milliseconds tick) {
    // Named, not a temporary of the co_await (see session_writer_task).
    FrameSender send = [frames](ByteView frame) { return send_request(frames, doubao_audio_request(frame)); };
    const TickPlan plan{kDoubaoFrameBytes, tick};
    const FeedEnd end =
        co_await feed_audio_frames(std::move(chunks), std::move(closing), std::move(reader_ended), plan, std::move(send));
    // Only a session that ends normally has the finish request; otherwise the socket sender or
    // the reader has ended and there is nobody to finish with.
    if (end == FeedEnd::finish) co_await send_request(frames, doubao_finish_request());
}

asio::awaitable<void> doubao_socket_sender_task(ChannelReceiver<Bytes> frames, std::shared_ptr<net::WsClient> socket,
                                                TaskEnded reader_ended, std::chrono::milliseconds close_linger) {
    bool finish_sent = false;
    for (;;) {
        // A reader that has ended leaves nothing to send for.
        auto picked = co_await select_biased(reader_ended, frames);
        if (!picked) co_return;
        if (picked->index() == 0) break;
        std::optional<Bytes>& frame = std::get<1>(*picked);
        if (!frame) break;  // the writer has ended and everything it sent is written
        const bool finishing = is_finish_request(*frame);
        auto written = co_await socket->write_binary(std::move(*frame));
        if (!written) break;
        finish_sent = finish_sent || finishing;
    }
    {
        // The writer's next send fails, so it ends too.
        ChannelReceiver<Bytes> released = std::move(frames);
    }
    // The service answers the finish request with SessionFinished; a service that does not is
    // not waited for without end.
    if (finish_sent) co_await wait_at_most(reader_ended, close_linger);
    auto closed = co_await socket->close(1000, "");
    (void)closed;
}

asio::awaitable<void> doubao_reader_task(std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                         RunClosing closing, SessionSecret secret, TaskEnded ended) {
    const SetOnExit ended_on_exit{ended};
    DoubaoReaderState state;
    for (;;) {
        auto message = co_await socket->read();
        if (!message) {
            // After mark_closing a close from the service (or from the socket sender, after
            // its linger) ends the connection without SessionFinished: Ended, not Closed.
            // A close reason is the far end's text too (the relay's, or the service's).
            auto sent = co_await events.send(
                secret.redact(socket_end_event(message.error(), closing.is_set(), "doubao read failed")));
            (void)sent;
            co_return;
        }
        // The service's replies are binary; a text message is no reply, whatever it holds.
        if (message->is_text()) continue;
        std::optional<ProviderEvent> event = doubao_reader_step(state, message->bytes(), secret.text());
        if (!event) continue;
        const bool last = event->ends_session();
        if (event->get_if<ProviderEvent::Closed>() != nullptr && std::getenv("ORVANE_AUDIO_DIAGNOSTICS") != nullptr) {
            log_line(LogStream::Err, "ORVANE_DOUBAO_TTS", doubao_tts_diagnostics(state));
        }
        // A refused send means the engine is gone: the event is dropped and reading goes on
        // until the session ends.
        auto sent = co_await events.send(secret.redact(std::move(*event)));
        (void)sent;
        if (last) co_return;
    }
}

}  // namespace

std::optional<ProviderEvent> doubao_reader_step(DoubaoReaderState& state, ByteView reply, std::string_view secret) {
    std::optional<DoubaoReply> read = read_doubao_reply(reply, secret);
    if (!read) {
        if (auto failure = doubao_unevented_failure(reply, secret)) return ProviderEvent::error(std::move(*failure));
        // A damaged usage reply still means a stretch of usage went unreported: the bill must
        // say so rather than silently lack it. A damaged SessionFailed still ends the session.
        const auto damaged = doubao_damaged_reply_event(reply);
        if (damaged == doubao_event::kUsage) return ProviderEvent::usage_unavailable("usage_unavailable");
        if (damaged == doubao_event::kSessionFailed) {
            return ProviderEvent::error(doubao_session_failed_text(reply, secret));
        }
        return std::nullopt;
    }
    if (std::holds_alternative<doubao_reply::SessionStarted>(*read)) return std::nullopt;
    if (std::holds_alternative<doubao_reply::SessionFinished>(*read)) return ProviderEvent::closed();
    if (auto* failed = std::get_if<doubao_reply::SessionFailed>(&*read)) {
        return ProviderEvent::error(std::move(failed->text));
    }
    if (auto* usage = std::get_if<doubao_reply::Usage>(&*read)) {
        if (!usage->usage) return ProviderEvent::usage_unavailable("usage_unavailable");
        return ProviderEvent::usage(UsageReport{*usage->usage, std::string(), false});
    }
    if (auto* speech = std::get_if<doubao_reply::TranslatedSpeech>(&*read)) {
        // The view points into the message's buffer: take_even copies it out.
        if (speech->pcm.size() % 2 != 0) ++state.odd_chunks;
        Bytes pcm = state.carry.take_even(speech->pcm);
        if (pcm.empty()) return std::nullopt;
        return ProviderEvent::audio(AudioChunk::from_bytes(std::move(pcm), kDoubaoSampleRate, 1));
    }
    auto& subtitle = std::get<DoubaoSubtitle>(*read);
    const TranscriptPhase phase = subtitle.phase == 1 ? TranscriptPhase::Interim : TranscriptPhase::Final;
    return ProviderEvent::transcript(std::move(subtitle.text), subtitle.translation, phase);
}

std::string doubao_tts_diagnostics(const DoubaoReaderState& state) {
    return fmt::format("odd_chunks={} trailing_byte={}", state.odd_chunks, state.carry.holds_byte());
}

ChannelSender<AudioChunk> spawn_doubao_writer(boost::asio::any_io_executor executor, ChannelSender<Bytes> frames,
                                              RunClosing closing, TaskEnded reader_ended,
                                              std::chrono::milliseconds tick) {
    auto [sender, receiver] = make_writer_channel();
    spawn_task(std::move(executor),
               doubao_writer_task(std::move(receiver), std::move(frames), std::move(closing), std::move(reader_ended),
                                  tick),
               "doubao-writer");
    return std::move(sender);
}

ChannelSender<AudioChunk> spawn_doubao_tasks(boost::asio::any_io_executor executor,
                                             std::shared_ptr<net::WsClient> socket, ProviderEventSender events,
                                             RunClosing closing, DoubaoTaskPlan plan) {
    auto [frame_sender, frame_receiver] = make_channel<Bytes>(kDoubaoFrameBacklog);
    TaskEnded reader_ended;
    ChannelSender<AudioChunk> chunks =
        spawn_doubao_writer(executor, std::move(frame_sender), closing, reader_ended, plan.tick);
    spawn_task(executor, doubao_socket_sender_task(std::move(frame_receiver), socket, reader_ended, plan.close_linger),
               "doubao-socket-sender");
    spawn_task(executor,
               doubao_reader_task(std::move(socket), std::move(events), std::move(closing), std::move(plan.secret),
                                  reader_ended),
               "doubao-reader");
    return chunks;
}

}  // namespace orvane::detail
