#include "deferred_call.hpp"

#include <QMetaObject>
#include <QQmlContext>
#include <QQuickItem>
#include <QtCore/private/qobject_p.h>
#include <QtQml/qqml.h>

namespace orvane::ui {

namespace {

// What `object` goes with when it is deleted: its parent, or for an item without one (a view's
// delegate) the item it is shown in.
const QObject* owner(const QObject* object) {
    if (object->parent() != nullptr) return object->parent();
    const auto* item = qobject_cast<const QQuickItem*>(object);
    return item != nullptr ? item->parentItem() : nullptr;
}

// Whether `object` or one of its owners has been destroyed (QML's `destroy()`, deleteLater) and
// only waits for its deletion on a later turn: it is gone for every handler already.
bool queued_for_deletion(const QObject* object) {
    for (; object != nullptr; object = owner(object)) {
        if (QObjectPrivate::get(object)->deleteLaterCalled) return true;
    }
    return false;
}

}  // namespace

void DeferredCall::schedule() {
    if (pending_) return;
    set_pending(true);
    const quint64 asked = ++asked_;
    // Queued on this object: a call for an object deleted meanwhile is dropped by Qt itself.
    QMetaObject::invokeMethod(
        this,
        [this, asked] {
            if (!pending_ || asked != asked_) return;
            set_pending(false);
            const QQmlContext* context = qmlContext(this);
            if (context == nullptr || !context->isValid() || queued_for_deletion(this)) return;
            Q_EMIT triggered();
        },
        Qt::QueuedConnection);
}

void DeferredCall::cancel() {
    if (!pending_) return;
    ++asked_;
    set_pending(false);
}

void DeferredCall::set_pending(bool pending) {
    if (pending_ == pending) return;
    pending_ = pending;
    Q_EMIT pending_changed();
}

}  // namespace orvane::ui
