// The venue controller: the one object through which the application drives venue
// interpretation, and the shared venue state that a running session writes and the interface
// reads. Every write of a session carries the session's generation and is dropped once a newer
// start or stop has taken over, so the interface never shows a mixture of two sessions.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/engine/venue_runner.hpp"
#include "orvane/ui/session_failure_cause.hpp"
#include "venue/devices.hpp"
#include "venue/start_request.hpp"

namespace boost::asio {
class io_context;
}

namespace orvane::venue {

// Stored as one byte; 1 to 3 count as a running venue session.
enum class VenuePhase : std::uint8_t {
    Idle = 0,
    Connecting = 1,
    Running = 2,
    Draining = 3,
    Stopped = 4,
    Failed = 5,
};

// "Idle", "Connecting", "Running", "Draining", "Stopped", "Failed": the names log lines use.
std::string_view venue_phase_name(VenuePhase phase) noexcept;

constexpr bool is_running_phase(VenuePhase phase) noexcept {
    return phase == VenuePhase::Connecting || phase == VenuePhase::Running || phase == VenuePhase::Draining;
}

// The capacity in samples of every venue output's playback queue.
inline constexpr std::size_t kVenuePlaybackCapacity = 5'760'000;

// How long the worker waits for a session that was asked to stop before it abandons it. The
// controller's teardown waits on the same bound.
inline constexpr std::chrono::seconds kVenueSessionAbandonBound{5};

inline constexpr std::string_view kVenueWorkerUnavailable = "venue worker unavailable";

// The captions of one output: display lines and their time texts (the newest display rows),
// and every line for the archive.
struct VenueCaptionRow {
    std::vector<CaptionRow> display_lines;
    std::vector<std::string> display_texts;
    std::vector<CaptionRow> archive_lines;
};

// How a session failed, as its driver reports it: the text (the state's words, which the page
// tells in the user's terms), the cause the window shows, and for a start the device check
// refused, what it refused.
struct VenueFailure {
    std::string text;
    ui::SessionFailureCause cause = ui::SessionFailureCause::Unreachable;
    VenueDeviceRefusal refusal;

    friend bool operator==(const VenueFailure&, const VenueFailure&) = default;
};

template <class T>
using SharedList = std::shared_ptr<const std::vector<T>>;

// What the interface reads on every refresh. A copy copies the texts and the rows and shares
// the three lists, which are only ever replaced as a whole.
struct VenueState {
    std::string notice;
    // While Failed: why, and for a refused start what the device check refused.
    ui::SessionFailureCause failure_cause = ui::SessionFailureCause::Unreachable;
    VenueDeviceRefusal refusal;
    std::string source_texts;       // first text of every display line, joined by line feeds
    std::string translation_texts;  // second text of every display line, joined the same way
    std::string outputs_label;      // the output labels joined with " · "
    // The devices' labels once the streams are open: the capture's (empty without a capture
    // stream) and each output's, in output order. A failure notice names the device by them.
    std::string capture_label;
    std::vector<std::string> output_labels;
    std::vector<VenueCaptionRow> caption_rows;
    std::chrono::steady_clock::duration elapsed{};
    std::optional<std::chrono::steady_clock::time_point> started_at;
    SharedList<CaptionRow> display_lines = std::make_shared<const std::vector<CaptionRow>>();
    SharedList<std::string> display_texts = std::make_shared<const std::vector<std::string>>();
    SharedList<CaptionRow> archive_lines = std::make_shared<const std::vector<CaptionRow>>();
    // How many of archive_lines each output has, in output order: the archive keeps each
    // output's rows with their own times.
    std::vector<std::size_t> archive_output_lines;
    std::uint64_t generation = 0;
    std::uint64_t revision = 0;
    std::uint64_t captured_frames = 0;
    std::uint64_t played_frames = 0;
    float input_level = 0.0f;
    // The outputs whose translation service was sent speech and answers nothing now.
    std::uint32_t stalled_outputs = 0;
    VenuePhase phase = VenuePhase::Idle;
};

using PlaybackList = std::vector<std::shared_ptr<PlaybackQueue>>;

// The handles the controller shares with its worker and sessions; copies share them. The
// operations taking a generation apply their change only while the counter still equals it
// (tested under the state lock, which is taken even when poisoned). Any thread.
//
// Lock order: the state lock before the extra-playback lock; the queues' own locks innermost.
struct VenueShared {
    // Raised by every start and stop; a session carries the value current at its start.
    SequenceCounter generation;
    // The playback queue of every session's first output.
    std::shared_ptr<PlaybackQueue> playback;
    // The queues of outputs 2 to n of the running session.
    std::shared_ptr<Guarded<PlaybackList>> extra_playback;
    std::shared_ptr<Guarded<VenueState>> state;
    // The time of started_at and elapsed.
    std::shared_ptr<const EngineClock> clock;

    static VenueShared create(std::shared_ptr<const EngineClock> clock);

    std::uint64_t current_generation() const { return current_sequence(generation); }

    // Runs `change` on the state under its lock while `generation` is current; true when it ran.
    template <class F>
    bool if_current(std::uint64_t session_generation, F&& change) const {
        auto recovered = state->lock_recover();
        if (current_generation() != session_generation) return false;
        std::forward<F>(change)(*recovered.guard);
        return true;
    }

    // Empties the first queue and every extra queue. Takes no generation.
    void clear_playback() const;
    // The extra queues become `queues` from the second on, and the caption rows as many fresh
    // rows as there are queues. `queues` must not be empty.
    void publish_outputs(std::uint64_t session_generation, std::span<const std::shared_ptr<PlaybackQueue>> queues) const;
    // The outputs label and the devices' labels; the phase Running when the gate is open now.
    void mark_outputs_started(std::uint64_t session_generation, std::span<const std::string> labels,
                              VenueInputGate& gate, std::string_view capture_label = {}) const;
    // The input level and the captured frames of one block (samples / channels, at least 1).
    void record_input_level(std::uint64_t session_generation, float level, std::size_t samples,
                            std::uint16_t channels) const;
    // The sum of the output streams' played-frame counters.
    void record_played_frames(std::uint64_t session_generation, std::span<const StreamHandle> outputs) const;
    // Replaces one output's captions and rebuilds the joined lists; revision + 1. An index
    // beyond the rows is a violated assumption.
    void update_output_captions(std::uint64_t session_generation, std::size_t index, VenueCaptionRow row) const;
    void mark_draining(std::uint64_t session_generation) const;
    // One output's service stalls (true) or answers again (false); each output tells its stall
    // and its end once (a drive that ends stalled tells the end), so the count is exact.
    void mark_output_stall(std::uint64_t session_generation, bool stalled) const;
    // Stopped without a failure, Failed with its text as the notice and its cause and refusal;
    // the running time is frozen.
    void finish_session(std::uint64_t session_generation, std::optional<VenueFailure> failure) const;
};

struct VenueStart {
    VenueStartRequest request;
    std::uint64_t generation = 0;
};
struct VenueStop {};
struct VenueShutdown {};

// The item of the venue command channel.
using VenueMessage = std::variant<VenueStart, VenueStop, VenueShutdown>;

// What sessions need besides their start request.
struct VenueEnvironment {
    VenueDevices devices = system_venue_devices();
    std::shared_ptr<const EngineClock> clock = system_engine_clock();
    // Seeds the main loop's pick among ready events; none draws a seed from the system.
    std::optional<std::uint64_t> seed;
    std::chrono::steady_clock::duration abandon_after = kVenueSessionAbandonBound;
    // Makes the worker's runtime. Empty: a single-threaded io_context. Tests pass one that
    // throws, or one that fails while it runs.
    std::function<std::unique_ptr<boost::asio::io_context>()> make_runtime;
};

// Created once at the venue installation; lives until program exit. Its calls are made on
// the UI thread.
class VenueController {
public:
    // Starts the worker thread "orvane-venue-session". Error: the system's text when the
    // thread cannot be created.
    static Result<std::unique_ptr<VenueController>, std::string> create(VenueEnvironment environment = {});

    // Stops the session, sends Shutdown and joins the worker (which waits for a session at
    // most the abandon bound).
    ~VenueController();
    VenueController(const VenueController&) = delete;
    VenueController& operator=(const VenueController&) = delete;

    // Starts a session: a new generation, a fresh state in Connecting, and Start to the
    // worker. Error: "venue worker unavailable" (the state then shows Failed with it).
    Result<std::uint64_t, std::string> send_command(VenueStartRequest request);

    // A copy of the state, taken under its lock.
    VenueState snapshot() const;
    // The same without the per-output caption rows (empty); the joined lists are shared. What
    // the page's refresh reads many times a second.
    VenueState view_snapshot() const;

    // A new generation: queued speech stops at once, the phase becomes `phase`, the notice
    // and level are cleared and the running time is frozen. Tells the worker nothing.
    std::uint64_t stop_session(VenuePhase phase);

    // Sends Stop to the worker (after stop_session); false when the worker has ended.
    bool send_stop();

    const VenueShared& shared() const noexcept { return shared_; }

    // Sends Shutdown and waits for the worker to end (the second half of the teardown); later
    // starts answer "venue worker unavailable".
    void end_worker();

    // True once the worker thread has ended.
    bool worker_ended() const;

    VenueController(VenueShared shared, ChannelSender<VenueMessage> commands);

private:
    bool send(VenueMessage message);

    VenueShared shared_;
    std::optional<ChannelSender<VenueMessage>> commands_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> worker_done_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orvane::venue
