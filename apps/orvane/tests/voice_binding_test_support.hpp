// The voice pages on the headless window: the reference page with a scripted file chooser, the
// creation wizard and the voice manager, installed as start-up installs them, and the fake
// enrollment service reached through the built-in hosts (ORVANE_TEST_RESOLVE and
// ORVANE_EXTRA_CA_FILE, as the development build reads them).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "binding_test_support.hpp"
#include "bindings/voices/voice_creation.hpp"
#include "bindings/voices/voice_manager.hpp"
#include "bindings/voices/voice_reference.hpp"
#include "orvane/fakes/fake_voice_enrollment.hpp"
#include "window_access.hpp"
#include "voice_test_support.hpp"

namespace orvane::test {

// Answers every request at once with the scripted path, or none (the dialog was cancelled).
class ScriptedChooser : public ui::FileChooser {
public:
    void choose_file_to_open(const ui::FileFilter& filter, Answer answer) override {
        ++opened;
        last_filter = filter;
        answer(next);
    }
    std::optional<std::filesystem::path> next;
    ui::FileFilter last_filter;
    int opened = 0;
};

class VoiceHarness : public WindowHarness {
public:
    explicit VoiceHarness(Settings initial = {}, ProviderKeys initial_keys = default_keys()) : WindowHarness(std::move(initial)) {
        keys = std::make_shared<Guarded<ProviderKeys>>(std::move(initial_keys));
        env_.set("ORVANE_EXTRA_CA_FILE", fake.ca_file().string());
        env_.set("ORVANE_TEST_RESOLVE", fake.resolve_text());
        // The device page's speaker list holds the stored speaker, chosen, as the device
        // refresh resolves it.
        AudioDeviceChoices choices;
        choices.translation_outputs = workers::output_device_choices({}, std::nullopt);
        choices.translation_output_index =
            workers::find_output_device_index(choices.translation_outputs, settings->lock().value()->listen_output);
        devices = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(choices));
        reference = install_reference_audio(
            window, *loop,
            ReferenceAudioDeps{devices, [this] { return microphone; }, chooser, {}});
        creation = install_voice_creation(
            window, *loop,
            VoiceCreationDeps{settings, keys, [this](const Settings& record) { return save(record); }, reference.binding,
                              {}, {}});
        manager = install_voice_manager(window, *loop,
                                        VoiceManagerDeps{settings, keys, [this](const Settings& record) { return save(record); }});
    }

    // Properties the application only sets, read as the UI reads them.
    bool flag(ui::Prop prop) const { return ui::WindowAccess::flag(*window, prop); }
    int number(ui::Prop prop) const { return ui::WindowAccess::number(*window, prop); }
    std::string text(ui::Prop prop) const { return ui::WindowAccess::text(*window, prop); }

    static ProviderKeys default_keys() {
        ProviderKeys keys;
        keys.qwen = "sk-qwen-1";
        return keys;
    }

    // Moves the UI clock in 100 ms steps (timers fire) until `done` holds; false after `limit`
    // of real time.
    bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            loop->advance(std::chrono::milliseconds(100));
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Prepares the reference page and imports `file` through the chooser; true once the page
    // holds the audio or shows a status.
    bool import(const std::filesystem::path& file) {
        set("reference_page_open", "true");
        invoke("prepare_reference_audio");
        chooser->next = file;
        invoke("import_reference_audio");
        return wait_for([&] { return !flag(ui::Prop::reference_busy); });
    }

    // A valid 3.5 s Qwen reference on the page.
    void prepare_reference() {
        const auto file = folder.path() / "reference.wav";
        write_wav(file, WavSpec{24000, 1, 84000});
        ASSERT_TRUE(import(file));
        ASSERT_TRUE(flag(ui::Prop::reference_audio_present));
    }

    // The creation form open in Qwen mode with a name and an id.
    void open_form(const std::string& name = "My voice", const std::string& id = "myvoice") {
        set("voice_creation_open", "true");
        invoke("refresh_voice_creation_form");
        window->set_voice_creation_name(name);
        window->set_voice_creation_id(id);
    }

    bool creation_done() {
        return wait_for([&] { return !flag(ui::Prop::voice_creation_running); });
    }

    fakes::FakeVoiceEnrollment fake;
    SharedProviderKeys keys;
    std::optional<std::string> microphone;
    std::shared_ptr<UiCell<AudioDeviceChoices>> devices;
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    TempDir folder;
    ReferenceAudioInstall reference;
    VoiceCreationInstall creation;
    VoiceManagerInstall manager;

private:
    ScopedEnv env_;
};

}  // namespace orvane::test
