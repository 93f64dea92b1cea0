// Records every signal that a QML component declares, with its arguments, through one callback.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QVariantList>

namespace orvane::ui::shot {

class SignalRecorder : public QObject {
public:
    using Sink = std::function<void(const std::string& signal, const QVariantList& arguments)>;

    explicit SignalRecorder(Sink sink) : sink_(std::move(sink)) {}

    // Watches the signals that `object`'s QML type declares itself (not property change
    // notifications and not those of the toolkit's base type).
    void watch(QObject& object);

    // Dispatches the connected signals; not a slot table of its own (no Q_OBJECT).
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

private:
    struct Watched {
        std::string name;
        QList<QMetaType> types;
    };
    Sink sink_;
    std::vector<Watched> watched_;
};

}  // namespace orvane::ui::shot
