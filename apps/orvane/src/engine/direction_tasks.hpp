// The task that runs one meeting direction for one service session, and its three helpers: the
// caption forwarder that stamps the session's captions with its number, and the retirement
// of a replaced task. All run on the engine thread's runtime, detached; none touches the UI.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/api/direction.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/ui/session_failure_cause.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/detail/child_task.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/engine/engine_clock.hpp"

namespace orvane {

inline constexpr std::size_t kStatusReportCapacity = 8;
inline constexpr std::size_t kCaptionEventCapacity = 128;
inline constexpr std::size_t kSessionCaptionCapacity = 64;
// How long a replaced direction task may take to end by itself before it is aborted.
inline constexpr std::chrono::seconds kRetireGrace{8};

// Raised by the admission around a direction's session when it refuses that session's start: the
// account, not the service, kept the session from beginning. Shared by the admission and the
// direction task, both on the engine thread.
using AdmissionRefusal = std::shared_ptr<std::atomic<bool>>;

// A direction task's drive failed.
struct StatusReport {
    std::string text;
    std::uint64_t sequence = 0;
    Direction direction = Direction::Speak;
    // The admission refused the start (an access check), rather than the service failing.
    bool access_refused = false;
    // Why the service session failed, decided from its error as it failed.
    ui::SessionFailureCause cause = ui::SessionFailureCause::Unreachable;
    friend bool operator==(const StatusReport&, const StatusReport&) = default;
};

// The service session of a direction has started.
struct ReadyEvent {
    std::uint64_t sequence = 0;
    Direction direction = Direction::Speak;
    friend bool operator==(const ReadyEvent&, const ReadyEvent&) = default;
};

// One caption update of a running session, stamped with the session's number.
struct CaptionEvent {
    std::uint64_t sequence = 0;
    Direction direction = Direction::Speak;
    CaptionUpdate update;
};

// "我说：{}" for Speak, "我听：{}" for Listen, with `error_text` passed through redact_secrets and
// told as session_fault_text gives it.
std::string direction_status_text(Direction direction, std::string_view error_text);

// What the engine loop moves into a direction task at a start.
struct DirectionTaskInputs {
    // Built for the provider; `other_side` for Listen.
    ProviderStream stream;
    // Speak: the microphone forward channel; Listen: the renewed capture slot.
    ChannelReceiver<CaptureChunk> capture;
    std::unique_ptr<ProviderSession> session;
    LanguagePair languages;
    Direction direction = Direction::Speak;
    ProviderKind provider = ProviderKind::DoubaoAst;
    ChannelSender<CaptionItem> captions;
    ChannelSender<PlaybackItem> playback;
    WatchReceiver<bool> stop;
    // For the stream's usage and its one bill.
    std::string stream_id;
    ChannelSender<StreamBill> bills;
    ChannelSender<StatusReport> status;
    std::uint64_t sequence = 0;
    // Raised when the session's admission refused its start; may be null (no admission).
    AdmissionRefusal admission_refused;
};

// Runs the direction's drive with the start options of direction_language_codes. A failed
// drive sends one StatusReport (waiting while the status channel is full; dropped when the
// engine loop is gone or the task was aborted); a stopped drive ends quietly. The result is
// the drive's, which everybody discards.
boost::asio::awaitable<DriveResult> speak_translation_task(DirectionTaskInputs inputs, DriveOptions options);
boost::asio::awaitable<DriveResult> listen_translation_task(DirectionTaskInputs inputs, DriveOptions options);

// Moves a session's caption items into the engine loop's caption channel until the drive's
// sender is gone: items are dropped once `counter` has left `sequence`; a full caption channel
// makes it wait; a closed one ends it.
boost::asio::awaitable<void> caption_forward_task(ChannelReceiver<CaptionItem> items, std::uint64_t sequence,
                                                  SequenceCounter counter, ChannelSender<CaptionEvent> events);

// Starts caption_forward_task detached on `executor` with a new channel of capacity 64, and
// returns that channel's sending end for the drive.
ChannelSender<CaptionItem> spawn_queue_consumer(boost::asio::any_io_executor executor,
                                                ChannelSender<CaptionEvent> events, SequenceCounter counter,
                                                std::uint64_t sequence);

// A running direction task: abortable, its end observable.
using DirectionTask = detail::ChildTask<void>;

// Starts the direction task on `executor`; the drive result is dropped when the task ends.
DirectionTask spawn_direction_task(boost::asio::any_io_executor executor, DirectionTaskInputs inputs,
                                   DriveOptions options);

// Lets `task` end by itself for kRetireGrace on `clock`, then aborts it and waits until it has
// ended (an aborted task ends at its next wait). Runs detached on `executor`, which must be the
// task's own (aborting is only safe there).
void retire_direction_task(boost::asio::any_io_executor executor, DirectionTask task,
                           std::shared_ptr<const EngineClock> clock);

}  // namespace orvane
