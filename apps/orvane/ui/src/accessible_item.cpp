#include "accessible_item.hpp"

#include "modal_accessibility.hpp"

#include <mutex>

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>

namespace orvane::ui {
namespace {

// A node for one item: its parent is the nearest accessible ancestor item, else the window;
// its children are the accessible items inside it (a button's label text).
class ItemNode : public QAccessibleObject {
public:
    explicit ItemNode(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* quick_item() const { return static_cast<QQuickItem*>(object()); }

    bool isValid() const override { return QAccessibleObject::isValid() && quick_item()->window() != nullptr; }

    QWindow* window() const override { return quick_item()->window(); }

    QAccessibleInterface* parent() const override {
        for (QQuickItem* up = quick_item()->parentItem(); up != nullptr; up = up->parentItem()) {
            // The toolkit hands out interfaces only for items that take part in accessibility.
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up)) return iface;
        }
        return QAccessible::queryAccessibleInterface(quick_item()->window());
    }
    QAccessibleInterface* child(int index) const override {
        const auto items = accessible_child_items(quick_item());
        if (index < 0 || index >= items.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(items.at(index));
    }
    int childCount() const override { return static_cast<int>(accessible_child_items(quick_item()).size()); }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        if (iface == nullptr) return -1;
        return static_cast<int>(
            accessible_child_items(quick_item()).indexOf(qobject_cast<QQuickItem*>(iface->object())));
    }

    QRect rect() const override {
        const QQuickItem* it = quick_item();
        if (it->window() == nullptr) return {};
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return QRect(it->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
};

// What assistive clients see of an AccessibleItem: the item's role, texts, states and actions.
// A combo box and a text field also offer their value as their text: the bridge carries no value
// text of its own (its value interface is numeric), and screen readers read a combo box's shown
// entry from its text or from a selected child, and a field's content from its text.
class AccessibleItemInterface final : public ItemNode,
                                      public QAccessibleActionInterface,
                                      public QAccessibleTextInterface {
public:
    explicit AccessibleItemInterface(AccessibleItem* item) : ItemNode(item) {}

    AccessibleItem* item() const { return static_cast<AccessibleItem*>(object()); }

    QAccessible::Role role() const override { return static_cast<QAccessible::Role>(item()->role()); }

    QAccessible::State state() const override {
        QAccessible::State state;
        const AccessibleItem* it = item();
        state.disabled = !it->isEnabled() || !it->available();
        state.invisible = !it->isVisible();
        state.focusable = it->focus_item() != nullptr;
        state.focused = it->focus_item() != nullptr && it->focus_item()->hasActiveFocus();
        state.expandable = it->expandable();
        state.expanded = it->expandable() && it->expanded();
        state.collapsed = it->expandable() && !it->expanded();
        state.checkable = it->checkable();
        state.checked = it->checkable() && it->checked();
        state.selected = it->selected();
        if (role() == QAccessible::EditableText) {
            state.editable = true;
            state.passwordEdit = it->masked();
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return item()->name();
            case QAccessible::Value:
                return item()->value();
            case QAccessible::Description:
                return item()->description();
            default:
                return {};
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        const bool text_role = role() == QAccessible::ComboBox || role() == QAccessible::EditableText;
        if (type == QAccessible::TextInterface && text_role) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleObject::interface_cast(type);
    }

    // The value as read-only text without a caret or selection.
    QString text(int start, int end) const override { return item()->value().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(item()->value().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    QStringList actionNames() const override {
        QStringList names;
        if (item()->press_action()) names << pressAction();
        if (item()->expand_action()) names << AccessibleItem::expand_action_name();
        return names;
    }

    void doAction(const QString& name) override { item()->do_action(name); }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};


// What assistive clients see of a slider that takes a value set through its value interface as
// a drag: the item declares `take_accessible_value(value)` (it moves the thumb there and reports
// the new value as a drag's end does) and `step_by(direction)`, and holds `value`, `minimum`,
// `maximum`, `step` and `accessible_label`. The toolkit's own node would write `value` alone,
// which moves the thumb but tells the slider's host nothing.
class ValueSliderInterface final : public ItemNode,
                                   public QAccessibleValueInterface,
                                   public QAccessibleActionInterface {
public:
    explicit ValueSliderInterface(QQuickItem* item) : ItemNode(item) {}

    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickItem* it = quick_item();
        state.disabled = !it->isEnabled();
        state.invisible = !it->isVisible();
        state.focusable = it->activeFocusOnTab();
        state.focused = it->hasActiveFocus();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return quick_item()->property("accessible_label").toString();
        if (kind == QAccessible::Value) return currentValue().toString();
        return {};
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return ItemNode::interface_cast(type);
    }

    QVariant currentValue() const override { return quick_item()->property("value"); }
    void setCurrentValue(const QVariant& value) override {
        if (!quick_item()->isEnabled()) return;
        QMetaObject::invokeMethod(quick_item(), "take_accessible_value", Q_ARG(QVariant, value));
    }
    QVariant maximumValue() const override { return quick_item()->property("maximum"); }
    QVariant minimumValue() const override { return quick_item()->property("minimum"); }
    QVariant minimumStepSize() const override { return quick_item()->property("step"); }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        const int direction = name == increaseAction() ? 1 : name == decreaseAction() ? -1 : 0;
        if (direction != 0) QMetaObject::invokeMethod(quick_item(), "step_by", Q_ARG(QVariant, QVariant(direction)));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

bool takes_value_as_drag(QObject* object) {
    return object->metaObject()->indexOfMethod("take_accessible_value(QVariant)") >= 0;
}

QAccessibleInterface* accessible_item_factory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<AccessibleItem*>(object)) return new AccessibleItemInterface(item);
    if (auto* item = qobject_cast<QQuickItem*>(object); item != nullptr && takes_value_as_drag(item)) {
        return new ValueSliderInterface(item);
    }
    return nullptr;
}

}  // namespace

AccessibleItem::AccessibleItem(QQuickItem* parent) : QQuickItem(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessible_item_factory); });
    // The item's own enabled state (its parent's included) is reported as the disabled state.
    connect(this, &QQuickItem::enabledChanged, this, &AccessibleItem::notify_state);
}

QString AccessibleItem::expand_action_name() { return QStringLiteral("Expand"); }

bool AccessibleItem::do_action(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction() && press_action_) {
        Q_EMIT press_requested();
        return true;
    }
    if (name.compare(expand_action_name(), Qt::CaseInsensitive) == 0 && expand_action_) {
        Q_EMIT expand_requested();
        return true;
    }
    return false;
}

void AccessibleItem::notify_state() {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    changed.disabled = true;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleItem::notify_focus(bool focused) {
    if (!QAccessible::isActive() || window() == nullptr) return;
    // The toolkit tells of focus on the nearest accessible item around the one that holds it:
    // this node when that is the node or lies inside it; else the notice would not name the
    // widget, and the node gives its own.
    // The bridge turns the notice into the focused state's change, and takes that state off the
    // node focused before.
    if (focused && focus_item_ != this && !isAncestorOf(focus_item_)) notify_focus_after_toolkit(this, focus_item_);
}

void notify_focus_after_toolkit(QQuickItem* node, QQuickItem* holder) {
    QMetaObject::invokeMethod(
        node,
        [node = QPointer<QQuickItem>(node), holder = QPointer<QQuickItem>(holder)] {
            if (node == nullptr || holder == nullptr || !holder->hasActiveFocus() || !QAccessible::isActive()) return;
            QAccessibleEvent event(node.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        },
        Qt::QueuedConnection);
}

void AccessibleItem::set_checkable(bool on) {
    if (checkable_ == on) return;
    checkable_ = on;
    Q_EMIT checkable_changed();
    notify_state();
}

void AccessibleItem::set_checked(bool on) {
    if (checked_ == on) return;
    checked_ = on;
    Q_EMIT checked_changed();
    notify_state();
}

void AccessibleItem::set_masked(bool on) {
    if (masked_ == on) return;
    masked_ = on;
    Q_EMIT masked_changed();
}

void AccessibleItem::set_selected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    Q_EMIT selected_changed();
    notify_state();
}

void AccessibleItem::set_role(int role) {
    if (role_ == role) return;
    role_ = role;
    Q_EMIT role_changed();
}

void AccessibleItem::set_name(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    Q_EMIT name_changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleItem::set_value(const QString& value) {
    if (value_ == value) return;
    value_ = value;
    Q_EMIT value_changed();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleItem::set_description(const QString& description) {
    if (description_ == description) return;
    description_ = description;
    Q_EMIT description_changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleItem::set_available(bool available) {
    if (available_ == available) return;
    available_ = available;
    Q_EMIT available_changed();
    notify_state();
}

void AccessibleItem::set_expandable(bool expandable) {
    if (expandable_ == expandable) return;
    expandable_ = expandable;
    Q_EMIT expandable_changed();
    notify_state();
}

void AccessibleItem::set_expanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    Q_EMIT expanded_changed();
    notify_state();
}

void AccessibleItem::set_press_action(bool on) {
    if (press_action_ == on) return;
    press_action_ = on;
    Q_EMIT actions_changed();
}

void AccessibleItem::set_expand_action(bool on) {
    if (expand_action_ == on) return;
    expand_action_ = on;
    Q_EMIT actions_changed();
}

void AccessibleItem::set_focus_item(QQuickItem* item) {
    if (focus_item_ == item) return;
    if (focus_item_ != nullptr) disconnect(focus_item_, &QQuickItem::activeFocusChanged, this, nullptr);
    focus_item_ = item;
    if (item != nullptr) connect(item, &QQuickItem::activeFocusChanged, this, &AccessibleItem::notify_focus);
    Q_EMIT focus_item_changed();
}

}  // namespace orvane::ui
