// A call made once the current change has ended, that never outlives the element it belongs to.
// Declared inside an element (`DeferredCall { id: later; onTriggered: ... }`), `schedule()`
// asks for one `triggered` on the next turn of the event loop (calls before it are one call). An
// element destroyed meanwhile (it or an element that owns it; also by `destroy()` or deleteLater,
// which delete it only on a later turn), or whose page has been taken down (its QML context is
// no longer valid, as when a Repeater drops the page of the mode the user left), gets no call:
// the handler never runs on a page that is gone. Qt.callLater gives no such promise for an
// element that is being taken down.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvane::ui {

class DeferredCall : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether a call is asked for and has not come yet.
    Q_PROPERTY(bool pending READ pending NOTIFY pending_changed)

public:
    explicit DeferredCall(QObject* parent = nullptr) : QObject(parent) {}

    bool pending() const { return pending_; }
    Q_INVOKABLE void schedule();
    // Takes back a call asked for; nothing when none is.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void triggered();
    void pending_changed();

private:
    void set_pending(bool pending);
    bool pending_ = false;
    // Told apart so that a cancelled call and a new one are not the same.
    quint64 asked_ = 0;
};

}  // namespace orvane::ui
