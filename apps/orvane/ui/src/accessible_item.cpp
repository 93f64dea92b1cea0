#include "accessible_item.hpp"

#include <mutex>

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

namespace orvane::ui {
namespace {

// What assistive clients see of an AccessibleItem: a leaf node with the item's role, texts,
// states and actions. Its parent is the nearest accessible ancestor item, else the window.
class AccessibleItemInterface final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit AccessibleItemInterface(AccessibleItem* item) : QAccessibleObject(item) {}

    AccessibleItem* item() const { return static_cast<AccessibleItem*>(object()); }

    bool isValid() const override { return QAccessibleObject::isValid() && item()->window() != nullptr; }

    QWindow* window() const override { return item()->window(); }

    QAccessibleInterface* parent() const override {
        for (QQuickItem* up = item()->parentItem(); up != nullptr; up = up->parentItem()) {
            // The toolkit hands out interfaces only for items that take part in accessibility.
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up)) return iface;
        }
        return QAccessible::queryAccessibleInterface(item()->window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QRect rect() const override {
        const QQuickItem* it = item();
        if (it->window() == nullptr) return {};
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return QRect(it->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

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
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return item()->name();
            case QAccessible::Value:
                return item()->value();
            default:
                return {};
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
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

QAccessibleInterface* accessible_item_factory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<AccessibleItem*>(object)) return new AccessibleItemInterface(item);
    return nullptr;
}

}  // namespace

AccessibleItem::AccessibleItem(QQuickItem* parent) : QQuickItem(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessible_item_factory); });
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
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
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
    focus_item_ = item;
    Q_EMIT focus_item_changed();
}

}  // namespace orvane::ui
