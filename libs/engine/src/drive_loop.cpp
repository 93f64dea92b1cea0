#include "orvane/engine/drive_loop.hpp"

#include <functional>
#include <random>
#include <utility>
#include <variant>

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>

#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "orvane/engine/detail/child_task.hpp"
#include "orvane/engine/detail/select_sources.hpp"
#include "orvane/engine/service_stall.hpp"
#include "orvane/engine/stream_usage.hpp"

namespace orvane {

namespace {

using boost::asio::awaitable;
using namespace boost::asio::experimental::awaitable_operators;

EngineError provider_error(std::string_view text) { return EngineError::provider(std::string(text)); }

// What a drive returns when Asio cancelled it; the owner that cancelled does not look at it.
EngineError cancelled_error() { return EngineError::provider("translation drive cancelled"); }

std::uint64_t draw_seed(const DriveOptions& options) {
    if (options.seed) return *options.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The next keep-alive instant after `now` on the schedule start + k x period: ticks missed
// while the loop was busy are skipped, not made up.
EngineClock::time_point next_tick(EngineClock::time_point due, EngineClock::time_point now,
                                  std::chrono::milliseconds period) {
    auto next = due + period;
    if (next <= now) next += period * ((now - next) / period + 1);
    return next;
}

enum class Exit : std::uint8_t { Running, Normal };

// How an operation raced against the stop watch ended.
enum class RaceEnd : std::uint8_t { Done, Stopped, Cancelled };

template <class T>
struct StopRace {
    RaceEnd end = RaceEnd::Cancelled;
    std::optional<T> value;  // with Done
};

// Runs `operation` as a child task and waits with the fair select for whichever comes first,
// its end or a change of the stop watch; when both are ready the pick is random, so neither a
// busy worker nor a pending stop is preferred. A panic in the operation is thrown again here.
// A stop aborts the operation and waits for its end, so it can no longer take or queue anything
// once this returns. When this wait itself is cancelled the operation is only aborted (it ends
// at its next wait), so it must own what it uses.
template <class T>
awaitable<StopRace<T>> race_with_stop(std::mt19937_64& rng, awaitable<T> operation, WatchReceiver<bool>& stop,
                                      std::string name) {
    const auto executor = co_await boost::asio::this_coro::executor;
    auto child =
        detail::ChildTask<detail::Caught<T>>::spawn(executor, detail::catching(std::move(operation)), std::move(name));
    auto picked = co_await select(rng, child.outcome(), stop);
    StopRace<T> race;
    if (picked && picked->index() == 0) {
        auto& outcome = std::get<0>(*picked);
        // catching() takes every exception and nothing aborted the child yet.
        if (!outcome) panic("raced operation ended without an outcome: " + outcome.error().message);
        race.end = RaceEnd::Done;
        race.value.emplace(outcome->take());
        co_return race;
    }
    child.abort();
    if (!picked) co_return race;
    (void)co_await child.outcome().wait();
    race.end = RaceEnd::Stopped;
    co_return race;
}

// The session's start as an operation that keeps the session alive until it has ended, also
// when the drive that started it is gone first.
awaitable<Result<SessionAudioFormat, EngineError>> start_session(std::shared_ptr<ProviderSession> session,
                                                                 StartRequest request,
                                                                 ChannelSender<ProviderEvent> events) {
    co_return co_await session->start(std::move(request), std::move(events));
}

enum class SendEnd : std::uint8_t { Sent, Closed, Cancelled };

// What the drive told of its service's stall. A drive that ends however it ends (stopped,
// failed, cancelled, destroyed) while its service counts as stalled tells that it is over: the
// stall was this drive's, and whoever shows it must not keep showing it for a session that is
// gone.
class StallTold {
public:
    explicit StallTold(const std::function<void(bool)>& on_stall) : on_stall_(on_stall) {}
    StallTold(const StallTold&) = delete;
    StallTold& operator=(const StallTold&) = delete;
    ~StallTold() {
        if (!told_) return;
        try {
            on_stall_(false);
        } catch (...) {
            // A teller that cannot tell at the drive's end has nobody left to tell.
        }
    }

    void tell(bool stalled) {
        if (stalled == told_ || !on_stall_) return;
        told_ = stalled;
        on_stall_(stalled);
    }

private:
    const std::function<void(bool)>& on_stall_;
    bool told_ = false;
};

template <class T>
awaitable<SendEnd> send_waiting(ChannelSender<T> sender, T item) {
    const auto sent = co_await sender.send(std::move(item));
    if (sent) co_return SendEnd::Sent;
    co_return sent.error().reason == SendError<T>::Reason::Cancelled ? SendEnd::Cancelled : SendEnd::Closed;
}

}  // namespace

std::chrono::milliseconds keepalive_period(ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return std::chrono::milliseconds(80);
        case ProviderKind::GeminiLiveTranslate: return std::chrono::milliseconds(100);
        case ProviderKind::OpenAiTranslate: return std::chrono::milliseconds(200);
        case ProviderKind::QwenLiveTranslate: return std::chrono::milliseconds(100);
    }
    return std::chrono::milliseconds(100);
}

std::uint32_t provider_frame_rate(ProviderKind provider) {
    return provider == ProviderKind::OpenAiTranslate ? 24000 : 16000;
}

ScreenAnswer EventScreen::screen(const ProviderEvent& event, bool closed) {
    using Kind = ScreenAnswer::Kind;
    const bool gemini = provider_ == ProviderKind::GeminiLiveTranslate;
    if (const auto* notice = event.get_if<ProviderEvent::UsageUnavailable>()) {
        if (notice->code == kGoAwayNotice) go_away_seen_ = true;
        return {Kind::Continue, {}};
    }
    if (const auto* error = event.get_if<ProviderEvent::Error>()) {
        if (closed) return {Kind::End, {}};
        // A spent balance is no connection to make again: the relay would refuse it.
        if (error->balance_spent) return {Kind::Fail, error->text, false, true};
        if (gemini && !reconnect_used_) {
            go_away_seen_ = false;
            reconnect_used_ = true;
            return {Kind::Reconnect, {}};
        }
        return {Kind::Fail, error->text, error->connection_lost};
    }
    if (event.get_if<ProviderEvent::Closed>() != nullptr) {
        if (closed) return {Kind::End, {}};
        if (gemini && !reconnect_used_) {
            if (!go_away_seen_) return {Kind::End, {}};
            go_away_seen_ = false;
            reconnect_used_ = true;
            return {Kind::Reconnect, {}};
        }
        if (gemini) return {Kind::Fail, std::string(kGeminiReconnectEnded)};
        return {Kind::End, {}};
    }
    return {Kind::Continue, {}};  // usage, audio, transcript
}

Status<EngineError> send_frame(ProviderSession* session, ProviderKind provider, PcmFrame frame) {
    if (session == nullptr) return {};
    return session->send_audio(AudioChunk::from_bytes(std::move(frame), provider_frame_rate(provider), 1));
}

std::vector<std::int16_t> copy_pcm16_samples(std::span<const std::uint8_t> bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<std::uint16_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint16_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

awaitable<Result<bool, EngineError>> send_playback(PlaybackItem item, ChannelSender<PlaybackItem> sender,
                                                   WatchReceiver<bool>& stop, std::mt19937_64& rng) {
    // Neither side is preferred. When both are ready now, the pick among them is random, as in
    // the fair select; a full channel leaves the stop as the only ready side.
    if (stop.select_ready() && std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        (void)stop.select_take();
        co_return false;
    }
    auto tried = sender.try_send(std::move(item));
    if (tried) co_return true;
    if (tried.error().reason == TrySend::Closed) co_return fail(provider_error(kPlaybackWorkerClosed));
    if (stop.select_ready()) {
        (void)stop.select_take();
        co_return false;
    }
    // Full: wait for room against the stop with the fair select; a send that loses is aborted
    // before it queues anything.
    const auto race = co_await race_with_stop(rng, send_waiting(std::move(sender), std::move(tried.error().value)),
                                              stop, "orvane-playback-send");
    if (race.end != RaceEnd::Done) co_return false;
    if (*race.value == SendEnd::Sent) co_return true;
    if (*race.value == SendEnd::Cancelled) co_return false;
    co_return fail(provider_error(kPlaybackWorkerClosed));
}

awaitable<Result<bool, EngineError>> send_caption(CaptionItem item, ChannelSender<CaptionItem> sender,
                                                  WatchReceiver<bool>& stop) {
    if (stop.get()) co_return false;
    // The stop notification is started first, so a pending one completes first.
    auto raced = co_await (stop.changed() || sender.send(std::move(item)));
    if (raced.index() == 0) co_return false;
    const auto& sent = std::get<1>(raced);
    if (sent) co_return true;
    if (sent.error().reason == SendError<CaptionItem>::Reason::Cancelled) co_return false;
    co_return fail(provider_error(kCaptionWorkerClosed));
}

awaitable<DriveResult> run_drive_loop(DriveInputs inputs, StreamUsage* usage, DriveOptions options) {
    const auto executor = co_await boost::asio::this_coro::executor;
    const auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    ProviderStream& stream = inputs.stream;
    WatchReceiver<bool>& stop = inputs.stop;
    // Shared with the start while it runs, so a start left behind by a cancelled drive still has
    // its session.
    const std::shared_ptr<ProviderSession> session_owner = std::move(inputs.session);
    ProviderSession* const session = session_owner.get();
    const ProviderKind provider = stream.provider();
    const std::shared_ptr<const EngineClock> clock = options.clock;
    std::mt19937_64 rng(draw_seed(options));
    EventScreen screen(provider);
    ChannelReceiver<ProviderEvent> events = std::move(inputs.events);

    // Start phase. Captured audio waits in the capture channel meanwhile and is sent in order
    // once the main loop runs.
    if (session == nullptr) {
        if (usage != nullptr) usage->mark_connected();
    } else {
        // The drive keeps no sender of its own: once the session lets go of its last one, the
        // channel closes and the drive sees the end instead of waiting for ever.
        auto channel = make_channel<ProviderEvent>(kProviderEventCapacity);
        if (stop.get()) {
            stream.mark_closed();
            co_return std::move(stream);
        }
        auto raced = co_await race_with_stop(rng, start_session(session_owner, inputs.start, std::move(channel.sender)),
                                             stop, "orvane-session-start");
        if (raced.end == RaceEnd::Cancelled || detail::is_cancelled(cancel_state)) co_return fail(cancelled_error());
        if (raced.end == RaceEnd::Stopped) {
            stream.mark_closed();
            co_return std::move(stream);
        }
        auto& started = *raced.value;
        if (!started) co_return fail(std::move(started).error());
        events = std::move(channel.receiver);
        if (usage != nullptr) usage->mark_connected();
    }

    const auto period = keepalive_period(provider);
    ClockAlarm tick(clock, executor, clock->now() + period);
    ServiceStallWatch stall;
    StallTold stall_told(options.on_stall);
    const auto tell_stall = [&](bool stalled) { stall_told.tell(stalled); };
    // Every frame goes out through here, so the stall watch sees what the service was sent.
    const auto send_watched = [&](PcmFrame frame) {
        stall.frame_sent(frame, provider_frame_rate(provider), clock->now());
        return send_frame(session, provider, std::move(frame));
    };
    detail::Switchable<ChannelReceiver<CaptureChunk>> capture(inputs.capture);

    // Leaves the running state because of the stop signal.
    const auto stop_here = [&] {
        stream.mark_closed();
        if (session != nullptr) session->mark_closing();
        return Exit::Normal;
    };

    Exit exit = Exit::Running;
    while (exit == Exit::Running) {
        if (stop.get()) {
            exit = stop_here();
            break;
        }
        auto picked = co_await select(rng, stop, capture, events, tick);
        if (!picked) co_return fail(cancelled_error());

        if (picked->index() == 0) {
            exit = stop_here();
        } else if (picked->index() == 1) {
            auto& chunk = std::get<1>(*picked);
            if (!chunk) {
                // A closed capture never ends the drive: the branch simply has nothing to give.
                capture.set_on(false);
                continue;
            }
            const CaptureTarget sink = chunk->sink;
            auto frames = stream.accept_chunk(std::move(*chunk));
            for (auto& frame : frames) {
                // A stop, or a capture target disabled after conversion, drops this frame and
                // the rest of the chunk.
                if (stop.get() || (sink.live && !sink.is_live())) break;
                auto sent = send_watched(std::move(frame));
                if (!sent) co_return fail(std::move(sent).error());
            }
        } else if (picked->index() == 3) {
            tick.set_deadline(next_tick(tick.deadline(), clock->now(), period));
            if (auto frame = stream.keepalive_frame()) {
                auto sent = send_watched(std::move(*frame));
                if (!sent) co_return fail(std::move(sent).error());
            }
            tell_stall(stall.stalled(clock->now()));
        } else {
            auto& received = std::get<2>(*picked);
            // A connection that ended without the service's finish is the end of the stream.
            if (!received || received->get_if<ProviderEvent::Ended>() != nullptr) {
                if (stop.get()) {
                    stream.mark_closed();
                    exit = Exit::Normal;
                    break;
                }
                co_return fail(EngineError::connection_lost(std::string(kConnectionInterrupted)));
            }
            ProviderEvent event = std::move(*received);
            stall.event_received();
            tell_stall(false);
            if (usage != nullptr) usage->apply_usage(event);

            if (const auto* audio = event.get_if<ProviderEvent::Audio>(); audio != nullptr && inputs.playback) {
                PlaybackItem item{audio->chunk.sample_rate, copy_pcm16_samples(audio->chunk.bytes())};
                auto outcome = co_await send_playback(std::move(item), *inputs.playback, stop, rng);
                if (detail::is_cancelled(cancel_state)) co_return fail(cancelled_error());
                if (!outcome) co_return fail(std::move(outcome).error());
                if (!*outcome) {
                    exit = stop_here();
                    break;
                }
            } else if (const auto* transcript = event.get_if<ProviderEvent::Transcript>();
                       transcript != nullptr && inputs.captions) {
                // The side and phase bytes pass through unchanged.
                CaptionItem item{stream.other_side(),
                                 CaptionUpdate{transcript->text,
                                               static_cast<CaptionSide>(transcript->translation ? 1 : 0),
                                               static_cast<CaptionPhase>(transcript->phase)}};
                auto outcome = co_await send_caption(std::move(item), *inputs.captions, stop);
                if (detail::is_cancelled(cancel_state)) co_return fail(cancelled_error());
                if (!outcome) co_return fail(std::move(outcome).error());
                if (!*outcome) {
                    exit = stop_here();
                    break;
                }
            }

            const ScreenAnswer answer = screen.screen(event, stream.is_closed());
            if (answer.kind == ScreenAnswer::Kind::End) {
                if (session != nullptr) session->mark_closing();
                exit = Exit::Normal;
            } else if (answer.kind == ScreenAnswer::Kind::Fail) {
                if (session != nullptr) session->mark_closing();
                co_return fail(answer.balance_spent     ? EngineError::balance_spent(answer.text)
                               : answer.connection_lost ? EngineError::connection_lost(answer.text)
                                                        : EngineError::provider(answer.text));
            } else if (answer.kind == ScreenAnswer::Kind::Reconnect && session != nullptr) {
                session->mark_closing();
                auto channel = make_channel<ProviderEvent>(kProviderEventCapacity);
                // Not raced against the stop: a reconnect runs to its end (the start is bounded
                // in time by the session).
                auto restarted = co_await session->start(inputs.start, std::move(channel.sender));
                if (detail::is_cancelled(cancel_state)) co_return fail(cancelled_error());
                if (!restarted) co_return fail(std::move(restarted).error());
                // Events still queued on the old channel go with it.
                events = std::move(channel.receiver);
            }
        }
    }

    if (usage != nullptr) {
        usage->mark_ended();
        if (!usage->finalized()) {
            ClockAlarm deadline(clock, executor, clock->now() + kUsageConfirmationWait);
            for (;;) {
                auto picked = co_await select(rng, events, deadline);
                if (!picked) break;  // cancelled
                if (picked->index() == 1) {
                    usage->set_error(kUsageConfirmationTimeout);
                    break;
                }
                auto& received = std::get<0>(*picked);
                // The stream ended before the service's finish: the usage stays unconfirmed.
                if (!received || received->get_if<ProviderEvent::Ended>() != nullptr) {
                    usage->set_error(kUsageStreamClosed);
                    break;
                }
                // Audio and transcripts that come now are neither played nor captioned.
                usage->apply_usage(*received);
                if (received->ends_session()) break;
            }
        }
    }
    co_return std::move(stream);
}

awaitable<DriveResult> drive_translation(DriveInputs inputs, std::string stream_id, ChannelSender<StreamBill> bills,
                                         DriveOptions options) {
    const Direction direction = inputs.stream.other_side() ? Direction::Listen : Direction::Speak;
    // Lives in this frame: destroying the frame (a drive dropped mid-start) bills it too.
    StreamUsage usage(std::move(stream_id), std::move(bills), direction, inputs.stream.provider(), options.clock);
    DriveResult result = co_await run_drive_loop(std::move(inputs), &usage, std::move(options));
    const auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    // A cancelled drive is billed as a dropped one: without an error text of its own.
    if (!result && !detail::is_cancelled(cancel_state)) usage.set_error(result.error().display());
    usage.finish();
    co_return std::move(result);
}

awaitable<DriveResult> drive_output(DriveInputs inputs, DriveOptions options) {
    co_return co_await run_drive_loop(std::move(inputs), nullptr, std::move(options));
}

}  // namespace orvane
