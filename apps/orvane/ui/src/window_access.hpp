// The UI library's own way into the main window: its private properties, raising callbacks by
// id (the QML bridge), the UI globals. Not for the application, which uses the facade.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QVariant>
#include <QVariantList>

#include "orvane/ui/main_window.hpp"
#include "window_backend.hpp"

namespace orvane::ui {

class WindowAccess {
public:
    static QVariant read(const MainWindow& window, Prop prop);
    static void write(MainWindow& window, Prop prop, const QVariant& value);

    static bool flag(const MainWindow& window, Prop prop);
    static int number(const MainWindow& window, Prop prop);
    static double real(const MainWindow& window, Prop prop);
    static std::string text(const MainWindow& window, Prop prop);
    static std::shared_ptr<ListModel> model(const MainWindow& window, Prop prop);
    static void set_flag(MainWindow& window, Prop prop, bool value);
    static void set_number(MainWindow& window, Prop prop, int value);
    static void set_real(MainWindow& window, Prop prop, double value);
    static void set_text(MainWindow& window, Prop prop, std::string_view value);
    static void set_model(MainWindow& window, Prop prop, std::shared_ptr<ListModel> model);

    // Raises a callback as a UI element does; arguments convert from the variants.
    static QVariant raise(MainWindow& window, CallbackId id, const QVariantList& arguments);
    // Registers a handler that sees the arguments as variants (tests record raises with it).
    static void set_handler(MainWindow& window, CallbackId id, std::function<QVariant(const QVariantList&)> handler);
    static bool has_handler(const MainWindow& window, CallbackId id);

    static QVariant global(const MainWindow& window, Global member);
    static void set_global(MainWindow& window, Global member, const QVariant& value);
    static void set_localize_handler(MainWindow& window, LocalizeHandler handler);
    static std::string localize(const MainWindow& window, std::string_view text);
    static FocusTarget last_focus(const MainWindow& window);
    static QObject* ui_root(const MainWindow& window);
    // Sees every property change before the window reacts to it, in the order they happen.
    static void set_change_observer(MainWindow& window, std::function<void(Prop)> observer);

    // A window function by name, as Main.qml calls it; an unknown name does nothing.
    static QVariant call_window(MainWindow& window, const QString& name, const QVariantList& arguments);
    // A key press for one of the window's key handlers; true when it was taken.
    static bool key(MainWindow& window, KeyScope scope, WindowKey key, bool shift, bool control_or_meta);
};

}  // namespace orvane::ui
