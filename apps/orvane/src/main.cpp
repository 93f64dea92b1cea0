// The windowed program: start-up in its fixed order, then the UI event loop until the window
// closes, then shutdown.
#include "orvane/platform/launcher.hpp"
//
#include <QGuiApplication>

#include "devices/device_startup.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/environment.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/settings_store.hpp"
#include "startup/app_startup.hpp"
#include "startup/test_control.hpp"

int main(int argc, char** argv) {
    using namespace orvane;

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));
    AppStartup startup(ui::make_qt_ui_loop(), std::make_shared<platform::PosixLauncher>(), load_settings());  // 3, 4
    devices::install_stored_audio_routes(startup.settings());                                                 // 5
    startup.load_credentials();                                                                               // 6
    log_line(LogStream::Out, ui::format_ui_startup_line(startup.texts()), {});                                // 7
    startup.list_devices();                                                                                   // 8
    const auto audio_host = devices::announce_audio_host();                                                   // 9
    startup.create_command_channel();                                                                         // 10-12
    bool virtual_mic_ready = false;
    std::shared_ptr<devices::VirtualMicFollower> virtual_mic;                                                 // 13
    if (auto follower = devices::start_virtual_mic_follower(startup.speak_queue(), virtual_mic_ready)) {
        virtual_mic = std::make_shared<devices::VirtualMicFollower>(std::move(*follower));
    }

    auto created = ui::MainWindow::create();                                                                  // 15
    if (!created) {
        log_linef(LogStream::Err, "ORVANE_WINDOW", "create_failed error={}", created.error().display());
        return 1;
    }
    startup.attach_window(*created);
    startup.push_first_values(virtual_mic_ready);                                                             // 16
    startup.register_callbacks(17);
    startup.open_archive();                                                                                   // 18, 19
    startup.register_callbacks(20);
    startup.push_service_values("");                                                                          // 21
    std::shared_ptr<devices::MicrophoneFollower> microphone;                                                  // 24
    if (auto follower = devices::start_microphone_follower(std::nullopt, CaptureSender::create(128))) {
        microphone = std::make_shared<devices::MicrophoneFollower>(std::move(*follower));
    }
    startup.build_device_choices(virtual_mic, virtual_mic_ready, microphone);                                 // 23, 26
    startup.register_callbacks(27);
    startup.start_route_timers();
    startup.push_readiness_values(std::nullopt);                                                              // 28
    startup.bind_settings();                                                                                  // 29, 30
    startup.register_callbacks(32);
    startup.register_callbacks(33);
    startup.bind_keys();                                                                                      // 34, 35
    startup.open_hifi_guide_if_asked(argc, argv);                                                             // 36
    startup.start_account_timers();                                                                           // 38
    startup.bind_voices();                                                                                    // 39
    startup.register_callbacks(41);
    startup.start_device_timers();                                                                            // 43
    startup.start_late_timers();                                                                              // 44
    startup.finish();                                                                                         // 46
    // Development build: commands from ORVANE_TEST_CONTROL, run on the UI thread.
    auto test_control = startup::start_test_control(platform::ProcessEnvironment(), *created, startup.loop());

    auto ran = (*created)->run();
    test_control.reset();
    startup.stop_audio_inputs();                                                                              // S1
    if (!ran) {
        log_linef(LogStream::Err, "ORVANE_WINDOW", "run_failed error={}", ran.error().display());
        return 1;
    }
    return 0;
}
