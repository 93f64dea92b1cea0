// The drive loop of one translation direction for the lifetime of one service session: captured
// chunks become service frames, the session's events become playback items, caption items and
// usage, a keep-alive tick sends silence when no audio came, and a Gemini session that ends is
// reconnected once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/api/engine_error.hpp"
#include "orvane/api/pcm_framing.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/audio/audio_worker.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/result.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/engine/provider_stream.hpp"
#include "orvane/engine/stream_bill.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

class StreamUsage;

inline constexpr std::size_t kProviderEventCapacity = 64;
// How long a drive that ended normally waits for the service's closing (and final usage).
inline constexpr std::chrono::seconds kUsageConfirmationWait{5};

// Texts of the drive's own failures (EngineError::Provider).
inline constexpr std::string_view kConnectionInterrupted = "翻译服务连接已中断";
inline constexpr std::string_view kPlaybackWorkerClosed = "playback worker closed";
inline constexpr std::string_view kCaptionWorkerClosed = "caption worker closed";
inline constexpr std::string_view kGeminiReconnectEnded = "gemini reconnect ended";
// The service's notice that it will end the connection.
inline constexpr std::string_view kGoAwayNotice = "goAway";

// One frame's duration: Doubao 80 ms, Gemini and Qwen 100 ms, OpenAI 200 ms.
std::chrono::milliseconds keepalive_period(ProviderKind provider);

// The rate announced with every frame sent: 24000 Hz for OpenAI, 16000 Hz for the others.
std::uint32_t provider_frame_rate(ProviderKind provider);

// What the drive hands the direction's caption worker: the stream's `other_side` (false for
// "I speak", true for "I hear") and the transcript as the service carried it.
struct CaptionItem {
    bool other_side = false;
    CaptionUpdate update;
};

// The playback worker's item is the audio worker's input: mono 16-bit samples at the rate the
// service reported.
using PlaybackItem = TranslatedAudio;

// The answer of the event screening.
struct ScreenAnswer {
    enum class Kind : std::uint8_t { Continue, End, Reconnect, Fail };
    Kind kind = Kind::Continue;
    std::string text;  // Fail only
    // Fail only: the session's transport lost the connection (ProviderEvent::Error's flag).
    bool connection_lost = false;
    // Fail only: the relay ended the session for the account's balance (ProviderEvent::Error's flag).
    bool balance_spent = false;

    friend bool operator==(const ScreenAnswer&, const ScreenAnswer&) = default;
};

// The event side of a stream: whether the service announced its end ("goAway") and whether the
// one reconnect a Gemini stream is allowed has happened. Starts with both false.
class EventScreen {
public:
    explicit EventScreen(ProviderKind provider) : provider_(provider) {}

    // Decides what the drive does after `event`. `closed` is the stream's closed flag (the
    // drive is stopping): an error or close then simply ends the drive. A Gemini stream
    // survives one error, or one close announced by "goAway", by reconnecting; the next close
    // after that fails with "gemini reconnect ended".
    ScreenAnswer screen(const ProviderEvent& event, bool closed);

    bool go_away_seen() const noexcept { return go_away_seen_; }
    bool reconnect_used() const noexcept { return reconnect_used_; }

private:
    ProviderKind provider_;
    bool go_away_seen_ = false;
    bool reconnect_used_ = false;
};

// What one drive owns for its lifetime.
struct DriveInputs {
    // The stream for the session's service; returned on success.
    ProviderStream stream;
    // The direction's captured chunks. Its closing never ends the drive.
    ChannelReceiver<CaptureChunk> capture;
    // A placeholder, replaced by the drive's own event channel once the session has started.
    // Without a session it stays the event source: its closing without a stop fails the drive.
    ChannelReceiver<ProviderEvent> events;
    // Stop requested when true; any change notification (or the sender's end) also stops.
    WatchReceiver<bool> stop;
    // Absent: frames are discarded and nothing is started.
    std::unique_ptr<ProviderSession> session;
    // Passed unchanged to every start and restart of the session.
    StartRequest start;
    std::optional<ChannelSender<PlaybackItem>> playback;
    std::optional<ChannelSender<CaptionItem>> captions;
};

// Deliberately not an aggregate: g++ 12 destroys a braced aggregate temporary twice when it is
// an argument inside a co_await expression (also through a defaulted `= {}` argument). Build
// DriveInputs, likewise an aggregate, as a named value before awaiting a drive with it.
struct DriveOptions {
    DriveOptions() : clock(system_engine_clock()) {}
    explicit DriveOptions(std::shared_ptr<const EngineClock> drive_clock,
                          std::optional<std::uint64_t> pick_seed = std::nullopt)
        : clock(std::move(drive_clock)), seed(pick_seed) {}

    std::shared_ptr<const EngineClock> clock;
    // Seeds the random pick among ready sources; none draws a seed from the system.
    std::optional<std::uint64_t> seed;
    // Told, on the drive's own thread, when the service starts to count as stalled (true: it
    // was sent speech and has answered nothing for a while, see ServiceStallWatch) and when it
    // answers again (false). Looked at on every keep-alive tick; empty: nobody is told.
    std::function<void(bool stalled)> on_stall;
};

using DriveResult = Result<ProviderStream, EngineError>;

// The meeting form: accounts the stream in a StreamUsage of its own (direction from the
// stream's other_side, service from the stream) and finishes the bill before it returns;
// a failure's display text becomes the bill's error. A drive destroyed or cancelled mid-way
// still emits its one bill ("session_interrupted" unless an error was recorded).
boost::asio::awaitable<DriveResult> drive_translation(DriveInputs inputs, std::string stream_id,
                                                      ChannelSender<StreamBill> bills, DriveOptions options = {});

// The venue form: no usage, no final usage wait, no bill.
boost::asio::awaitable<DriveResult> drive_output(DriveInputs inputs, DriveOptions options = {});

// The core loop. `usage` (may be null) is borrowed from the caller for the whole await.
//
// The main wait takes from whichever of stop, capture, events and the keep-alive tick is ready,
// picking at random among ready ones, so none starves the others. A stop ends the drive
// normally; after a normal end with usage the drive waits up to 5 s for the service's closing.
// The event stream's end, or a session's Ended event (its connection ended without the
// service's finish), ends that wait with "usage_stream_closed"; in the main wait it is the
// end of the stream too: a normal end after a stop, otherwise a lost connection
// (EngineError::ConnectionLost) "翻译服务连接已中断"; an Error event the transport raised as a lost
// connection fails as one, any other Error event as EngineError::Provider.
// A cancelled drive (Asio cancellation) ends at its next wait without a final wait.
boost::asio::awaitable<DriveResult> run_drive_loop(DriveInputs inputs, StreamUsage* usage, DriveOptions options);

// Sends an item to the playback worker, waiting for room, raced against the stop
// notification with neither side preferred (the fair select with `rng` picks when both are
// ready): true sent, false stopped (the item is dropped), or "playback worker closed". `stop`
// and `rng` must outlive the await.
boost::asio::awaitable<Result<bool, EngineError>> send_playback(PlaybackItem item, ChannelSender<PlaybackItem> sender,
                                                                WatchReceiver<bool>& stop, std::mt19937_64& rng);

// As send_playback, but the stop side is looked at first: an already requested stop gives
// false without sending. Error: "caption worker closed".
boost::asio::awaitable<Result<bool, EngineError>> send_caption(CaptionItem item, ChannelSender<CaptionItem> sender,
                                                               WatchReceiver<bool>& stop);

// Wraps the frame as mono PCM at the service's rate and hands it to the session; without a
// session the frame is dropped. The session's error comes back unchanged.
Status<EngineError> send_frame(ProviderSession* session, ProviderKind provider, PcmFrame frame);

// Little-endian byte pairs as samples; an odd last byte is ignored.
std::vector<std::int16_t> copy_pcm16_samples(std::span<const std::uint8_t> bytes);

}  // namespace orvane
