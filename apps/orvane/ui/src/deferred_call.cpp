#include "deferred_call.hpp"

#include <QMetaObject>
#include <QQmlContext>
#include <QtQml/qqml.h>

namespace orvane::ui {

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
            if (context == nullptr || !context->isValid()) return;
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
