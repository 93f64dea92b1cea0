// Where the keyboard focus goes when a child of the window (a popup, a menu, a picker, a dialog)
// closes. Each child's loader keeps one: as the child opens it remembers the item that held the
// focus (the child's opener), the items that hold the opener and where the opener stood in the
// window; as the child closes, `target` answers the control to give the focus back to: the
// opener while it can still take the focus, else the control that took its place (one standing
// where the opener stood), else the control nearest to that place in the closest of the opener's
// holders still shown, up to the window's child that held it. The window chooses the opener (the
// last control that held the focus outside the child); without one there is no target, and the
// window gives the focus to the first Tab stop of what lies beneath (`first_tab_stop`).
#pragma once

#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace orvane::ui {

class FocusReturn : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The remembered opener while it exists; null after `forget` or once it is destroyed.
    Q_PROPERTY(QQuickItem* opener READ opener NOTIFY opener_changed)

public:
    explicit FocusReturn(QObject* parent = nullptr);

    QQuickItem* opener() const { return opener_; }

    // Remembers `opener` (null or an item outside every control: nothing to go back to).
    Q_INVOKABLE void remember(QQuickItem* opener);
    Q_INVOKABLE void forget();
    // Whether an opener was remembered (it may be gone since).
    Q_INVOKABLE bool remembered() const { return remembered_; }
    // Whether the opener stood inside `item` (or was it) when it was remembered.
    Q_INVOKABLE bool stood_inside(QQuickItem* item) const;
    // The control to give the focus back to, inside `within` (the topmost modal child still
    // open, which the opener stood inside) when it is given; null when there is none there.
    Q_INVOKABLE QQuickItem* target(QQuickItem* within) const;

    // The first control that Tab reaches inside `within` (shown, enabled, not faded out); null
    // when there is none.
    Q_INVOKABLE static QQuickItem* first_tab_stop(QQuickItem* within);

    // Whether `item` lies inside `outer` (or is it).
    Q_INVOKABLE static bool inside(const QQuickItem* item, const QQuickItem* outer);

    // Whether `item` can take the keyboard focus now: it exists in a window, shown, enabled and
    // not faded out.
    static bool can_take_focus(const QQuickItem* item);

Q_SIGNALS:
    void opener_changed();

private:
    QPointer<QQuickItem> opener_;
    // The opener's parent, its parent's parent, up to the loader of the window's child that
    // holds it.
    std::vector<QPointer<QQuickItem>> holders_;
    // The centre of the opener's box in the window.
    QPointF centre_;
    bool remembered_ = false;
};

// The window's popups (its menus, pick lists and cards that drop over a page; not its dialogs)
// keep one rule between them, through the object each child's loader holds. At most one popup
// is open: as one opens, any other closes. A Tab or Shift+Tab that would take the keyboard out
// of the open popup closes it, as a click beside it does, and the focus goes on from the control
// that opened it (Tab: to the control after it; Shift+Tab: to that control), or from the control
// that took its place; a Tab while the focus lies elsewhere closes it too. A popup whose own keys
// take Tab (a list whose Tab moves its highlight, or closes it and moves on) keeps it. A popup
// whose own item holds the focus is one key handler (a menu whose rows the arrows reach): Tab
// leaves it at once.
// A popup is a child whose item declares `window_popup: true` and a `close()`; one whose keys
// take Tab declares `popup_takes_tab: true`. A pick list's key scope, which holds the list's keys
// and stands outside every child of the window, counts as inside the open popup. A pick list
// with a control of its own on its card names it as `tab_stop_after_keys`: Tab from the key
// scope goes to it and Shift+Tab from it back to the key scope, so the popup has two stops.
class PopupRule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The child's loader (a ChildLoader: `active`, `modal`, `item`, `focus_return`).
    Q_PROPERTY(QQuickItem* child READ child WRITE set_child NOTIFY child_changed)

public:
    explicit PopupRule(QObject* parent = nullptr);

    QQuickItem* child() const { return child_; }
    void set_child(QQuickItem* child);

    // The loader's item when the loader is active and its item is a popup; else null.
    static QQuickItem* open_popup(const QQuickItem* loader);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void child_changed();

private Q_SLOTS:
    // The loader opened or closed its child.
    void child_toggled();

private:
    void follow_window(QQuickWindow* window);
    // Where a Tab (`forward`) or Shift+Tab out of the popup takes the focus from `focus`.
    QQuickItem* destination(QQuickItem* focus, bool forward) const;
    // The topmost modal child open below the popup's loader; null while none is.
    QQuickItem* modal_below() const;
    // Whether a modal child is open above the popup's loader.
    bool covered() const;

    QPointer<QQuickItem> child_;
    QPointer<QQuickWindow> window_;
    // The pick list's key scope that the last Tab into the popup's own stop came from.
    QPointer<QQuickItem> key_scope_;
    QMetaObject::Connection toggled_;
    QMetaObject::Connection window_changed_;
};

// Keeps Tab and Shift+Tab inside a dialog, as a native dialog does: a Tab from its last stop goes
// to its first one, a Shift+Tab from its first stop to its last one, each in one move of the
// focus, so one key tells of one focus. The dialog itself, or a holder of the focus among its
// direct children that is no stop (where the dialog puts the focus as it opens, so it reads as
// the dialog's), moves on to its first stop by Tab and to its last one by Shift+Tab. Any other
// Tab is the toolkit's or the focused widget's own.
class TabCycle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The dialog's item: every stop inside it takes part.
    Q_PROPERTY(QQuickItem* scope READ scope WRITE set_scope NOTIFY scope_changed)

public:
    explicit TabCycle(QObject* parent = nullptr);

    QQuickItem* scope() const { return scope_; }
    void set_scope(QQuickItem* scope);

    // Where a Tab (`forward`) or Shift+Tab from `focus`, inside `scope`, goes; null when the
    // toolkit's own move stays inside (or there is no stop).
    static QQuickItem* wrap_target(QQuickItem* scope, QQuickItem* focus, bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void scope_changed();

private:
    void follow_window(QQuickWindow* window);

    QPointer<QQuickItem> scope_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection window_changed_;
};

}  // namespace orvane::ui
