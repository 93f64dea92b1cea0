// An accessible node for widgets whose states the toolkit's Accessible attached type cannot
// report: a combo box or button that is expandable and expanded, or disabled, a radio button
// whose default action is its press, with the actions the widget names ("press" and/or
// "expand"), a masked text field that is a named password field. The widget places one as the
// element that stands for it (or is one: a button's root), binds the properties and handles the
// two request signals; the node draws nothing of its own, and the accessible items inside it
// are its children. A combo box and a text field offer `value` as their text.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace orvane::ui {

class AccessibleItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QAccessible::Role value (Accessible.Button, Accessible.ComboBox, ...).
    Q_PROPERTY(int role READ role WRITE set_role NOTIFY role_changed)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(QString value READ value WRITE set_value NOTIFY value_changed)
    // What the control is for, where its name gives only its value (a device field's purpose).
    Q_PROPERTY(QString description READ description WRITE set_description NOTIFY description_changed)
    // Reported as unavailable while false (the item's own `enabled` counts too).
    Q_PROPERTY(bool available READ available WRITE set_available NOTIFY available_changed)
    Q_PROPERTY(bool expandable READ expandable WRITE set_expandable NOTIFY expandable_changed)
    Q_PROPERTY(bool expanded READ expanded WRITE set_expanded NOTIFY expanded_changed)
    // Which actions the node offers: the default (press) action and the expand action.
    Q_PROPERTY(bool press_action READ press_action WRITE set_press_action NOTIFY actions_changed)
    Q_PROPERTY(bool expand_action READ expand_action WRITE set_expand_action NOTIFY actions_changed)
    // A radio button's or check box's checked state; a page, step or row marked as the current one.
    Q_PROPERTY(bool checkable READ checkable WRITE set_checkable NOTIFY checkable_changed)
    Q_PROPERTY(bool checked READ checked WRITE set_checked NOTIFY checked_changed)
    Q_PROPERTY(bool selected READ selected WRITE set_selected NOTIFY selected_changed)
    // A password field (with the EditableText role): `value` is the masked text it shows.
    // The toolkit's own node of a masked input hides its name along with its text.
    Q_PROPERTY(bool masked READ masked WRITE set_masked NOTIFY masked_changed)
    // Where keyboard focus of the widget lives, for the focused state; the node tells of focus
    // when that item gains it (the item may be the node itself). It may be a toolkit control
    // whose own node is hidden (a combo box drawn in the theme): the toolkit's notice names that
    // control, and this node tells of the focus after it, so a screen reader names this node.
    Q_PROPERTY(QQuickItem* focus_item READ focus_item WRITE set_focus_item NOTIFY focus_item_changed)
    // A pick list's keyboard highlight on this row: while the list's key scope holds the focus
    // (the focus lies in no accessible node), the row reads focused and tells of focus as the
    // highlight reaches it, so a screen reader follows Up and Down.
    Q_PROPERTY(bool highlighted READ highlighted WRITE set_highlighted NOTIFY highlighted_changed)
    // The picker whose own list holds this row, for a list that takes its keys through the
    // picker's focus item (a toolkit combo box's list): while that list is open and the focus
    // item holds the focus, the row's highlight stands for the focus as well, and the picker
    // reads focused again, and tells of it, once its list closes.
    Q_PROPERTY(orvane::ui::AccessibleItem* list_owner READ list_owner WRITE set_list_owner NOTIFY list_owner_changed)
    // The control opens a dialog or another child of the window (a picker says so by being
    // expandable). Told in the window's own dump ("opens"), which the tests that walk every
    // popup read; assistive clients meet the child itself as it opens.
    Q_PROPERTY(bool opens READ opens WRITE set_opens NOTIFY opens_changed)
    // The frame of the toolkit popup that shows this picker's list (a combo box's popup item).
    // The toolkit makes a dialog of every popup, which a screen reader announces as "dialog";
    // the frame reads instead as a list named as the picker, as the window's own lists do.
    Q_PROPERTY(QQuickItem* list_frame READ list_frame WRITE set_list_frame NOTIFY list_frame_changed)

public:
    explicit AccessibleItem(QQuickItem* parent = nullptr);

    // The action name the node reports for expanding (the toolkit names none).
    static QString expand_action_name();

    int role() const { return role_; }
    void set_role(int role);
    QString name() const { return name_; }
    void set_name(const QString& name);
    QString value() const { return value_; }
    void set_value(const QString& value);
    QString description() const { return description_; }
    void set_description(const QString& description);
    bool available() const { return available_; }
    void set_available(bool available);
    bool expandable() const { return expandable_; }
    void set_expandable(bool expandable);
    bool expanded() const { return expanded_; }
    void set_expanded(bool expanded);
    bool press_action() const { return press_action_; }
    void set_press_action(bool on);
    bool expand_action() const { return expand_action_; }
    void set_expand_action(bool on);
    bool checkable() const { return checkable_; }
    void set_checkable(bool on);
    bool checked() const { return checked_; }
    void set_checked(bool on);
    bool selected() const { return selected_; }
    void set_selected(bool on);
    bool masked() const { return masked_; }
    void set_masked(bool on);
    QQuickItem* focus_item() const { return focus_item_; }
    void set_focus_item(QQuickItem* item);
    bool highlighted() const { return highlighted_; }
    void set_highlighted(bool on);
    AccessibleItem* list_owner() const { return list_owner_; }
    void set_list_owner(AccessibleItem* owner);
    bool opens() const { return opens_; }
    void set_opens(bool on);
    QQuickItem* list_frame() const { return list_frame_; }
    void set_list_frame(QQuickItem* frame);

    // Whether the node stands for the keyboard focus now: its focus item holds it, or it is the
    // highlight of a list that holds the keys.
    bool reads_focused() const;
    // Whether an assistive client may move the keyboard focus here: the widget takes focus and
    // no modal child covers it.
    bool takes_focus_request() const;
    // Moves the keyboard focus to the widget for an assistive client; false when it may not.
    bool take_focus_request();

    // Runs an action as an assistive client would (tests use it): "press" or "expand".
    Q_INVOKABLE bool do_action(const QString& name);

    // Tells assistive clients, once the events queued before it have run, that the control now
    // stands as a new node that holds the focus, while it still does: its old node is gone from
    // the tree, a new one takes its place and reads focused. For a control that keeps the focus
    // while what it does changes (a wizard's Next that becomes Done as the step changes): a
    // screen reader passes over a focus notice for the node it already names, and the bridge
    // carries a new name as a reference to the node, which a screen reader cannot speak.
    Q_INVOKABLE void tell_focus_anew();

Q_SIGNALS:
    void role_changed();
    void name_changed();
    void value_changed();
    void description_changed();
    void available_changed();
    void expandable_changed();
    void expanded_changed();
    void actions_changed();
    void focus_item_changed();
    void checkable_changed();
    void checked_changed();
    void selected_changed();
    void masked_changed();
    void highlighted_changed();
    void list_owner_changed();
    void opens_changed();
    void list_frame_changed();
    // An assistive client asked for the default action / for expanding.
    void press_requested();
    void expand_requested();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    // Makes a focus item that stands beside the node (a zero-sized key point next to it) a child
    // object of the node's, so that the toolkit's own focus notice, which names the nearest
    // accessible object among the focus item's owners, names this node instead of a dialog or
    // page around it (a second notice, on a node that does not hold the focus).
    void adopt_focus_item();
    // Whether the toolkit's focus notice for the focus item names this node.
    bool toolkit_names_node() const;

    void notify_state();
    void notify_focus(bool focused);
    // Follows whether the highlight stands for the focus, and tells of focus when it begins to.
    void follow_highlight();
    // Whether the list owner's open list holds the keys through the owner's focus item.
    bool owner_list_holds_keys() const;
    // A row of this picker's open list began or ceased to stand for the focus.
    void follow_list_row(AccessibleItem* row, bool stands);

    int role_ = 0x2B;  // QAccessible::PushButton
    QString name_;
    QString value_;
    QString description_;
    bool available_ = true;
    bool expandable_ = false;
    bool expanded_ = false;
    bool press_action_ = false;
    bool expand_action_ = false;
    bool checkable_ = false;
    bool checked_ = false;
    bool selected_ = false;
    bool masked_ = false;
    QQuickItem* focus_item_ = nullptr;
    bool highlighted_ = false;
    bool opens_ = false;
    bool highlight_focused_ = false;
    QPointer<AccessibleItem> list_owner_;
    QMetaObject::Connection owner_expanded_;
    // The row of this picker's open list that stands for the focus; none while the picker does.
    QPointer<AccessibleItem> focused_row_;
    QMetaObject::Connection window_focus_;
    QPointer<QQuickItem> list_frame_;
};

// The node that stands for the window's keyboard focus, the one a screen reader names: one of
// ours that reads focused (its focus item holds the focus, or its highlight stands for it), else
// the nearest accessible owner of the focused item, the one the toolkit names as the focus moves;
// null without a focused item.
QQuickItem* node_reading_focused(QQuickWindow& window);

// Has `window`, the first time it becomes active, tell assistive clients which node holds its
// keyboard focus, as a native window does as it is activated. The toolkit tells of focus only as
// it moves: a focus given before the window was ever active (a child the window opened by itself
// as it started) would never be told, and a screen reader would name the window alone.
void tell_focus_on_first_activation(QQuickWindow& window);

// Sends a focus notice for `node` once the events queued before it have run, while `holder`
// still holds the keyboard focus.
void notify_focus_after_toolkit(QQuickItem* node, QQuickItem* holder);

}  // namespace orvane::ui
