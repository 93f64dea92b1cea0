// The voice pages in a scenario: the reference page (with the headless window's chooser, which
// answers every dialog with no file), the creation wizard and the voice manager, wired as
// start-up does.
#include "bindings/voices/voice_creation.hpp"
#include "bindings/voices/voice_manager.hpp"
#include "bindings/voices/voice_reference.hpp"
#include "orvane/ui/file_chooser.hpp"
#include "scenario.hpp"

namespace orvane::dev {

void install_voice_pages(ScenarioContext& context) {
    const SaveSettings save = default_settings_saver();
    // The speaker list holds the stored speaker, chosen, as the device refresh resolves it.
    AudioDeviceChoices speakers;
    speakers.translation_outputs = workers::output_device_choices({}, std::nullopt);
    speakers.translation_output_index =
        workers::find_output_device_index(speakers.translation_outputs, lock_settings(*context.settings)->listen_output);
    auto reference = install_reference_audio(
        context.window, *context.loop,
        ReferenceAudioDeps{std::make_shared<UiCell<AudioDeviceChoices>>(std::move(speakers)),
                           [] { return std::optional<std::string>(); },
                           ui::make_window_file_chooser(context.window), {}});
    auto creation = install_voice_creation(
        context.window, *context.loop,
        VoiceCreationDeps{context.settings, context.provider_keys, save, reference.binding, {}, {}});
    auto manager = install_voice_manager(context.window, *context.loop,
                                         VoiceManagerDeps{context.settings, context.provider_keys, save});
    context.keep_alive.push_back(std::move(reference.binding));
    context.keep_alive.push_back(std::shared_ptr<ui::UiTimer>(std::move(reference.timer)));
    context.keep_alive.push_back(std::move(creation.binding));
    context.keep_alive.push_back(std::shared_ptr<ui::UiTimer>(std::move(creation.timer)));
    context.keep_alive.push_back(std::move(manager.binding));
    context.keep_alive.push_back(std::shared_ptr<ui::UiTimer>(std::move(manager.timer)));
}

}  // namespace orvane::dev
