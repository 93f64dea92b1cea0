/*
 * Forwards a component's signals to one callback without a generated slot per signal. watch()
 * connects each signal to a made-up method index, and qt_metacall() turns that index back into a
 * position in watched_. Entries must therefore keep their positions once connected.
 */
#include "signal_recorder.hpp"

#include <set>

#include <QJSValue>
#include <QMetaMethod>
#include <QQuickItem>

#include "accessible_item.hpp"

namespace orvane::ui::shot {

void SignalRecorder::watch(QObject& object) {
    const QMetaObject* meta = object.metaObject();
    std::set<int> notifiers;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal()) notifiers.insert(property.notifySignalIndex());
    }
    // The component's own signals: not the item's, nor the requests of an accessible node that
    // the component is (its handlers raise the component's signals).
    const int first = meta->inherits(&AccessibleItem::staticMetaObject) ? AccessibleItem::staticMetaObject.methodCount()
                                                                         : QQuickItem::staticMetaObject.methodCount();
    // Method indexes count inherited methods first, so starting at the base type's count skips its
    // signals.
    for (int i = first; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || notifiers.contains(i)) continue;
        Watched watched{method.name().toStdString(), {}};
        for (int p = 0; p < method.parameterCount(); ++p) watched.types.append(method.parameterMetaType(p));
        // With two entries already stored, the slot is QObject's method count plus 2;
        // QObject::qt_metacall subtracts that count and yields 2 again.
        const int slot = QObject::staticMetaObject.methodCount() + static_cast<int>(watched_.size());
        watched_.push_back(std::move(watched));
        // A direct call reads the arguments while the emitter's pointers to them are still valid.
        QMetaObject::connect(&object, i, this, slot, Qt::DirectConnection);
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void** arguments) {
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    if (id < static_cast<int>(watched_.size())) {
        const Watched& watched = watched_[static_cast<size_t>(id)];
        QVariantList values;
        for (qsizetype p = 0; p < watched.types.size(); ++p) {
            // arguments[0] is reserved for the return value, so parameter 0 sits at index 1.
            QVariant value(watched.types[p], arguments[p + 1]);
            // Unwrapped first, because the variant may itself hold a QJSValue.
            if (value.metaType() == QMetaType::fromType<QVariant>()) value = value.value<QVariant>();
            if (value.metaType() == QMetaType::fromType<QJSValue>()) value = value.value<QJSValue>().toVariant();
            values.append(value);
        }
        sink_(watched.name, values);
    }
    return -1;
}

}  // namespace orvane::ui::shot
