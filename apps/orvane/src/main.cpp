// The windowed program: start-up in its fixed order, then the UI event loop until the window
// closes, then shutdown.
#include <QGuiApplication>

#include <chrono>

#include "devices/device_startup.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/environment.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/single_instance.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/scene_renderer.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/settings_store.hpp"
#include "startup/app_startup.hpp"
#include "startup/program_modes.hpp"
#include "startup/single_instance_start.hpp"
#include "startup/test_control.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace {

// How long the program's end waits for detached jobs (an account request, a voice creation)
// that are still running once the window has closed and the engine has stopped.
constexpr std::chrono::milliseconds kJobGrace{2000};

// `instance` receives the instance lock of the run; the caller holds it until the process ends.
int run_window_program(int argc, char** argv, std::unique_ptr<orvane::platform::InstanceGuard>& instance) {
    using namespace orvane;
    // While the process has one thread: the file dialog's language changes it later.
    platform::keep_message_languages_in_place();

    // Before anything that reads a file or reaches the sound server.
    if (startup::has_option(argc, argv, "--help") || startup::has_option(argc, argv, "-h")) {
        return startup::print_usage();
    }
    // The TLS provider is OpenSSL, loaded with the program. Listing the devices needs no window
    // and writes nothing, so it runs beside a running instance.
    if (startup::has_option(argc, argv, "--list-audio-devices")) return startup::list_audio_devices();
    // One instance per user session, before anything reads the user's files or opens a device:
    // a later start hands its request to the running one and ends here.
    {
        const auto layer = platform::system_single_instance(platform::ProcessEnvironment());
        startup::InstanceStart claimed = startup::claim_instance(*layer, argc, argv);
        if (claimed.exit_status) return *claimed.exit_status;
        instance = std::move(claimed.guard);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    // Its end comes after the window's and the program's, which let go of their lists once the
    // event loop has ended: those lists are deleted then, before the application object ends.
    const ui::ReleasedListsAtExit released_lists;

    // Before any window: the settings, the audio routes they name, the keys and the devices, so
    // that the window's first frame already shows what this machine has.
    SettingsLoad loaded_settings = load_settings_noting_damage();
    Settings startup_settings = std::move(loaded_settings.settings);
    const StartupRoutes routes = detect_and_install_windows_audio_routes(startup_settings);
    AppStartup program(ui::make_qt_ui_loop(), platform::system_launcher(), std::move(startup_settings));
    program.note_settings_damage(settings_damage_notice(loaded_settings));
    program.load_credentials();
    log_line(LogStream::Out, ui::format_ui_startup_line(program.texts()), {});
    program.list_devices();
    const auto audio_host = devices::announce_audio_host();

    // The audio paths run before the window: the queues and the command channel first, since
    // the virtual microphone and the output follower play from those queues.
    program.create_command_channel();
    bool virtual_mic_ready = false;
    std::shared_ptr<devices::VirtualMicFollower> virtual_mic;
    if (auto follower = devices::start_virtual_mic_follower(program.speak_queue(), virtual_mic_ready)) {
        virtual_mic = std::make_shared<devices::VirtualMicFollower>(std::move(*follower));
    }
    program.start_output_follower();

    // Qt Quick settles its renderer when the first window's scene is made, so the choice comes
    // right before the window.
    ui::choose_scene_renderer();
    auto created = ui::MainWindow::create();
    if (!created) {
        // Without a window there is nothing to run: the program ends here, saying why.
        log_linef(LogStream::Err, "ORVANE_WINDOW", "create_failed error={}", created.error().display());
        return 1;
    }
    // From here each group of callbacks goes on the window only once what its handlers use
    // exists, and before the timer or binder that could make the window call them.
    program.attach_window(*created);
    program.push_first_values(virtual_mic_ready);
    program.register_callbacks(CallbackStage::FirstValuesShown);
    program.open_archive();
    program.register_callbacks(CallbackStage::ArchiveOpened);
    program.push_service_values(program.output_label());
    program.list_listen_sources(audio_host);
    program.list_microphones();
    std::shared_ptr<devices::MicrophoneFollower> microphone;
    if (auto follower = devices::start_microphone_follower(program.microphone_selection(), program.microphone_capture())) {
        microphone = std::make_shared<devices::MicrophoneFollower>(std::move(*follower));
    }
    program.build_device_choices(virtual_mic, virtual_mic_ready, microphone);
    program.register_callbacks(CallbackStage::DeviceChoicesBuilt);
    program.start_route_timers();
    program.push_readiness_values(routes.problem, routes.save_failure);
    program.bind_settings();
    program.create_account_client();
    program.register_callbacks(CallbackStage::AccountClientCreated);
    // The cable status before the set-up callbacks: the guide and the Audio page start from
    // what is installed.
    program.show_driver_status();
    program.register_callbacks(CallbackStage::DriverStatusShown);
    program.bind_keys();
    program.open_hifi_guide_if_asked(argc, argv);
    program.show_account_client_state();
    program.start_account_timers();
    program.bind_voices();
    // The venue page once the settings and keys it shares with the meeting page exist.
    program.install_venue();
    program.register_callbacks(CallbackStage::VenueInstalled);
    program.start_device_timers();
    program.start_late_timers();
    // The engine last: every handler and timer that its events reach exists by now.
    program.start_engine();
    // Before the start-up's last line: whoever saw it may signal at once, and the signal must
    // close the window (a close posted now runs as soon as the event loop does).
    startup::close_window_on_exit_signals(program.loop(), ui::WeakWindow(*created));
    program.finish();
    // Later starts bring this window to the front from now on (those that came during the
    // start-up waited until here).
    if (instance) startup::serve_later_starts(*instance, program.loop(), ui::WeakWindow(*created));
    // Development build: commands from ORVANE_TEST_CONTROL, run on the UI thread.
    auto test_control = startup::start_test_control(platform::ProcessEnvironment(), *created, program.loop());

    auto ran = (*created)->run();
    // A start from now on waits for this process to end and then runs on its own.
    if (instance) instance->stop_serving();
    test_control.reset();
    // The audio inputs first, then the engine, the venue session and the open records.
    program.shut_down();
    if (!ran) {
        log_linef(LogStream::Err, "ORVANE_WINDOW", "run_failed error={}", ran.error().display());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every local of the run, the window and the settings among them, is gone before this. The
    // instance lock is held until the detached jobs have ended too, since they may still write
    // the user's files.
    std::unique_ptr<orvane::platform::InstanceGuard> instance;
    return orvane::finish_process(run_window_program(argc, argv, instance), kJobGrace);
}
