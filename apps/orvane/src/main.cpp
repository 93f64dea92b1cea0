// The windowed program: start-up in its fixed order, then the UI event loop until the window
// closes, then shutdown.
#include "orvane/platform/launcher.hpp"
//
#include <QGuiApplication>

#include <chrono>

#include "devices/device_startup.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/environment.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/settings_store.hpp"
#include "startup/app_startup.hpp"
#include "startup/program_modes.hpp"
#include "startup/test_control.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace {

// How long the program's end waits for detached jobs (an account request, a voice creation)
// that are still running once the window has closed and the engine has stopped.
constexpr std::chrono::milliseconds kJobGrace{2000};

int run_window_program(int argc, char** argv) {
    using namespace orvane;

    // 1: the TLS provider is OpenSSL, loaded with the program.
    if (startup::has_option(argc, argv, "--list-audio-devices")) return startup::list_audio_devices();  // 2
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    SettingsLoad loaded_settings = load_settings_noting_damage();                                             // 4
    Settings startup_settings = std::move(loaded_settings.settings);
    const auto route_problem = detect_and_install_windows_audio_routes(startup_settings);                    // 5
    AppStartup program(ui::make_qt_ui_loop(), std::make_shared<platform::PosixLauncher>(), std::move(startup_settings));  // 3
    program.note_settings_damage(settings_damage_notice(loaded_settings));
    program.load_credentials();                                                                               // 6
    log_line(LogStream::Out, ui::format_ui_startup_line(program.texts()), {});                                // 7
    program.list_devices();                                                                                   // 8
    const auto audio_host = devices::announce_audio_host();                                                   // 9
    program.create_command_channel();                                                                         // 10-12
    bool virtual_mic_ready = false;
    std::shared_ptr<devices::VirtualMicFollower> virtual_mic;                                                 // 13
    if (auto follower = devices::start_virtual_mic_follower(program.speak_queue(), virtual_mic_ready)) {
        virtual_mic = std::make_shared<devices::VirtualMicFollower>(std::move(*follower));
    }
    program.start_output_follower();                                                                          // 14

    auto created = ui::MainWindow::create();                                                                  // 15
    if (!created) {
        log_linef(LogStream::Err, "ORVANE_WINDOW", "create_failed error={}", created.error().display());
        return 1;
    }
    program.attach_window(*created);
    program.push_first_values(virtual_mic_ready);                                                             // 16
    program.register_callbacks(17);
    program.open_archive();                                                                                   // 18, 19
    program.register_callbacks(20);
    program.push_service_values(program.output_label());                                                      // 21
    program.list_listen_sources(audio_host);                                                                  // 23
    program.list_microphones();
    std::shared_ptr<devices::MicrophoneFollower> microphone;                                                  // 24
    if (auto follower = devices::start_microphone_follower(program.microphone_selection(), program.microphone_capture())) {
        microphone = std::make_shared<devices::MicrophoneFollower>(std::move(*follower));
    }
    program.build_device_choices(virtual_mic, virtual_mic_ready, microphone);                                 // 23, 25, 26
    program.register_callbacks(27);
    program.start_route_timers();
    program.push_readiness_values(route_problem);                                                              // 28
    program.bind_settings();                                                                                  // 29, 30
    program.create_account_client();                                                                          // 31
    program.register_callbacks(32);
    program.show_driver_status();                                                                             // 32
    program.register_callbacks(33);
    program.bind_keys();                                                                                      // 34, 35
    program.open_hifi_guide_if_asked(argc, argv);                                                             // 36
    program.show_account_client_state();                                                                      // 37
    program.start_account_timers();                                                                           // 38
    program.bind_voices();                                                                                    // 39
    program.install_venue();                                                                                  // 40
    program.register_callbacks(41);
    program.start_device_timers();                                                                            // 42, 43
    program.start_late_timers();                                                                              // 44
    program.start_engine();                                                                                   // 45
    // Before the start-up's last line: whoever saw it may signal at once, and the signal must
    // close the window (a close posted now runs as soon as the event loop does).
    startup::close_window_on_exit_signals(program.loop(), ui::WeakWindow(*created));
    program.finish();                                                                                         // 46
    // Development build: commands from ORVANE_TEST_CONTROL, run on the UI thread.
    auto test_control = startup::start_test_control(platform::ProcessEnvironment(), *created, program.loop());

    auto ran = (*created)->run();
    test_control.reset();
    program.shut_down();                                                                                      // S1-S5
    if (!ran) {
        log_linef(LogStream::Err, "ORVANE_WINDOW", "run_failed error={}", ran.error().display());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every local of the run, the window and the settings among them, is gone before this.
    return orvane::finish_process(run_window_program(argc, argv), kJobGrace);
}
