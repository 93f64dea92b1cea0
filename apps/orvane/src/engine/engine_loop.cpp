/*
 * Coordinates the two meeting directions from one coroutine that selects over commands, microphone
 * blocks, captions, bills, reports and shutdown, and handles one at a time. A start command builds
 * a provider session, its channels and a direction task, whose results return through the loop's
 * own channels. Captions, ready events and status reports are compared with the direction's
 * current counter, and the window posts they cause compare again when they run, so a replaced
 * session's results are dropped at either point. Bills skip that comparison and are matched to
 * their record by stream id. A generation change stops a direction before its queued command is
 * read.
 */
#include "engine/engine_loop.hpp"

#include <array>
#include <bit>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <variant>

#include <boost/asio/this_coro.hpp>

#include "engine/direction_tasks.hpp"
#include "engine/microphone_meter.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/audio/audio_worker.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "orvane/engine/detail/select_sources.hpp"

namespace orvane {

namespace {

using boost::asio::any_io_executor;
using boost::asio::awaitable;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kMeetingMode = "meeting";
// on_status compares the active record's mode with this: a failed session finishes the active
// record unless it is a venue one.
constexpr std::string_view kVenueModeName = "venue";
constexpr std::chrono::seconds kArchiveFlushInterval{1};

// Takes a cell's lock. A lock that a panicking worker left poisoned is taken over, after one
// line saying so, instead of ending the engine with it.
template <class T>
typename Guarded<T>::Guard lock_engine_cell(Guarded<T>& cell, std::string_view name) {
    return lock_recover_logged(cell, "ORVANE_ENGINE", name);
}

// The first row that has a time decides, and its first five characters are kept: a time text of
// 09:41:07 gives 09:41. If no row has a time the result is empty.
std::string started_at_text(const std::vector<CaptionRow>& rows) {
    for (const auto& row : rows) {
        if (!row.time.empty()) return std::string(row.time.view().substr(0, 5));
    }
    return {};
}

// A forward channel nobody reads: offers to it are refused as closed.
ChannelSender<CaptureChunk> closed_forward() {
    auto channel = make_channel<CaptureChunk>(kMicrophoneForwardCapacity);
    // The receiver dies with the local pair on return, and that closes the channel. Offers then
    // fail for a reason other than Full, so on_microphone does not count them as dropped blocks.
    return std::move(channel.sender);
}

// Moves an input out of its slot and empties the slot, so a second take of the same input panics
// instead of yielding a moved-from value.
template <class T>
T take_input(std::optional<T>& slot, std::string_view name) {
    if (!slot) panic(fmt::format("engine loop input missing: {}", name));
    T value = std::move(*slot);
    slot.reset();
    return value;
}

// Turns a null shared input into a panic at construction, so the loop's later dereferences need no
// test. The archive and the speak monitor do not pass through here: they may be null and are
// tested where they are used.
template <class T>
std::shared_ptr<T> require(std::shared_ptr<T> value, std::string_view name) {
    if (!value) panic(fmt::format("engine loop input missing: {}", name));
    return value;
}

// Which directions' services count as stalled now, each with the session number its drive was
// started for: the page shows one stall while either direction's service answers nothing, and
// takes it down only once neither does.
class StallBoard {
public:
    // Records what a drive told; true while some direction's service is stalled.
    bool tell(Direction direction, std::uint64_t sequence, bool stalled) {
        auto slots = slots_.lock_recover();
        std::optional<std::uint64_t>& slot = (*slots.guard)[direction == Direction::Speak ? 0 : 1];
        if (stalled) {
            slot = sequence;
        } else if (slot == sequence) {
            // An end clears the slot only if it comes from the session that holds it. If session 4
            // stalls, then session 5 stalls in the same direction, the slot holds 5, and a late
            // end told by 4 leaves it standing.
            slot.reset();
        }
        return (*slots.guard)[0].has_value() || (*slots.guard)[1].has_value();
    }

private:
    // Index 0 is Speak and index 1 is Listen; an empty entry means that direction is not stalled.
    // The lock is needed because the board is shared by the stall callbacks of both directions'
    // drives.
    Guarded<std::array<std::optional<std::uint64_t>, 2>> slots_;
};

// One direction's running task, its stop signal and the counter value the loop acted on last.
struct DirectionSlot {
    std::optional<DirectionTask> task;
    std::optional<WatchSender<bool>> stop;
    // preempt compares this with the live counter to find a direction that has moved.
    // start_direction sets it to the command's own sequence, so a started session is not stopped
    // by the wake its own command caused.
    std::uint64_t seen = 0;
};

class EngineLoop {
public:
    // Members are built in their declaration order, so commands_ must stay declared ahead of
    // generation_, which subscribes through it.
    EngineLoop(EngineLoopInputs inputs, any_io_executor executor)
        : commands_(take_input(inputs.commands, "commands")),
          command_receiver_(take_input(inputs.command_receiver, "command receiver")),
          microphone_(take_input(inputs.microphone_chunks, "microphone chunks")),
          shutdown_(take_input(inputs.shutdown, "shutdown")),
          generation_(commands_.subscribe_generation()),
          speak_monitor_(std::move(inputs.speak_monitor)),
          listen_capture_(require(std::move(inputs.listen_capture), "listen capture")),
          languages_(require(std::move(inputs.languages), "languages")),
          personal_api_(require(std::move(inputs.personal_api), "personal_api")),
          provider_keys_(require(std::move(inputs.provider_keys), "provider_keys")),
          settings_(require(std::move(inputs.settings), "settings")),
          archive_(std::move(inputs.archive)),
          ui_(require(std::move(inputs.ui), "ui")),
          services_(std::move(inputs.services)),
          clock_(require(std::move(inputs.clock), "clock")),
          rng_(inputs.seed ? *inputs.seed : std::random_device{}()),
          executor_(std::move(executor)),
          speak_audio_(make_channel<OutputMessage>(kDirectionAudioCapacity)),
          listen_audio_(make_channel<OutputMessage>(kDirectionAudioCapacity)),
          microphone_forward_(closed_forward()) {
        // start_direction calls these callbacks without testing them, so an empty one is refused
        // here rather than in the middle of a start. account_watch is not in the list because it
        // is tested before use.
        if (!services_.service_configured || !services_.usable_access_token || !services_.relay_url_for_provider ||
            !services_.open_provider_session || !services_.personal_route_config ||
            !services_.managed_route_config || !services_.managed_route_config_for_engine) {
            panic("engine loop input missing: services");
        }
        // These two have working defaults, so a caller may leave them empty.
        if (!services_.resolve_qwen_voice) services_.resolve_qwen_voice = resolve_qwen_voice;
        if (!services_.new_stream_id) services_.new_stream_id = random_uuid_text;
    }

    // Handles events until shutdown or until select yields nothing. Handlers run to completion
    // between two selects, so the loop's plain members need no lock; state shared with other
    // threads sits behind Guarded cells, the archive lock or the sequence counters.
    awaitable<void> run() {
        start();
        detail::Switchable shutdown(shutdown_);
        detail::Switchable bills(bills_.receiver);
        detail::Switchable generation(generation_);
        detail::Switchable status(status_.receiver);
        detail::Switchable ready(ready_.receiver);
        detail::Switchable captions(captions_.receiver);
        detail::Switchable microphone(microphone_);
        detail::Switchable commands(command_receiver_);
        for (;;) {
            // The case numbers below follow the order of these arguments after rng_, so adding or
            // moving a source means renumbering the cases and their std::get indices.
            auto picked = co_await select(rng_, shutdown, bills, generation, status, ready, captions, microphone,
                                          commands);
            if (!picked) co_return;  // the runtime is going away
            switch (picked->index()) {
                case 0:
                    // A change, or start-up itself gone: either way the program exits.
                    co_await shut_down();
                    co_return;
                case 1:
                    // The loop itself holds a sender of the bill, status, ready and caption
                    // channels, so these do not close while it runs and need no switching off,
                    // unlike the generation, microphone and command sources.
                    if (auto& bill = std::get<1>(*picked)) on_bill(*bill);
                    break;
                case 2:
                    if (std::get<2>(*picked)) {
                        preempt();
                    } else {
                        // A closed source would be ready again on each pass and keep the loop
                        // spinning, so it is switched off; the remaining sources go on being
                        // served.
                        generation.set_on(false);
                    }
                    break;
                case 3:
                    if (auto& report = std::get<3>(*picked)) on_status(std::move(*report));
                    break;
                case 4:
                    if (auto& event = std::get<4>(*picked)) on_ready(*event);
                    break;
                case 5:
                    if (auto& event = std::get<5>(*picked)) on_caption(std::move(*event));
                    break;
                case 6:
                    if (auto& block = std::get<6>(*picked)) {
                        on_microphone(std::move(*block));
                    } else {
                        microphone.set_on(false);
                    }
                    break;
                case 7:
                    if (auto& envelope = std::get<7>(*picked)) {
                        on_command(std::move(*envelope));
                    } else {
                        commands.set_on(false);
                    }
                    break;
                default: break;
            }
        }
    }

private:
    SequenceCounter counter(Direction direction) const {
        return direction == Direction::Speak ? commands_.sequences().speak : commands_.sequences().listen;
    }
    DirectionSlot& slot(Direction direction) { return direction == Direction::Speak ? speak_ : listen_; }
    std::uint64_t next_seed() { return rng_(); }

    void start() {
        log_line(LogStream::Out, "ORVANE_ENGINE", "loop=running");
        if (speak_monitor_) {
            SpeakMonitor::Handle handle = speak_monitor_->handle();
            monitor_sender_.emplace(std::move(handle.sender));
            spawn_task(executor_, run_monitor_resampler(std::move(handle.receiver), speak_monitor_), "speak monitor");
        }
        // Only the receiving ends leave the loop here. The senders stay and are copied into the
        // audio worker of each started session, so one resampler per direction serves successive
        // sessions.
        spawn_task(executor_,
                   run_output_resampler(std::move(speak_audio_.receiver), commands_.speak_queue(), counter(Direction::Speak)),
                   "speak audio");
        spawn_task(executor_,
                   run_output_resampler(std::move(listen_audio_.receiver), commands_.listen_queue(),
                                        counter(Direction::Listen)),
                   "listen audio");
        const auto now = clock_->now();
        meter_.restart(now);
        speak_accept_from_ = now;
    }

    // Sets the direction's stop signal and hands its task to the retirement; the slot is idle.
    void stop_direction(DirectionSlot& direction) {
        // The signal goes out before the retirement so the drive can use the grace period to end
        // by itself. The sender stays in the slot until the next start replaces it, and a repeated
        // call merely signals again, as there is no task left to retire.
        if (direction.stop) direction.stop->send(true);
        if (direction.task) {
            retire_direction_task(executor_, std::move(*direction.task), clock_);
            direction.task.reset();
        }
    }

    // Blocks captured before `accept_from` are still measured by the meter but are not offered to
    // a session.
    void restart_speak_input(Clock::time_point accept_from) {
        meter_.restart(clock_->now());
        speak_accept_from_ = accept_from;
    }

    void on_bill(const StreamBill& bill) {
        // The window may show a trouble another thread met (the Stop's or the close's write of
        // the record this bill belongs to): once this write ends it, the window is told too.
        if (archive_) learn_shown_trouble(*lock_archive(*archive_));
        // The guard taken above was a temporary and is already released, so the lock is not held
        // while archive_stream_bill is given the shared archive. The bill is handed over even when
        // there is no archive, with a null pointer.
        archive_stream_bill(archive_.get(), bill_routes_, bill);
        if (archive_) report_archive_state(*lock_archive(*archive_));
        // A running stream's figures change no list the user is looking at until it ends.
        if (!bill.interim) ui_->post([](EngineWindow& window) { window.refresh_history_view(); });
    }

    // The microphone's blocks keep coming while a session runs: at most once a second they let
    // the running record's held-back changes reach the disk, and retry a failed write.
    void flush_archive_if_due() {
        if (!archive_) return;
        const auto now = clock_->now();
        // After a flush at 10.0 s, a block at 10.4 s returns here and one at 11.0 s goes on.
        if (now - last_archive_flush_ < kArchiveFlushInterval) return;
        // Set before the save, so a failed write also waits out the interval instead of being
        // retried on the very next block.
        last_archive_flush_ = now;
        SharedArchive::Guard archive = lock_archive(*archive_);
        learn_shown_trouble(*archive);
        if (auto saved = archive->save_active_if_due(); !saved) {
            log_line(LogStream::Err, "ORVANE_ARCHIVE", "update failed: " + saved.error().display());
        }
        report_archive_state(*archive);
    }

    // Takes a trouble the window was told of by the UI thread as told.
    void learn_shown_trouble(const Archive& archive) {
        // Copies a trouble only when there is one. Clearing is left to report_archive_state: if it
        // happened here, that method would see no change and the window would not learn that
        // writing works again.
        if (archive.save_trouble()) archive_trouble_shown_ = archive.save_trouble()->cause;
    }

    // Tells the window when the records stop being written, or are written again.
    void report_archive_state(const Archive& archive) {
        std::optional<platform::WriteCause> now;
        if (archive.save_trouble()) now = archive.save_trouble()->cause;
        // Going from no trouble to one posts false, from a trouble to none posts true, and from
        // one cause to a different one also posts true. The same cause twice posts nothing.
        if (now == archive_trouble_shown_) return;
        const bool was_failing = archive_trouble_shown_.has_value();
        archive_trouble_shown_ = now;
        ui_->post([was_failing](EngineWindow& window) { window.show_archive_save_state(was_failing); });
    }

    // A command was sent: a direction whose counter moved stops at once, even while its
    // command still waits in the channel.
    void preempt() {
        // The generation tells that something was sent, not for which direction, so both counters
        // are compared. Several commands may collapse into one wake: with seen at 4 and the
        // counter at 6, the direction is stopped once and seen becomes 6.
        if (const auto now = current_sequence(counter(Direction::Speak)); now != speak_.seen) {
            stop_direction(speak_);
            // Replacing the sender drops the loop's end of the old session's microphone channel,
            // so blocks that arrive before the next start are refused instead of reaching the
            // replaced drive.
            microphone_forward_ = closed_forward();
            restart_speak_input(clock_->now());
            speak_.seen = now;
        }
        if (const auto now = current_sequence(counter(Direction::Listen)); now != listen_.seen) {
            stop_direction(listen_);
            (void)listen_capture_->renew();  // refused as closed until the next start
            listen_.seen = now;
        }
    }

    void on_status(StatusReport report) {
        // A failure of a session that has since been stopped or replaced must not take down the
        // current one.
        if (current_sequence(counter(report.direction)) != report.sequence) return;
        // Every command and report of either direction still in flight becomes stale.
        const std::uint64_t speak_now = commands_.advance_sequence(Direction::Speak);
        const std::uint64_t listen_now = commands_.advance_sequence(Direction::Listen);
        // One direction's failure ends both. `seen` is not updated here, so unless a start comes
        // first, the next preempt finds the counters moved and also closes the microphone forward
        // and renews the listen capture.
        stop_direction(speak_);
        stop_direction(listen_);
        commands_.speak_queue()->clear();
        commands_.listen_queue()->clear();
        if (archive_) {
            auto archive = lock_archive(*archive_);
            const Session* active = archive->active_session();
            // With no active record finish_active is still called; a venue record is left open.
            if (active == nullptr || active->mode != kVenueModeName) {
                if (auto finished = archive->finish_active(); !finished) {
                    log_line(LogStream::Err, "ORVANE_ARCHIVE", "finish failed: " + finished.error().display());
                }
            }
        }
        ui_->post([speak = counter(Direction::Speak), listen = counter(Direction::Listen), speak_now, listen_now,
                   text = std::move(report.text), refused = report.access_refused,
                   cause = report.cause](EngineWindow& window) {
            // Both numbers were advanced above, so a command for either direction sent before this
            // runs makes the failure outdated, and the window is left alone.
            if (current_sequence(speak) != speak_now || current_sequence(listen) != listen_now) return;
            if (refused) {
                window.show_access_refusal(text);
            } else {
                window.show_connection_failure(text, cause);
            }
        });
    }

    void on_ready(const ReadyEvent& event) {
        SequenceCounter direction_counter = counter(event.direction);
        if (current_sequence(direction_counter) != event.sequence) return;
        // The post runs later than this handler, so the counter is read again inside it: a stop
        // sent in between must not be followed by a page that says the session has started.
        ui_->post([direction_counter, sequence = event.sequence](EngineWindow& window) {
            if (current_sequence(direction_counter) != sequence) return;
            window.mark_session_started();
        });
    }

    void on_caption(CaptionEvent event) {
        SequenceCounter direction_counter = counter(event.direction);
        if (current_sequence(direction_counter) != event.sequence) return;
        if (archive_) {
            std::optional<std::string> active = lock_archive(*archive_)->active_id();
            // The chat log belongs to one archive record. When the active id differs from the
            // remembered one, including when a record appears or ends, the log starts empty so
            // that rows of one meeting are not synced into another. Without an archive the log is
            // not reset here.
            if (active != chat_session_id_) {
                chat_log_ = ChatLog{};
                chat_session_id_ = std::move(active);
            }
        }
        // Copies the pair under a guard that lasts for this statement only, so the lock is free
        // again before the row is added.
        const LanguagePair languages = *lock_engine_cell(*languages_, "languages");
        chat_log_.push_row(event.direction, languages, event.update);
        if (archive_) {
            // Built before the archive lock is taken, so the lock covers just the sync and the
            // trouble check.
            const std::vector<CaptionRow> all_rows = chat_log_.caption_rows(false);
            SharedArchive::Guard archive = lock_archive(*archive_);
            // The order matters: a trouble the window already shows is learned before the write
            // and compared after it. One that the write cures is then posted as ended, and one
            // that persists is not posted a second time.
            learn_shown_trouble(*archive);
            sync_active_meeting_captions(*archive, all_rows);
            report_archive_state(*archive);
        }
        LiveCaptions captions;
        captions.rows = chat_log_.caption_rows(true);
        captions.started_at = started_at_text(captions.rows);
        ui_->post([direction_counter, sequence = event.sequence, captions = std::move(captions)](EngineWindow& window) {
            if (current_sequence(direction_counter) != sequence) return;
            window.apply_live_captions(captions);
        });
    }

    void on_microphone(CaptureChunk chunk) {
        // Comes before the liveness test, so even stale blocks keep the archive's periodic write
        // going.
        flush_archive_if_due();
        // A block the capture's owner has moved past since it was sent (another microphone
        // chosen, or the capture stopped) is stale here too.
        if (!chunk.sink.is_live()) return;
        const auto now = clock_->now();
        // The meter gets the samples of blocks that will not be forwarded too, and must read them
        // before the chunk is moved away below.
        std::optional<std::string> text = waiting_for_microphone_text(meter_, chunk.samples, now);
        // A block without a capture time counts as captured now. If blocks are accepted from 20.00
        // s, one captured at 19.98 s and handled at 20.05 s is held back, while one without a
        // stamp handled at the same moment is offered.
        if (chunk.captured_at.value_or(now) >= speak_accept_from_) {
            chunk.source_kind = 0;
            auto offered = microphone_forward_.try_send(std::move(chunk));
            // A full queue means a running session is falling behind, so the loss is counted. A
            // closed one is the normal state without a Speak session and is passed over.
            if (!offered && offered.error().reason == TrySend::Full) {
                ++forward_dropped_;
                // True for powers of two, so the log gets a line at drops 1, 2, 4, 8 and so on:
                // 1000 drops give 10 lines. The count runs on across sessions.
                if (std::has_single_bit(forward_dropped_)) {
                    log_linef(LogStream::Err, "ORVANE_MIC", "forward_queue_dropped_chunks={}", forward_dropped_);
                }
            }
        }
        if (text) {
            SequenceCounter speak = counter(Direction::Speak);
            const std::uint64_t sequence = current_sequence(speak);
            // The level is copied into the post because meter_ belongs to the loop and changes
            // with later blocks.
            ui_->post([speak, sequence, text = std::move(*text), level = meter_.level](EngineWindow& window) {
                if (current_sequence(speak) != sequence) return;
                window.show_microphone_level(text, level);
            });
        }
    }

    void on_command(SessionCommandEnvelope envelope) {
        const Direction direction = envelope.command.direction();
        if (current_sequence(counter(direction)) != envelope.sequence) return;  // stale
        // A stop may find its direction already stopped by preempt. stop_direction then has no
        // task to retire, and clearing the playback queue is the part that still has effect.
        if (const auto* start = std::get_if<SessionCommand::Start>(&envelope.command.value)) {
            start_direction(*start, envelope);
        } else if (direction == Direction::Listen) {
            stop_direction(listen_);
            commands_.listen_queue()->clear();
        } else {
            restart_speak_input(clock_->now());
            stop_direction(speak_);
            commands_.speak_queue()->clear();
        }
    }

    // Stops the direction's old session, then gathers what the new one needs and spawns its task
    // last. The failures on the way return before any task or channel of the new session exists,
    // so the direction is left idle with a message for the window.
    void start_direction(const SessionCommand::Start& start, const SessionCommandEnvelope& envelope) {
        const std::uint64_t sequence = envelope.sequence;
        const Direction direction = start.direction;
        const ProviderKind provider = start.provider;
        const SequenceCounter direction_counter = counter(direction);
        DirectionSlot& current = slot(direction);

        // The direction's running task ends first. Microphone audio captured before the user's
        // command is never forwarded.
        current.seen = sequence;
        // Uses the time the command was sent, not the time it is handled. For a command sent at
        // 5.0 s and handled at 5.3 s, a block captured at 5.1 s that still waits in the microphone
        // channel is accepted.
        if (direction == Direction::Speak) speak_accept_from_ = envelope.sent_at;
        stop_direction(current);

        const auto report = [&](std::string text) {
            report_session_start_failure(*ui_, direction_counter, sequence, std::move(text));
        };
        if (!services_.service_configured()) {
            report(std::string(kServiceNotConfiguredText));
            return;
        }
        // The counter can move while the service callback above runs, because commands are sent
        // from outside this coroutine. Leaving here spares the work for a session nobody wants any
        // more; the same check is repeated after the relay lookup.
        if (current_sequence(direction_counter) != sequence) return;

        const bool personal_api = *lock_engine_cell(*personal_api_, "personal_api");
        const ProviderKeys keys = *lock_engine_cell(*provider_keys_, "provider_keys");
        // A stand-by failure that gives the variable a value outside the lock's scope; the block
        // below overwrites it in every case.
        Result<VoiceSelection, std::string> voice = fail(std::string());
        NodePreference node = NodePreference::Auto;
        {
            // The guard covers the voice lookup because that call receives the settings by
            // reference. The scope ends before the token and relay callbacks run, so settings are
            // not locked during them.
            auto settings = lock_engine_cell(*settings_, "settings");
            node = settings->translation_node;
            voice = services_.resolve_qwen_voice(provider, *settings, keys);
        }
        if (!voice) {
            report(redact_secrets(voice.error()));
            return;
        }
        SessionOptions options = session_options_of(std::move(*voice));
        // Only the managed route needs a relay. A missing token does not stop the start and is
        // passed on as an empty string, whereas a missing relay address ends it with a message.
        if (!personal_api) {
            std::optional<std::string> token = services_.usable_access_token();
            Result<std::string, std::string> relay = services_.relay_url_for_provider(provider_short_name(provider));
            if (!relay) {
                report(redact_secrets(relay.error()));
                return;
            }
            options.relay = RelayOptions{std::move(*relay), token.value_or(std::string()), std::nullopt,
                                         std::string(kMeetingMode), direction};
        }
        if (current_sequence(direction_counter) != sequence) return;

        log_linef(LogStream::Out, "ORVANE_CMD", "{} {} route=Live", direction_debug_name(direction),
                  provider_display_name(provider));

        RouteResult route =
            personal_api
                ? services_.personal_route_config(services_.open_provider_session(provider, keys, options), kMeetingMode)
                : services_.managed_route_config(provider, keys, options, node);
        // One flag with two holders: the admission step below receives it to raise, and the
        // direction task reads it after a failed drive to tell a refusal from a service failure.
        auto refusal = std::make_shared<std::atomic<bool>>(false);
        if (route) {
            route = services_.managed_route_config_for_engine(std::move(*route), personal_api, provider,
                                                              keys.has_key(provider), envelope.start_admission,
                                                              refusal);
        }
        // A route can fail in two ways: with an error, whose text is redacted and shown, or as a
        // success that holds a null session, which gets a fixed text.
        if (!route || *route == nullptr) {
            report(route ? std::string("translation session unavailable") : redact_secrets(route.error()));
            return;
        }
        // The wrapper passes the start through and sends a ReadyEvent once it succeeds, which is
        // how the loop learns of it.
        auto session = std::make_unique<ReadyReportingSession>(std::move(*route), ready_.sender, sequence,
                                                               direction, clock_);

        std::string stream_id = services_.new_stream_id();
        // The route is stored before the task exists, so even the stream's first bill finds its
        // record. Without an archive context there is no route, and shutdown does not wait for
        // this stream's bill. The id is copied here because it is moved into the inputs below.
        if (envelope.archive_context) bill_routes_[stream_id] = BillRoute{*envelope.archive_context, personal_api};

        auto stop = make_watch(false);
        if (services_.account_watch) {
            AccountWatchRequest watch{personal_api, direction, direction_counter, sequence, stop.sender.subscribe(),
                                      [ui = ui_, direction_counter, sequence](std::string text) {
                                          report_session_start_failure(*ui, direction_counter, sequence,
                                                                       std::move(text));
                                      }};
            spawn_task(executor_, services_.account_watch(std::move(watch)), "session account watch");
        }

        std::optional<ChannelSender<CaptureChunk>> forward;
        std::optional<ChannelReceiver<CaptureChunk>> capture;
        // Fills `capture` for both directions and `forward` for Speak alone. Listen renews the
        // shared capture slot, so its audio bypasses this loop; Speak gets a fresh channel that
        // on_microphone will feed.
        ChannelSender<PlaybackItem> playback = [&] {
            if (direction == Direction::Listen) {
                capture.emplace(listen_capture_->renew());
                return spawn_audio_worker(executor_, listen_audio_.sender, direction_counter, sequence);
            }
            auto channel = make_channel<CaptureChunk>(kMicrophoneForwardCapacity);
            capture.emplace(std::move(channel.receiver));
            forward.emplace(std::move(channel.sender));
            return spawn_audio_worker_task(executor_, speak_audio_.sender, direction_counter, sequence,
                                           speak_monitor_, monitor_sender_);
        }();
        ChannelSender<CaptionItem> captions =
            spawn_queue_consumer(executor_, captions_.sender, direction_counter, sequence);

        // Filled by position, so the order must match the fields of DirectionTaskInputs. The stop
        // receiver and the bill and status senders are copied, not moved, since the loop keeps its
        // own ends for later sessions.
        DirectionTaskInputs inputs{ProviderStream(provider, direction == Direction::Listen),
                                   std::move(*capture),
                                   std::move(session),
                                   start.languages,
                                   direction,
                                   provider,
                                   std::move(captions),
                                   std::move(playback),
                                   stop.receiver,
                                   std::move(stream_id),
                                   bills_.sender,
                                   status_.sender,
                                   sequence,
                                   std::move(refusal)};
        DriveOptions drive_options(clock_, next_seed());
        // Captures copies and shared pointers but not the loop itself, because a retired drive
        // runs detached and may still call this after its slot has been given to another session.
        drive_options.on_stall = [ui = ui_, board = stalls_, direction_counter, sequence, direction](bool stalled) {
            log_linef(LogStream::Err, "ORVANE_ENGINE", "service_stalled={} direction={}", stalled,
                      direction_debug_name(direction));
            const bool any = board->tell(direction, sequence, stalled);
            // A stall's end is shown even when its session is gone (its drive tells it at its
            // end), so the page never keeps a stall that belongs to no running session.
            ui->post([direction_counter, sequence, stalled, any](EngineWindow& window) {
                // Only the start of a stall is subject to the sequence check; `any` already takes
                // the other direction into account, so an end in Speak keeps the notice up while
                // Listen is stalled.
                if (stalled && current_sequence(direction_counter) != sequence) return;
                window.show_service_stall(any);
            });
        };
        current.task = spawn_direction_task(executor_, std::move(inputs), std::move(drive_options));
        current.stop.emplace(std::move(stop.sender));
        // Installed after the task has been spawned, and it drops the previous sender. A Listen
        // start leaves `forward` empty and so does not disturb a running Speak session's
        // microphone.
        if (forward) microphone_forward_ = std::move(*forward);
    }

    awaitable<void> shut_down() {
        // Fixed on entry, so the time spent waiting for the tasks below is taken out of the wait
        // for bills.
        const auto deadline = clock_->now() + kShutdownBillWait;
        // Both directions are signalled before either is awaited, so they wind down at the same
        // time.
        if (speak_.stop) speak_.stop->send(true);
        if (listen_.stop) listen_.stop->send(true);

        std::vector<DirectionTask> tasks;
        for (DirectionSlot* direction : {&speak_, &listen_}) {
            if (direction->task) tasks.push_back(std::move(*direction->task));
            direction->task.reset();
        }
        // One alarm serves both tasks: if the first takes 70% of the limit, the second has the
        // remaining 30%.
        ClockAlarm task_limit(clock_, executor_, clock_->now() + kShutdownTaskWait);
        bool timed_out = false;
        for (const DirectionTask& task : tasks) {
            auto outcome = task.outcome();
            auto picked = co_await select(outcome, task_limit);
            if (!picked) co_return;
            if (picked->index() == 1) {
                timed_out = true;
                break;
            }
        }
        if (timed_out) {
            // All are aborted before any is awaited, so they unwind together. The list may include
            // a task that has already ended; its outcome is then there at once.
            for (const DirectionTask& task : tasks) task.abort();
            for (const DirectionTask& task : tasks) (void)co_await task.outcome().wait();
        }

        while (auto bill = bills_.receiver.try_receive()) archive_stream_bill(archive_.get(), bill_routes_, *bill);
        ClockAlarm bill_limit(clock_, executor_, deadline);
        // Bills may still arrive after their tasks have ended. The wait stops when no route is
        // left, at the deadline, or when the channel or runtime is gone; with no routes to begin
        // with there is no wait.
        while (!bill_routes_.empty()) {
            auto picked = co_await select(bills_.receiver, bill_limit);
            if (!picked || picked->index() == 1) break;
            auto& bill = std::get<0>(*picked);
            if (!bill) break;
            archive_stream_bill(archive_.get(), bill_routes_, *bill);
        }
    }

    // Inputs.
    SessionCommands commands_;
    ChannelReceiver<SessionCommandEnvelope> command_receiver_;
    ChannelReceiver<CaptureChunk> microphone_;
    WatchReceiver<bool> shutdown_;
    WatchReceiver<std::uint64_t> generation_;
    std::shared_ptr<SpeakMonitor> speak_monitor_;
    std::shared_ptr<CaptureSender> listen_capture_;
    SharedMeetingPair languages_;
    SharedPersonalApi personal_api_;
    SharedProviderKeys provider_keys_;
    SharedSettings settings_;
    std::shared_ptr<SharedArchive> archive_;
    std::shared_ptr<EngineUi> ui_;
    // Shared rather than owned, since the stall callback of a retired drive holds it too.
    std::shared_ptr<StallBoard> stalls_ = std::make_shared<StallBoard>();
    EngineServices services_;
    std::shared_ptr<const EngineClock> clock_;
    std::mt19937_64 rng_;
    any_io_executor executor_;

    // The loop's own channels.
    ChannelEnds<OutputMessage> speak_audio_;
    ChannelEnds<OutputMessage> listen_audio_;
    std::optional<ChannelSender<MonitorMessage>> monitor_sender_;
    ChannelEnds<StatusReport> status_ = make_channel<StatusReport>(kStatusReportCapacity);
    // Unbounded, so a session that has just started can report with a plain try_send and does not
    // wait for the loop.
    ChannelEnds<ReadyEvent> ready_ = make_unbounded_channel<ReadyEvent>();
    ChannelEnds<CaptionEvent> captions_ = make_channel<CaptionEvent>(kCaptionEventCapacity);
    ChannelEnds<StreamBill> bills_ = make_unbounded_channel<StreamBill>();
    BillRoutes bill_routes_;
    ChatLog chat_log_;
    std::optional<std::string> chat_session_id_;
    std::optional<platform::WriteCause> archive_trouble_shown_;
    Clock::time_point last_archive_flush_{};
    // Holds a sender at all times: a closed one while no Speak session takes audio, so
    // on_microphone can offer blocks without testing for a session.
    ChannelSender<CaptureChunk> microphone_forward_;
    std::uint64_t forward_dropped_ = 0;
    MicrophoneMeter meter_;
    Clock::time_point speak_accept_from_{};
    DirectionSlot speak_;
    DirectionSlot listen_;
};

// Everything is taken by value, so the coroutine's frame keeps what it uses alive across the wait.
// A failed start is returned unchanged and sends no ReadyEvent; the failure reaches the loop
// through the direction task's status report.
awaitable<Result<SessionAudioFormat, EngineError>> report_ready(
    awaitable<Result<SessionAudioFormat, EngineError>> inner_start, ChannelSender<ReadyEvent> ready,
    std::uint64_t sequence, Direction direction, std::shared_ptr<const EngineClock> clock) {
    const auto begun = clock->now();
    Result<SessionAudioFormat, EngineError> started = co_await std::move(inner_start);
    if (!started) co_return started;
    const auto now = clock->now();
    const auto whole_ms = [](Clock::duration span) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    };
    // With the shared mark at 2.0 s, a start begun at 5.0 s and ready at 5.8 s logs elapsed_ms=800
    // and mark_ms=3800.
    log_linef(LogStream::Err, "ORVANE_START", "phase=ready direction={} elapsed_ms={} mark_ms={}",
              direction_debug_name(direction), whole_ms(now - begun), whole_ms(now - shared_start_mark(*clock)));
    (void)ready.try_send(ReadyEvent{sequence, direction});
    co_return started;
}

}  // namespace

// The counter is read when the post runs, not when it is made, so a message for a start the user
// has since replaced is discarded.
void report_session_start_failure(EngineUi& ui, SequenceCounter counter, std::uint64_t sequence, std::string text) {
    ui.post([counter = std::move(counter), sequence, text = std::move(text)](EngineWindow& window) {
        if (current_sequence(counter) != sequence) return;
        window.show_session_start_failure(text);
    });
}

awaitable<void> run_engine_loop(EngineLoopInputs inputs) {
    // The loop lives in this coroutine's frame and so for exactly as long as run() does; the
    // executor it spawns on is the one this coroutine runs on.
    EngineLoop loop(std::move(inputs), co_await boost::asio::this_coro::executor);
    co_await loop.run();
}

ReadyReportingSession::ReadyReportingSession(std::unique_ptr<ProviderSession> inner, ChannelSender<ReadyEvent> ready,
                                             std::uint64_t sequence, Direction direction,
                                             std::shared_ptr<const EngineClock> clock)
    : inner_(std::move(inner)),
      ready_(std::move(ready)),
      sequence_(sequence),
      direction_(direction),
      clock_(std::move(clock)) {}

awaitable<Result<SessionAudioFormat, EngineError>> ReadyReportingSession::start(StartRequest request,
                                                                               ProviderEventSender events) {
    // The wrapper's coroutine holds copies only: this object may go while a start runs.
    return report_ready(inner_->start(std::move(request), std::move(events)), ready_, sequence_, direction_, clock_);
}

// The first call in the process fixes the mark and later calls return it, whatever clock they
// pass. The mutex makes that first call single even if several threads arrive together.
std::chrono::steady_clock::time_point shared_start_mark(const EngineClock& clock) {
    static std::mutex mutex;
    static std::optional<std::chrono::steady_clock::time_point> mark;
    std::lock_guard lock(mutex);
    if (!mark) mark = clock.now();
    return *mark;
}

// Lists empty members by name, including those the loop can do without: resolve_qwen_voice and
// new_stream_id have defaults and account_watch is optional. A non-empty result therefore does not
// by itself mean that EngineLoop would panic. The views refer to string literals and stay valid.
std::vector<std::string_view> empty_engine_services(const EngineServices& services) {
    std::vector<std::string_view> empty;
    const auto note = [&](const auto& member, std::string_view name) {
        if (!member) empty.push_back(name);
    };
    note(services.service_configured, "service_configured");
    note(services.usable_access_token, "usable_access_token");
    note(services.relay_url_for_provider, "relay_url_for_provider");
    note(services.resolve_qwen_voice, "resolve_qwen_voice");
    note(services.open_provider_session, "open_provider_session");
    note(services.personal_route_config, "personal_route_config");
    note(services.managed_route_config, "managed_route_config");
    note(services.managed_route_config_for_engine, "managed_route_config_for_engine");
    note(services.account_watch, "account_watch");
    note(services.new_stream_id, "new_stream_id");
    return empty;
}

std::string random_uuid_text() {
    // Created on the first call and reused by later ones.
    static const std::shared_ptr<ArchiveEnvironment> environment = system_archive_environment();
    const std::string hex = environment->uuid_v4_hex();
    // 8-4-4-4-12 groups of the archive's random hexadecimal form.
    std::string text;
    // 32 hexadecimal digits and 4 hyphens.
    text.reserve(36);
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // A hyphen goes in before the digits at these indices, which count digits and not the
        // hyphens already written: 0123456789abcdef0123456789abcdef becomes
        // 01234567-89ab-cdef-0123-456789abcdef.
        if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
        text.push_back(hex[i]);
    }
    return text;
}

std::string_view direction_debug_name(Direction direction) {
    return direction == Direction::Speak ? "Speak" : "Listen";
}

}  // namespace orvane
