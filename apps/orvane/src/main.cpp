// The windowed program: opens the main window and runs the UI event loop until it closes.
#include <QGuiApplication>

#include "devices/device_startup.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/environment.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/settings_store.hpp"
#include "startup/test_control.hpp"

int main(int argc, char** argv) {
    using namespace orvane::ui;

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvane"));

    const orvane::Settings settings = orvane::load_settings();
    orvane::devices::install_stored_audio_routes(settings);

    const StartupTexts texts = StartupTexts::standard();
    orvane::log_line(orvane::LogStream::Out, format_ui_startup_line(texts), {});

    const auto audio_host = orvane::devices::announce_audio_host();
    auto speak_queue = orvane::PlaybackQueue::create(5760000);
    bool virtual_mic_ready = false;
    auto virtual_mic = orvane::devices::start_virtual_mic_follower(speak_queue, virtual_mic_ready);

    auto created = MainWindow::create();
    if (!created) {
        orvane::log_linef(orvane::LogStream::Err, "ORVANE_WINDOW", "create_failed error={}", created.error().display());
        return 1;
    }
    const std::shared_ptr<MainWindow> window_handle = *created;
    MainWindow& window = *window_handle;
    const std::shared_ptr<UiLoop> ui_loop = make_qt_ui_loop();
    install_runtime_text_handler(window);
    // This build uses the Windows wording, font choice and the program's own scroll bars.
    window.set_windows_platform(true);
    window.set_macos_platform(false);
    window.set_system_font_family(system_ui_font_family());
    set_theme_dark(window, orvane::load_settings().dark_mode);
    apply_static_ui_texts(window, texts);

    auto microphone = orvane::devices::start_microphone_follower(std::nullopt, orvane::CaptureSender::create(128));

    // Development build: commands from ORVANE_TEST_CONTROL, run on the UI thread.
    auto test_control = orvane::startup::start_test_control(orvane::platform::ProcessEnvironment(), window_handle, ui_loop);

    auto ran = window.run();
    test_control.reset();
    if (!ran) {
        orvane::log_linef(orvane::LogStream::Err, "ORVANE_WINDOW", "run_failed error={}", ran.error().display());
        return 1;
    }
    return 0;
}
