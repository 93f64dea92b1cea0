#include "bindings/voices/voice_reference.hpp"

#include <utility>

namespace orvane {
namespace {

const ui::FileFilter kWavFilter{"PCM16 mono WAV", "wav"};

bool previewing(const ReferenceAudioState& state) {
    return state.preview && reference_io_status(*state.preview).running;
}

void refresh_flags(ui::MainWindow& window, const ReferenceAudioState& state) {
    window.set_reference_busy(state.pending.has_value());
    window.set_reference_recording(state.recording != nullptr);
    window.set_reference_preview_active(previewing(state));
    window.set_reference_audio_present(state.audio != nullptr);
    window.set_reference_recording_absent(state.audio == nullptr);
}

// Voids everything the page held: results started before are dropped when they arrive.
void drop_page_audio(ReferenceAudioState& state) {
    ++state.generation;
    state.active = false;
    state.audio.reset();
    state.recording.reset();  // closes its capture stream
    state.preview.reset();    // stops the playback and waits for its thread
}

}  // namespace

std::string reference_preview_output(const AudioDeviceChoices& devices) {
    const auto ids = workers::output_device_ids(devices.translation_outputs);
    return workers::selected_device_value(ids, devices.translation_output_index)
        .value_or(std::string(workers::kDefaultOutputValue));
}

ReferenceAudioBinding::ReferenceAudioBinding(ui::WeakWindow window, ReferenceAudioDeps deps)
    : window_(std::move(window)),
      deps_(std::move(deps)),
      state_(std::make_shared<UiCell<ReferenceAudioState>>()) {
    if (!deps_.start_job) deps_.start_job = start_reference_job;
}

void ReferenceAudioBinding::prepare() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    drop_page_audio(*state);
    state->active = true;
    state->for_doubao = window->get_voice_provider_doubao();
    state->english = window->get_english_ui();
    state->reading_text = state->english ? kReferenceReadingEn : kReferenceReadingZh;
    window->set_reference_reading_text(state->reading_text);
    window->set_reference_audio_state(kReferenceOk);
    window->set_reference_source_text("");
    window->set_reference_error_text("");
    window->set_reference_level(0.0f);
    window->set_reference_duration_text("00:00");
    refresh_flags(*window, *state);
}

void ReferenceAudioBinding::release() {
    auto state = state_->borrow();
    drop_page_audio(*state);
    if (const auto window = window_.upgrade()) refresh_flags(*window, *state);
}

void ReferenceAudioBinding::start_job(ReferenceAudioState& state, ui::MainWindow& window,
                                      std::function<ReferenceJobMessage()> job) {
    auto receiver = deps_.start_job(std::move(job));
    if (!receiver) {
        window.set_reference_audio_state(kReferenceJobFailed);
        return;
    }
    state.pending = ReferenceAudioState::Pending{std::move(*receiver), state.generation};
    window.set_reference_audio_state(kReferenceOk);
    refresh_flags(window, state);
}

void ReferenceAudioBinding::import_file() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::uint64_t generation = 0;
    {
        auto state = state_->borrow();
        if (!state->active || window->get_translating() || state->pending || state->recording || previewing(*state)) {
            return;
        }
        // The dialog counts as a pending job until it answers.
        state->pending = ReferenceAudioState::Pending{std::nullopt, state->generation};
        generation = state->generation;
        window->set_reference_audio_state(kReferenceOk);
        refresh_flags(*window, *state);
    }
    if (!deps_.chooser) {
        chooser_answered(generation, std::nullopt);
        return;
    }
    deps_.chooser->choose_file_to_open(kWavFilter, [weak = weak_from_this(), generation](auto chosen) {
        if (const auto self = weak.lock()) self->chooser_answered(generation, std::move(chosen));
    });
}

void ReferenceAudioBinding::chooser_answered(std::uint64_t generation, std::optional<std::filesystem::path> chosen) {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (!state->pending || state->pending->receiver) return;
    state->pending.reset();
    if (chosen && generation == state->generation && state->active) {
        start_job(*state, *window, [path = std::move(*chosen), for_doubao = state->for_doubao] {
            return import_reference_file(path, for_doubao);
        });
        return;
    }
    refresh_flags(*window, *state);
}

void ReferenceAudioBinding::toggle_recording() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (!state->active || window->get_translating() || state->pending || previewing(*state)) return;
    if (state->recording) {
        start_job(*state, *window, [recording = std::exchange(state->recording, nullptr), for_doubao = state->for_doubao] {
            return finish_reference_recording_job(recording, for_doubao);
        });
        refresh_flags(*window, *state);
        return;
    }
    const auto microphone = deps_.selected_microphone ? deps_.selected_microphone() : std::nullopt;
    if (!microphone) {
        window->set_reference_audio_state(kReferenceMicrophoneUnavailable);
        return;
    }
    start_job(*state, *window, [preference = *microphone] { return start_reference_recording_job(preference); });
}

void ReferenceAudioBinding::toggle_preview() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (!state->active || window->get_translating() || state->pending || state->recording) return;
    if (previewing(*state)) {
        state->preview.reset();
        refresh_flags(*window, *state);
        return;
    }
    if (!state->audio) return;
    std::string listen_output(workers::kDefaultOutputValue);
    if (deps_.devices) listen_output = reference_preview_output(*deps_.devices->borrow());
    start_job(*state, *window, [audio = state->audio, output = std::move(listen_output)] {
        return start_reference_preview_job(audio, output);
    });
}

void ReferenceAudioBinding::install_audio(ReferenceAudioState& state, ui::MainWindow& window, std::string name,
                                          SharedReferenceAudio audio) {
    ++state.generation;
    window.set_reference_source_text(name);
    window.set_reference_error_text(reference_details_text(*audio));
    window.set_reference_audio_state(kReferenceOk);
    state.audio = std::move(audio);
}

void ReferenceAudioBinding::act_on(ReferenceAudioState& state, ui::MainWindow& window, ReferenceJobMessage message) {
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ReferenceJobMessage::Failed>) {
                window.set_reference_audio_state(value.status);
            } else if constexpr (std::is_same_v<T, ReferenceJobMessage::Imported>) {
                install_audio(state, window, std::move(value.display_name), std::move(value.audio));
            } else if constexpr (std::is_same_v<T, ReferenceJobMessage::Recorded>) {
                install_audio(state, window, "", std::move(value.audio));
            } else if constexpr (std::is_same_v<T, ReferenceJobMessage::RecordingStarted>) {
                state.recording.reset();
                state.recording = std::move(value.recording);
            } else if constexpr (std::is_same_v<T, ReferenceJobMessage::PreviewStarted>) {
                state.preview.reset();
                state.preview = std::move(value.preview);
            }
        },
        message.value);
}

void ReferenceAudioBinding::poll() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (state->active && (!window->get_reference_page_open() || window->get_translating())) {
        drop_page_audio(*state);
        refresh_flags(*window, *state);
    }
    if (state->pending && state->pending->receiver) {
        auto received = state->pending->receiver->try_receive();
        if (received || received.error().kind == RecvError::Kind::Closed) {
            const std::uint64_t started = state->pending->generation;
            state->pending.reset();
            ReferenceJobMessage message =
                received ? std::move(*received) : ReferenceJobMessage{ReferenceJobMessage::Failed{kReferenceJobFailed}};
            // A result of an earlier page is dropped here, which closes a delivered recording
            // and stops a delivered preview.
            if (started == state->generation && state->active) act_on(*state, *window, std::move(message));
            refresh_flags(*window, *state);
        }
    }
    if (state->recording) {
        const RecordingProgress progress = state->recording->progress();
        window->set_reference_level(progress.level);
        window->set_reference_duration_text(reference_elapsed_text(progress.elapsed_ms));
        if (progress.status != kReferenceAudioHealthy) {
            state->recording.reset();
            window->set_reference_audio_state(reference_status_of(static_cast<ReferenceAudioError>(progress.status)));
            refresh_flags(*window, *state);
        } else if (progress.limit_reached && !state->pending) {
            start_job(*state, *window, [recording = std::exchange(state->recording, nullptr), for_doubao = state->for_doubao] {
                return finish_reference_recording_job(recording, for_doubao);
            });
            refresh_flags(*window, *state);
        }
    }
    if (state->preview) {
        const ReferencePreviewStatus status = reference_io_status(*state->preview);
        if (!status.running) {
            state->preview.reset();
            if (status.end) window->set_reference_audio_state(kReferencePreviewInterrupted);
            refresh_flags(*window, *state);
        }
    }
}

SharedReferenceAudio ReferenceAudioBinding::audio_for_creation(bool for_doubao) {
    auto state = state_->borrow();
    if (!state->active || state->for_doubao != for_doubao || state->pending || state->recording || previewing(*state)) {
        return nullptr;
    }
    return state->audio;
}

std::optional<ReferenceAudioBinding::Handover> ReferenceAudioBinding::qwen_handover() {
    auto state = state_->borrow();
    if (!state->active || state->for_doubao || !state->audio) return std::nullopt;
    return Handover{state->generation, state->audio.get(), state->reading_text, state->english};
}

ReferenceAudioInstall install_reference_audio(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                              ReferenceAudioDeps deps) {
    auto binding = std::make_shared<ReferenceAudioBinding>(ui::WeakWindow(window), std::move(deps));
    window->on_prepare_reference_audio([binding] { binding->prepare(); });
    window->on_stop_reference_audio([binding] { binding->release(); });
    window->on_import_reference_audio([binding] { binding->import_file(); });
    window->on_start_reference_recording([binding] { binding->toggle_recording(); });
    window->on_preview_reference_audio([binding] { binding->toggle_preview(); });
    auto timer = loop.start_repeating(kReferencePollInterval, [binding] { binding->poll(); });
    return ReferenceAudioInstall{std::move(binding), std::move(timer)};
}

}  // namespace orvane
