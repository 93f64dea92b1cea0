// Where the main window's properties live: the QML root object of Main.qml, or an in-memory
// store that imitates it for tests. MainWindow holds all logic; a backend only stores values,
// reports changes, moves the focus and hosts the UI globals. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QString>
#include <QVariant>
#include <QVariantList>

class QObject;

#include "orvane/core/result.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane::ui {

// The members of the UI globals (singletons of the UI definition) that C++ reads or writes.
enum class Global : std::uint8_t {
    tr_index,              // Tr.index: 1 English, anything else Chinese
    runtime_text_english,  // RuntimeText.english
    runtime_text_ready,    // RuntimeText.ready
    theme_dark,            // Theme.dark
    platform_windows,      // Platform.windows
};

// The window's key handlers, as Main.qml numbers its key scopes.
enum class KeyScope : std::uint8_t { start_shortcut, service_menu, language_menu, device_picker, voice_list };

// Requests that reach the application from the UI definition itself.
struct UiRequests {
    std::function<QVariant(CallbackId, const QVariantList&)> raise;
    std::function<void(int step)> open_hifi_cable_guide;
    std::function<void()> cancel_audio_preparation;
    std::function<void()> redetect_audio_devices;
    std::function<void()> start_configuration_guide;
    std::function<void()> open_account_settings;
    // A window function of MainWindow by name (toggle_session, select_service, ...).
    std::function<QVariant(const QString& name, const QVariantList& arguments)> call_window;
    // A key press for one of the window's key handlers; true when it was taken.
    std::function<bool(KeyScope scope, WindowKey key, bool shift, bool control_or_meta)> key;
    // Asked before the desktop's close is let through; true keeps the window open.
    std::function<bool()> close_held;
};

using LocalizeHandler = std::function<std::string(std::string_view text, bool english)>;

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    virtual bool headless() const = 0;

    // The stored value, of the property's QML type (bool, int, double, QString, QObject*).
    virtual QVariant read(Prop prop) const = 0;
    // Stores the value, replacing a declared binding. Reports the change through the sink,
    // synchronously, only when the value differs; bindings that read it are re-evaluated first.
    virtual void write(Prop prop, const QVariant& value) = 0;
    // Receives every change of a property, whoever made it. An empty function detaches.
    virtual void set_change_sink(std::function<void(Prop)> sink) = 0;
    virtual void set_ui_requests(UiRequests requests) = 0;

    virtual void focus(FocusTarget target) = 0;

    virtual QVariant global(Global member) const = 0;
    virtual void set_global(Global member, const QVariant& value) = 0;
    // Installs the handler of RuntimeText's localize_text callback.
    virtual void set_localize_handler(LocalizeHandler handler) = 0;
    // RuntimeText.localize(text), as a binding of the UI would compute it.
    virtual std::string localize(std::string_view text) const = 0;

    virtual Status<UiError> run() = 0;
    // The program's close: nothing is asked.
    virtual void close() = 0;
    // The desktop's close: the window closes unless close_held answers true.
    virtual void request_close() = 0;
    // The window on the desktop: shown again, raised and focused; minimised; as it is shown.
    virtual void bring_to_front() = 0;
    virtual void minimize() = 0;
    virtual WindowPresence presence() const = 0;

    // The QML root object, or null for the headless store.
    virtual QObject* ui_root() const = 0;
};

Result<std::unique_ptr<WindowBackend>, UiError> make_qml_backend();
std::unique_ptr<WindowBackend> make_headless_backend();

}  // namespace orvane::ui
