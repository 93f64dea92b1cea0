// The session command channel: every start and stop of a meeting direction travels through it
// from the UI thread, the UI timers and the capture reader threads to the engine loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "orvane/api/direction.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/watch.hpp"

namespace orvane {

class SpeakMonitor;

// The managed route that the quick-start path prepares for the next start. Its form belongs
// to the application's route builders; the command channel only carries shared references.
struct PreparedManagedRoute;

// A plain value: copied, never owning text or handles (the language codes refer to the
// static language table).
struct SessionCommand {
    // Start (or restart) `direction` with this service and these languages.
    struct Start {
        LanguagePair languages;
        Direction direction;
        ProviderKind provider;
        friend bool operator==(const Start&, const Start&) = default;
    };
    struct Stop {
        Direction direction;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::variant<Start, Stop> value;

    static SessionCommand start(LanguagePair languages, Direction direction, ProviderKind provider) {
        return {Start{languages, direction, provider}};
    }
    static SessionCommand stop(Direction direction) { return {Stop{direction}}; }

    Direction direction() const;
    bool is_start() const { return std::holds_alternative<Start>(value); }

    friend bool operator==(const SessionCommand&, const SessionCommand&) = default;
};

// What travels on the channel. Move-only in spirit: it holds a reference to the admission.
struct SessionCommandEnvelope {
    SessionCommand command;
    // A copy of the "meeting archive context" slot at send time.
    std::optional<std::string> archive_context;
    std::chrono::steady_clock::time_point sent_at;
    // The number this command took in its direction's counter.
    std::uint64_t sequence = 0;
    // A new reference to the "meeting start admission" slot's value at send time.
    std::shared_ptr<const PreparedManagedRoute> start_admission;
};

// A send that was refused: TrySend::Full or TrySend::Closed, with the envelope handed back.
using CommandSendResult = std::expected<void, TrySendError<SessionCommandEnvelope>>;

// Result codes of SessionCommands::send_if_current. The values are fixed: callers act on them.
enum class SendIfCurrentCode : std::uint8_t {
    Sent = 0,    // the envelope is in the channel
    Stale = 1,   // the counter no longer held the number; nothing was sent or cleared
    Full = 2,    // the channel was full; the envelope was dropped
    Closed = 3,  // the engine loop is gone; the envelope was dropped
};

struct SendIfCurrentResult {
    SendIfCurrentCode code;
    // The number the caller saw plus one, in every case.
    std::uint64_t sequence;
    friend bool operator==(const SendIfCurrentResult&, const SendIfCurrentResult&) = default;
};

struct SessionCommandEnds;

// A small handle, copied freely: every copy shares the channel, the generation value, the two
// direction counters, the two playback queues, the two slots and the speak monitor. Senders
// never wait. Any thread.
//
// Every send first empties the direction's playback queue (and, for "I speak", the speak
// monitor) on the sender's thread, then raises the generation, so the engine loop sees the
// counter move even while the command still waits in the channel.
//
// Slot locks are taken in the order "meeting start admission", then "meeting archive
// context", and held only for a copy. A poisoned slot lock stops the caller with the lock's
// label.
class SessionCommands {
public:
    // The handle and the channel's receiving end (for the engine loop). Generation 0, both
    // counters 0, both slots empty, no speak monitor. Panics on a capacity of 0.
    static SessionCommandEnds create(std::size_t capacity, std::shared_ptr<PlaybackQueue> speak_queue,
                                     std::shared_ptr<PlaybackQueue> listen_queue);

    // The common send path for callers that have already taken `sequence`. Hands the envelope
    // back when the channel is full or closed; the queue is emptied and the generation raised
    // either way.
    CommandSendResult send(SessionCommand command, Direction direction, std::uint64_t sequence) const;

    // Takes the direction's next number (one atomic add) and sends.
    CommandSendResult send_next(SessionCommand command) const;

    // Takes the next number, sends Stop for `direction`, drops an envelope that comes back, and
    // returns the new number.
    std::uint64_t send_stop(Direction direction) const;

    // Moves the command's direction counter from `seen` to `seen` + 1 only if it still holds
    // `seen`, then sends. Stale touches nothing else.
    SendIfCurrentResult send_if_current(SessionCommand command, std::uint64_t seen) const;

    void set_archive_context(std::optional<std::string> context) const;
    void set_start_admission(std::shared_ptr<const PreparedManagedRoute> admission) const;
    // Start-up attaches the monitor once it exists; it is flushed with every "I speak" send.
    void set_speak_monitor(std::shared_ptr<SpeakMonitor> monitor) const;

    // The direction's counter value now.
    std::uint64_t current_sequence(Direction direction) const;
    // Advances the direction's counter by one without sending (the engine loop does this for
    // both directions after a failure, making every command in flight stale); the new value.
    std::uint64_t advance_sequence(Direction direction) const;
    // The counters themselves, for the audio workers and the speak monitor.
    const SessionSequences& sequences() const;

    // A receiver of the generation value that counts the current value as seen.
    WatchReceiver<std::uint64_t> subscribe_generation() const;
    std::uint64_t generation() const;

    const std::shared_ptr<PlaybackQueue>& speak_queue() const;
    const std::shared_ptr<PlaybackQueue>& listen_queue() const;

    struct Shared;
    explicit SessionCommands(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

private:
    const SequenceCounter& counter(Direction direction) const;

    std::shared_ptr<Shared> shared_;
};

struct SessionCommandEnds {
    SessionCommands commands;
    ChannelReceiver<SessionCommandEnvelope> receiver;
};

// The display text of an I/O error (the settings-saving paths of the audio set-up report it).
std::string format_command_error(std::error_code error);

}  // namespace orvane
