// Small QObjects that connect the QML window to MainWindow.
#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "window_backend.hpp"

namespace orvane::ui {

// Forwards one property's change signal.
class ChangeRelay : public QObject {
    Q_OBJECT
public:
    explicit ChangeRelay(std::function<void()> on_change) : on_change_(std::move(on_change)) {}

public Q_SLOTS:
    void fire() {
        if (on_change_) on_change_();
    }

private:
    std::function<void()> on_change_;
};

// The window's link to the application: Main.qml raises every callback and public function
// through this object (the root's `facade` property).
class UiBridge : public QObject {
    Q_OBJECT
public:
    UiRequests requests;

    Q_INVOKABLE QVariant raise(const QString& callback, const QVariantList& arguments);
    Q_INVOKABLE void open_hifi_cable_guide(int step);
    Q_INVOKABLE void cancel_audio_preparation();
    Q_INVOKABLE void redetect_audio_devices();
    Q_INVOKABLE void start_configuration_guide();
    Q_INVOKABLE void open_account_settings();
    Q_INVOKABLE QVariant call_window(const QString& name, const QVariantList& arguments);
    // A key press of a key scope (KeyScope numbering) with Qt's key code and modifiers.
    Q_INVOKABLE bool key(int scope, int key, int modifiers);
};

// Gives the start shortcut every key press of the window before the focused element sees it.
class StartShortcutFilter : public QObject {
    Q_OBJECT
public:
    explicit StartShortcutFilter(UiBridge& bridge) : bridge_(bridge) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiBridge& bridge_;
};

// The window's keys as Qt reports them.
WindowKey window_key(int qt_key);

// The handler behind RuntimeText.localize_text.
class RuntimeTextHandler : public QObject {
    Q_OBJECT
public:
    LocalizeHandler handler;

    Q_INVOKABLE QString localize_text(const QString& text, bool english) const;
};

}  // namespace orvane::ui
