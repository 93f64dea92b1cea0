// Receives the QML dialog's accepted/rejected signals (declared in QML, so reachable only by
// name) and hands them to functions.
#pragma once

#include <functional>
#include <utility>

#include <QObject>

namespace orvane::ui {

class FileDialogRelay : public QObject {
    Q_OBJECT
public:
    FileDialogRelay(QObject* parent, std::function<void()> on_accepted, std::function<void()> on_rejected)
        : QObject(parent), on_accepted_(std::move(on_accepted)), on_rejected_(std::move(on_rejected)) {}

public slots:
    void accepted() {
        if (on_accepted_) on_accepted_();
    }
    void rejected() {
        if (on_rejected_) on_rejected_();
    }

private:
    std::function<void()> on_accepted_;
    std::function<void()> on_rejected_;
};

}  // namespace orvane::ui
