// Receives the QML dialog's `answered` signal (declared in QML, so reachable only by name) and
// hands it to a function.
#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QString>

namespace orvane::ui {

class FileDialogRelay : public QObject {
    Q_OBJECT
public:
    FileDialogRelay(QObject* parent, std::function<void(bool, const QString&)> on_answer)
        : QObject(parent), on_answer_(std::move(on_answer)) {}

public Q_SLOTS:
    void answered(bool chosen, const QString& path) {
        if (on_answer_) on_answer_(chosen, path);
    }

private:
    std::function<void(bool, const QString&)> on_answer_;
};

}  // namespace orvane::ui
