#include "orvane/engine/command_channel.hpp"

#include <mutex>

#include "orvane/audio/speak_monitor.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

namespace {
constexpr const char* kAdmissionLock = "meeting start admission";
constexpr const char* kArchiveContextLock = "meeting archive context";
}  // namespace

struct SessionCommands::Shared {
    Shared(ChannelSender<SessionCommandEnvelope> sender_end, std::shared_ptr<PlaybackQueue> speak,
           std::shared_ptr<PlaybackQueue> listen)
        : sender(std::move(sender_end)),
          generation(make_watch<std::uint64_t>(0).sender),
          speak_queue(std::move(speak)),
          listen_queue(std::move(listen)) {}

    ChannelSender<SessionCommandEnvelope> sender;
    WatchSender<std::uint64_t> generation;
    SessionSequences sequences;
    std::shared_ptr<PlaybackQueue> speak_queue;
    std::shared_ptr<PlaybackQueue> listen_queue;
    Guarded<std::optional<std::string>> archive_context;
    Guarded<std::shared_ptr<const PreparedManagedRoute>> start_admission;

    std::mutex monitor_mutex;
    std::shared_ptr<SpeakMonitor> speak_monitor;
};

Direction SessionCommand::direction() const {
    if (const auto* start = std::get_if<Start>(&value)) return start->direction;
    return std::get<Stop>(value).direction;
}

SessionCommandEnds SessionCommands::create(std::size_t capacity, std::shared_ptr<PlaybackQueue> speak_queue,
                                           std::shared_ptr<PlaybackQueue> listen_queue) {
    if (capacity == 0) panic("session command channel capacity must be at least 1");
    auto ends = make_channel<SessionCommandEnvelope>(capacity);
    auto shared = std::make_shared<Shared>(std::move(ends.sender), std::move(speak_queue), std::move(listen_queue));
    return SessionCommandEnds{SessionCommands(std::move(shared)), std::move(ends.receiver)};
}

const SequenceCounter& SessionCommands::counter(Direction direction) const {
    return direction == Direction::Speak ? shared_->sequences.speak : shared_->sequences.listen;
}

CommandSendResult SessionCommands::send(SessionCommand command, Direction direction, std::uint64_t sequence) const {
    auto& shared = *shared_;
    // Translated speech of the old session stops before the engine loop even reads this.
    if (direction == Direction::Speak) {
        if (shared.speak_queue) shared.speak_queue->clear();
        std::shared_ptr<SpeakMonitor> monitor;
        {
            std::lock_guard lock(shared.monitor_mutex);
            monitor = shared.speak_monitor;
        }
        if (monitor) monitor->flush();
    } else if (shared.listen_queue) {
        shared.listen_queue->clear();
    }
    // Published before the command is offered: a full channel must not hide the counter move.
    shared.generation.send_modify([](std::uint64_t& generation) { ++generation; });
    const auto sent_at = std::chrono::steady_clock::now();

    // The archive-context guard goes before the admission guard (reverse declaration order),
    // which keeps the lock order on the way out too.
    auto admission = shared.start_admission.lock();
    if (!admission) panic(kAdmissionLock);
    auto context = shared.archive_context.lock();
    if (!context) panic(kArchiveContextLock);

    SessionCommandEnvelope envelope{std::move(command), **context, sent_at, sequence, **admission};
    return shared.sender.try_send(std::move(envelope));
}

CommandSendResult SessionCommands::send_next(SessionCommand command) const {
    const Direction direction = command.direction();
    const std::uint64_t sequence = counter(direction)->fetch_add(1, std::memory_order_seq_cst) + 1;
    return send(std::move(command), direction, sequence);
}

std::uint64_t SessionCommands::send_stop(Direction direction) const {
    const std::uint64_t sequence = counter(direction)->fetch_add(1, std::memory_order_seq_cst) + 1;
    // Every caller drops a refused stop: the counter has moved, so the engine loop stops the
    // direction's work through the generation anyway.
    (void)send(SessionCommand::stop(direction), direction, sequence);
    return sequence;
}

SendIfCurrentResult SessionCommands::send_if_current(SessionCommand command, std::uint64_t seen) const {
    const Direction direction = command.direction();
    const std::uint64_t next = seen + 1;
    std::uint64_t expected = seen;
    if (!counter(direction)->compare_exchange_strong(expected, next, std::memory_order_seq_cst)) {
        return {SendIfCurrentCode::Stale, next};
    }
    const auto sent = send(std::move(command), direction, next);
    if (sent) return {SendIfCurrentCode::Sent, next};
    return {sent.error().reason == TrySend::Full ? SendIfCurrentCode::Full : SendIfCurrentCode::Closed, next};
}

void SessionCommands::set_archive_context(std::optional<std::string> context) const {
    std::optional<std::string> old;
    {
        auto guard = shared_->archive_context.lock();
        if (!guard) panic(kArchiveContextLock);
        old = std::exchange(**guard, std::move(context));
    }
}

void SessionCommands::set_start_admission(std::shared_ptr<const PreparedManagedRoute> admission) const {
    std::shared_ptr<const PreparedManagedRoute> old;
    {
        auto guard = shared_->start_admission.lock();
        if (!guard) panic(kAdmissionLock);
        old = std::exchange(**guard, std::move(admission));
    }
    // The old route is released here, outside the lock.
}

void SessionCommands::set_speak_monitor(std::shared_ptr<SpeakMonitor> monitor) const {
    std::lock_guard lock(shared_->monitor_mutex);
    shared_->speak_monitor = std::move(monitor);
}

std::uint64_t SessionCommands::current_sequence(Direction direction) const {
    return counter(direction)->load(std::memory_order_seq_cst);
}

std::uint64_t SessionCommands::advance_sequence(Direction direction) const {
    return counter(direction)->fetch_add(1, std::memory_order_seq_cst) + 1;
}

const SessionSequences& SessionCommands::sequences() const { return shared_->sequences; }

WatchReceiver<std::uint64_t> SessionCommands::subscribe_generation() const {
    return shared_->generation.subscribe();
}

std::uint64_t SessionCommands::generation() const { return shared_->generation.get(); }

const std::shared_ptr<PlaybackQueue>& SessionCommands::speak_queue() const { return shared_->speak_queue; }
const std::shared_ptr<PlaybackQueue>& SessionCommands::listen_queue() const { return shared_->listen_queue; }

std::string format_command_error(std::error_code error) { return error.message(); }

}  // namespace orvane
