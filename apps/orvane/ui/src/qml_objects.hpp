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

public slots:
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
    Q_INVOKABLE void start_configuration_guide();
    Q_INVOKABLE void open_account_settings();
};

// The handler behind RuntimeText.localize_text.
class RuntimeTextHandler : public QObject {
    Q_OBJECT
public:
    LocalizeHandler handler;

    Q_INVOKABLE QString localize_text(const QString& text, bool english) const;
};

}  // namespace orvane::ui
