// Venue interpretation's runner: one spoken input translated into several outputs at once, each
// output its own drive loop against its own service session, every input chunk copied to all.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/api/engine_error.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

inline constexpr std::size_t kVenueOutputInputCapacity = 32;
inline constexpr std::size_t kVenueCaptureCapacity = 128;
inline constexpr std::size_t kVenueCaptionCapacity = 128;
// How long the runner waits for room in one output's input before it gives the venue up.
inline constexpr std::chrono::milliseconds kVenueBacklogLimit{250};

// One output, as the venue session prepares it.
struct VenueOutputSpec {
    std::string target_language;                // first start option
    std::optional<std::string> input_language;  // second start option
    bool mixed_zh_en = false;                   // third start option, passed through
    ProviderKind provider = ProviderKind::QwenLiveTranslate;
    // Prepared, not yet started; the output's drive starts it through a VenueSessionConnector.
    std::unique_ptr<ProviderSession> session;
    ChannelSender<PlaybackItem> playback;
    std::optional<ChannelSender<CaptionItem>> caption_sink;
};

// An input chunk as the venue capture sends it and as the runner copies it to each output.
struct VenueAudioChunk {
    std::vector<float> samples;  // interleaved
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;
};

// How an output task ended: its index, and whether the stop signal ended it.
struct VenueOutputEnd {
    std::size_t index = 0;
    bool stopped = false;
    friend bool operator==(const VenueOutputEnd&, const VenueOutputEnd&) = default;
};

// How a venue run ended without an error. The values are the run's end codes. Once every
// output has finished by itself the run ends instead of waiting for the stop signal: the venue
// session lets its speakers play out what was translated only after this end.
enum class VenueEnd : std::uint8_t {
    // Ended without the stop signal: every output task ended by itself (the input ended and
    // each output finished), or the runtime cancelled an output task.
    AllOutputsEnded = 0,
    // The stop signal ended it, or the runtime cancelled the run itself.
    Stopped = 1,
};

// Runs the venue until every output task has ended by itself or one is cancelled by the
// runtime (AllOutputsEnded), until the stop signal becomes true (Stopped), or until an output
// fails or cannot keep up (EngineError::Provider; an output whose connection broke keeps its
// EngineError::ConnectionLost behind its number):
// "venue requires an output", "venue outputs must share one input language and model, with a
// target for each output", "venue output {n}: {error}", "venue output task failed: {panic}",
// or "会场第{n}路音频处理持续积压，请检查网络或扬声器后重试" after 250 ms without room in output n.
// Every output is aborted and awaited before it returns. Outputs keep no usage and emit no
// bills. `options` go to every output's drive; its clock also times the backlog limit.
//
// The stop signal is shared by the venue session, the runner, every output and every drive; a
// reader looks at the current value first and then waits for it to become true (a sender that
// is gone counts as a stop). Runs on one single-threaded executor with its outputs.
boost::asio::awaitable<Result<VenueEnd, EngineError>> run_venue(std::vector<VenueOutputSpec> outputs,
                                                            ChannelReceiver<VenueAudioChunk> input,
                                                            WatchReceiver<bool> stop, DriveOptions options);

// One output (number index + 1 in texts): its feed task, its transcript task and its drive,
// raced against the stop signal, which is looked at first and drops the drive where it stands.
// Fails with "venue target language is missing", the drive's error, or "venue transcript task:
// {panic}".
boost::asio::awaitable<Result<VenueOutputEnd, EngineError>> run_venue_output(VenueOutputSpec output,
                                                                             ChannelReceiver<VenueAudioChunk> input,
                                                                             WatchReceiver<bool> stop,
                                                                             std::size_t index, DriveOptions options);

// Moves input chunks into the capture channel as microphone chunks without a capture target,
// waiting for room; ends when the input closes or the capture receiver is gone.
boost::asio::awaitable<void> venue_output_feed_task(ChannelReceiver<VenueAudioChunk> input,
                                                    ChannelSender<CaptureChunk> capture);

// Forwards caption items to the sink, waiting for room, or drops them without a sink; ends when
// the caption channel closes or the sink's receiver is gone.
boost::asio::awaitable<void> venue_output_event_task(ChannelReceiver<CaptionItem> captions,
                                                     std::optional<ChannelSender<CaptionItem>> sink);

// Holds the venue input back until every output's service session has started. One per venue
// session, shared between the venue capture and the outputs' sessions; one mutex, held briefly.
class VenueInputGate {
public:
    using time_point = std::chrono::steady_clock::time_point;

    // A closed gate with every output not ready. Panics on zero outputs ("venue input gate
    // requires an output").
    explicit VenueInputGate(std::size_t outputs);

    // The output's session starts (again): the gate closes.
    void mark_not_ready(std::size_t output);
    // The output's session has started; the number of ready outputs. When every output is
    // ready and the gate was closed, it opens at `at`.
    std::size_t mark_ready(std::size_t output, time_point at);
    // True when the gate is open and `captured_at` is not earlier than the opening.
    bool is_open_at(time_point captured_at);

private:
    struct State {
        std::vector<bool> ready;
        std::optional<time_point> open_at;
    };
    Guarded<State> state_;
};

// The output's session as its drive sees it: it marks the wrapped session closing at most once
// per start, however often the drive does (at every way out of its running state and before a
// reconnect), and marks it closing when released, so an output cut short by the stop signal
// still closes its service session.
class VenueSessionConnector final : public ProviderSession {
public:
    explicit VenueSessionConnector(std::unique_ptr<ProviderSession> session) : session_(std::move(session)) {}
    ~VenueSessionConnector() override;

    ProviderKind kind() const noexcept override { return session_->kind(); }
    // Clears the closing mark now, then starts the wrapped session; its result unchanged.
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override { return session_->send_audio(std::move(chunk)); }
    void mark_closing() override;

private:
    std::unique_ptr<ProviderSession> session_;
    std::atomic<bool> closed_{false};
};

}  // namespace orvane
