// The reference-audio page: the page state shared by its five callbacks, its 100 ms timer and the
// creation wizard, the jobs they start and the properties through which the page shows itself.
//
// Thread contract: UI thread only; a callback called on another thread or after the window is
// gone does nothing. Jobs run on "orvane-reference-io" threads, one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bindings/shared_settings.hpp"
#include "orvane/ui/file_chooser.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"
#include "voices/reference_jobs.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kReferencePollInterval{100};
inline constexpr char kReferenceReadingZh[] =
    "大家好，今天我们一起讨论项目的进展。请用清晰自然的语气表达想法，遇到不同意见时认真倾听。"
    "我希望通过实时翻译，让交流更加顺畅，也让每一个声音都能被理解。";
inline constexpr char kReferenceReadingEn[] =
    "Hello everyone. Today we are discussing the progress of our project. Please speak clearly and naturally, "
    "share your ideas, and listen carefully to different opinions. I hope real-time translation makes our "
    "conversations smoother and helps every voice be understood.";

// The page state (UI thread).
struct ReferenceAudioState {
    // A job in flight, or the file dialog (no receiver yet), with the generation it started in.
    struct Pending {
        std::optional<ChannelReceiver<ReferenceJobMessage>> receiver;
        std::uint64_t generation = 0;
    };
    std::optional<Pending> pending;
    std::shared_ptr<VoiceRecording> recording;
    std::string reading_text;
    // Raised by every reset, release, deactivation and installed audio: results started before
    // it are void.
    std::uint64_t generation = 0;
    SharedReferenceAudio audio;
    std::shared_ptr<ReferencePreview> preview;
    bool active = false;
    bool for_doubao = false;
    bool english = false;
};

using SharedReferenceAudioState = std::shared_ptr<UiCell<ReferenceAudioState>>;

struct ReferenceAudioDeps {
    // The device choices: the preview plays on the speaker chosen in their output list.
    std::shared_ptr<UiCell<AudioDeviceChoices>> devices;
    // The microphone chosen on the device page ("uid:<id>"), none when nothing usable is chosen.
    std::function<std::optional<std::string>()> selected_microphone;
    std::shared_ptr<ui::FileChooser> chooser;
    // Starts a job's thread; start_reference_job by default (tests make it fail).
    std::function<Result<ChannelReceiver<ReferenceJobMessage>, std::string>(std::function<ReferenceJobMessage()>)>
        start_job;
};

// The speaker the preview plays on, as `listen_output` stores it: the selected entry of the
// choices' output list in stored form (selected_device_value), "default" when that entry names
// no device (the system default) or the index is out of range.
std::string reference_preview_output(const AudioDeviceChoices& devices);

class ReferenceAudioBinding : public std::enable_shared_from_this<ReferenceAudioBinding> {
public:
    ReferenceAudioBinding(ui::WeakWindow window, ReferenceAudioDeps deps);

    void prepare();
    void release();
    void import_file();
    void toggle_recording();
    void toggle_preview();
    void poll();

    // The prepared audio for a creation of the given kind: only while the page is active for that
    // kind and nothing is pending, recording or previewing.
    SharedReferenceAudio audio_for_creation(bool for_doubao);

    // What the creation form takes over: the loaded audio with its generation, reading text and
    // language, while the page is active for Qwen.
    struct Handover {
        std::uint64_t generation = 0;
        const ReferenceAudio* audio = nullptr;
        std::string reading_text;
        bool english = false;
    };
    std::optional<Handover> qwen_handover();

    const SharedReferenceAudioState& state() const { return state_; }

private:
    void start_job(ReferenceAudioState& state, ui::MainWindow& window, std::function<ReferenceJobMessage()> job);
    void chooser_answered(std::uint64_t generation, std::optional<std::filesystem::path> chosen);
    void act_on(ReferenceAudioState& state, ui::MainWindow& window, ReferenceJobMessage message);
    void install_audio(ReferenceAudioState& state, ui::MainWindow& window, std::string name, SharedReferenceAudio audio);

    ui::WeakWindow window_;
    ReferenceAudioDeps deps_;
    SharedReferenceAudioState state_;
};

struct ReferenceAudioInstall {
    std::shared_ptr<ReferenceAudioBinding> binding;
    std::unique_ptr<ui::UiTimer> timer;
};

// Registers prepare_reference_audio, stop_reference_audio, import_reference_audio,
// start_reference_recording and preview_reference_audio, and starts the 100 ms poll. Start-up
// keeps the result for the life of the program.
ReferenceAudioInstall install_reference_audio(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                              ReferenceAudioDeps deps);

}  // namespace orvane
