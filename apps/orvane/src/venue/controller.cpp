#include "venue/controller.hpp"

#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"
#include "venue/session_worker.hpp"

namespace orvane::venue {

namespace {

std::string joined(const std::vector<CaptionRow>& lines, bool translation) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += translation ? lines[i].translation : lines[i].original;
    }
    return text;
}

PlaybackList& extra_list(Guarded<PlaybackList>::Guard& guard) { return *guard; }

}  // namespace

// --- Shared state ---------------------------------------------------------------------------

VenueShared VenueShared::create(std::shared_ptr<const EngineClock> clock) {
    VenueShared shared;
    shared.generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    shared.playback = PlaybackQueue::create(kVenuePlaybackCapacity);
    shared.extra_playback = std::make_shared<Guarded<PlaybackList>>();
    shared.state = std::make_shared<Guarded<VenueState>>();
    shared.clock = std::move(clock);
    return shared;
}

void VenueShared::clear_playback() const {
    playback->clear();
    auto extra = extra_playback->lock();
    if (!extra) panic("venue extra playback");
    for (const auto& queue : extra_list(*extra)) queue->clear();
}

void VenueShared::publish_outputs(std::uint64_t session_generation,
                                  std::span<const std::shared_ptr<PlaybackQueue>> queues) const {
    if (queues.empty()) panic("venue outputs require a playback queue");
    if_current(session_generation, [&](VenueState& state) {
        {
            auto extra = extra_playback->lock();
            if (!extra) panic("venue extra playback");
            extra_list(*extra).assign(queues.begin() + 1, queues.end());
        }
        state.caption_rows.assign(queues.size(), VenueCaptionRow{});
    });
}

void VenueShared::mark_outputs_started(std::uint64_t session_generation, std::span<const std::string> labels,
                                       VenueInputGate& gate, std::string_view capture_label) const {
    if_current(session_generation, [&](VenueState& state) {
        state.capture_label = std::string(capture_label);
        state.output_labels.assign(labels.begin(), labels.end());
        std::string label;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) label += " · ";
            label += labels[i];
        }
        state.outputs_label = std::move(label);
        if (gate.is_open_at(clock->now())) state.phase = VenuePhase::Running;
    });
}

void VenueShared::record_input_level(std::uint64_t session_generation, float level, std::size_t samples,
                                     std::uint16_t channels) const {
    if_current(session_generation, [&](VenueState& state) {
        state.input_level = level;
        state.captured_frames += samples / (channels == 0 ? 1u : channels);
    });
}

void VenueShared::record_played_frames(std::uint64_t session_generation, std::span<const StreamHandle> outputs) const {
    if_current(session_generation, [&](VenueState& state) {
        std::uint64_t played = 0;
        for (const auto& stream : outputs) played += stream.status()->played_frames.load(std::memory_order_relaxed);
        state.played_frames = played;
    });
}

void VenueShared::update_output_captions(std::uint64_t session_generation, std::size_t index,
                                         VenueCaptionRow row) const {
    if_current(session_generation, [&](VenueState& state) {
        if (index >= state.caption_rows.size()) panic("venue caption row out of range");
        state.caption_rows[index] = std::move(row);
        auto display_lines = std::make_shared<std::vector<CaptionRow>>();
        auto display_texts = std::make_shared<std::vector<std::string>>();
        auto archive_lines = std::make_shared<std::vector<CaptionRow>>();
        state.archive_output_lines.clear();
        for (const auto& output : state.caption_rows) {
            state.archive_output_lines.push_back(output.archive_lines.size());
            display_lines->insert(display_lines->end(), output.display_lines.begin(), output.display_lines.end());
            display_texts->insert(display_texts->end(), output.display_texts.begin(), output.display_texts.end());
            archive_lines->insert(archive_lines->end(), output.archive_lines.begin(), output.archive_lines.end());
        }
        state.source_texts = joined(*display_lines, false);
        state.translation_texts = joined(*display_lines, true);
        state.display_lines = std::move(display_lines);
        state.display_texts = std::move(display_texts);
        state.archive_lines = std::move(archive_lines);
        ++state.revision;
    });
}

void VenueShared::mark_draining(std::uint64_t session_generation) const {
    if_current(session_generation, [&](VenueState& state) {
        state.input_level = 0.0f;
        state.phase = VenuePhase::Draining;
    });
}

void VenueShared::mark_output_stall(std::uint64_t session_generation, bool stalled) const {
    if_current(session_generation, [&](VenueState& state) {
        if (stalled) {
            ++state.stalled_outputs;
        } else if (state.stalled_outputs > 0) {
            --state.stalled_outputs;
        }
    });
}

void VenueShared::finish_session(std::uint64_t session_generation, std::optional<VenueFailure> failure) const {
    if_current(session_generation, [&](VenueState& state) {
        state.input_level = 0.0f;
        state.stalled_outputs = 0;
        if (state.started_at) {
            state.elapsed = clock->now() - *state.started_at;
            state.started_at.reset();
        }
        if (failure) {
            state.phase = VenuePhase::Failed;
            state.notice = std::move(failure->text);
            state.failure_cause = failure->cause;
            state.refusal = std::move(failure->refusal);
        } else {
            state.phase = VenuePhase::Stopped;
        }
    });
}

// --- Controller -----------------------------------------------------------------------------

VenueController::VenueController(VenueShared shared, ChannelSender<VenueMessage> commands)
    : shared_(std::move(shared)), commands_(std::move(commands)) {}

Result<std::unique_ptr<VenueController>, std::string> VenueController::create(VenueEnvironment environment) {
    VenueShared shared = VenueShared::create(environment.clock);
    auto channel = make_unbounded_channel<VenueMessage>();
    auto controller = std::make_unique<VenueController>(shared, std::move(channel.sender));
    auto receiver = std::make_shared<ChannelReceiver<VenueMessage>>(std::move(channel.receiver));
    try {
        controller->worker_ = spawn_named_thread(
            "orvane-venue-session", [receiver, shared, environment = std::move(environment),
                                     done = controller->worker_done_]() mutable {
                struct MarkDone {
                    std::shared_ptr<std::atomic<bool>> done;
                    ~MarkDone() { done->store(true); }
                } mark{done};
                // The panic that ends the worker is logged before the worker counts as ended, so
                // whoever sees it ended can already read why.
                run_catching_panic([&] {
                    venue_runtime_thread_main(std::move(*receiver), std::move(shared), std::move(environment));
                });
            });
    } catch (const std::system_error& error) {
        return fail(std::string(error.what()));
    }
    return controller;
}

VenueController::~VenueController() {
    stop_session(VenuePhase::Stopped);
    end_worker();
}

void VenueController::end_worker() {
    (void)send(VenueShutdown{});
    if (worker_.joinable()) worker_.join();
}

bool VenueController::send(VenueMessage message) {
    if (!commands_) return false;
    return commands_->try_send(std::move(message)).has_value();
}

Result<std::uint64_t, std::string> VenueController::send_command(VenueStartRequest request) {
    const std::uint64_t generation = stop_session(VenuePhase::Connecting);
    {
        auto recovered = shared_.state->lock_recover();
        if (shared_.current_generation() == generation) {
            VenueState fresh;
            fresh.generation = generation;
            fresh.phase = VenuePhase::Connecting;
            *recovered.guard = std::move(fresh);
        }
    }
    if (!send(VenueStart{std::move(request), generation})) {
        shared_.if_current(generation, [](VenueState& state) {
            state.phase = VenuePhase::Failed;
            state.notice = std::string(kVenueWorkerUnavailable);
            state.failure_cause = ui::SessionFailureCause::Unreachable;
        });
        return fail(std::string(kVenueWorkerUnavailable));
    }
    return generation;
}

std::string_view venue_phase_name(VenuePhase phase) noexcept {
    switch (phase) {
        case VenuePhase::Idle: return "Idle";
        case VenuePhase::Connecting: return "Connecting";
        case VenuePhase::Running: return "Running";
        case VenuePhase::Draining: return "Draining";
        case VenuePhase::Stopped: return "Stopped";
        case VenuePhase::Failed: return "Failed";
    }
    return "Idle";
}

VenueState VenueController::snapshot() const {
    auto recovered = shared_.state->lock_recover();
    return *recovered.guard;
}

VenueState VenueController::view_snapshot() const {
    auto recovered = shared_.state->lock_recover();
    VenueState& state = *recovered.guard;
    // The rows are set aside while the rest is copied; nobody sees the state meanwhile.
    std::vector<VenueCaptionRow> rows = std::move(state.caption_rows);
    struct Restore {
        VenueState& state;
        std::vector<VenueCaptionRow>& rows;
        ~Restore() { state.caption_rows = std::move(rows); }
    } restore{state, rows};
    return state;
}

std::uint64_t VenueController::stop_session(VenuePhase phase) {
    auto recovered = shared_.state->lock_recover();
    VenueState& state = *recovered.guard;
    const std::uint64_t generation = shared_.generation->fetch_add(1, std::memory_order_seq_cst) + 1;
    shared_.clear_playback();
    state.generation = generation;
    state.phase = phase;
    state.input_level = 0.0f;
    state.notice.clear();
    state.failure_cause = ui::SessionFailureCause::Unreachable;
    state.refusal = {};
    if (state.started_at) {
        state.elapsed = shared_.clock->now() - *state.started_at;
        state.started_at.reset();
    }
    return generation;
}

bool VenueController::send_stop() { return send(VenueStop{}); }

bool VenueController::worker_ended() const { return worker_done_->load(); }

}  // namespace orvane::venue
