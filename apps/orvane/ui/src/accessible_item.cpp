#include "accessible_item.hpp"

#include "modal_accessibility.hpp"

#include <mutex>

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>

namespace orvane::ui {
namespace {

// The dynamic property by which a popup's frame names the picker whose list it shows.
constexpr char kListFrameOwner[] = "orvane_list_frame_owner";

// Whether a clipping ancestor (a scrolled area's view) shows nothing of `item`: the bridge then
// reports the node as not showing.
bool clipped_out(const QQuickItem* item) {
    const QRectF own(0, 0, item->width(), item->height());
    for (const QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
        if (!up->clip()) continue;
        const QRectF in_view = item->mapRectToItem(up, own);
        if (in_view.bottom() <= 0 || in_view.top() >= up->height() || in_view.right() < 0 ||
            in_view.left() > up->width()) {
            return true;
        }
    }
    return false;
}

// Whether `item` has the toolkit's accessible object of its own: a control makes one as
// accessibility comes on, and any Accessible property set on the item makes one.
bool has_own_accessible(QQuickItem* item) { return accessible_attached(item) != nullptr; }

// The nearest AccessibleItem around `item`, itself included; none when there is none.
const AccessibleItem* enclosing_node(const QQuickItem* item) {
    for (const QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
        if (const auto* node = qobject_cast<const AccessibleItem*>(up)) return node;
    }
    return nullptr;
}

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

protected:
    // Whether the item can be reached: disabled, hidden (or fully transparent) and scrolled
    // out of its view as the nodes of our own kinds tell it.
    QAccessible::State shown_state() const {
        QAccessible::State state;
        const QQuickItem* it = quick_item();
        state.disabled = !it->isEnabled();
        state.invisible = !it->isVisible() || qFuzzyIsNull(it->opacity());
        state.offscreen = clipped_out(it);
        return state;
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
        state.focusable = it->focus_item() != nullptr || it->highlighted();
        state.focused = it->reads_focused();
        state.offscreen = clipped_out(it);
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
        // The default action first, each once.
        QStringList names;
        if (item()->press_action()) names << pressAction();
        if (item()->expand_action()) names << AccessibleItem::expand_action_name();
        if (item()->takes_focus_request()) names << setFocusAction();
        return names;
    }

    void doAction(const QString& name) override {
        if (name == setFocusAction()) {
            item()->take_focus_request();
            return;
        }
        item()->do_action(name);
    }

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
        state.offscreen = clipped_out(it);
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

// What assistive clients see of a text item (the window's texts are all static text) and of an
// item that reads as one (`reads_as_text`): its text, disabled with the control around it (a
// disabled Button's label reads disabled too), never focusable (no text takes the focus), and
// not showing while scrolled out of its view. The toolkit's own node reports every text enabled
// and focusable.
class StaticTextInterface final : public ItemNode, public QAccessibleTextInterface {
public:
    explicit StaticTextInterface(QQuickItem* item) : ItemNode(item) {}

    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickItem* it = quick_item();
        const AccessibleItem* around = enclosing_node(it);
        state.disabled = !it->isEnabled() || (around != nullptr && !around->available());
        state.invisible = !it->isVisible() || qFuzzyIsNull(it->opacity());
        state.offscreen = clipped_out(it);
        // The states the window sets through the attached properties (a wizard's current step
        // reads selected).
        if (QObject* attached = accessible_attached(const_cast<QQuickItem*>(it))) {
            state.selected = attached->property("selected").toBool();
            state.checkable = attached->property("checkable").toBool();
            state.checked = attached->property("checked").toBool();
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return {};
        if (QObject* attached = accessible_attached(quick_item())) {
            if (const QString name = attached->property("name").toString(); !name.isEmpty()) return name;
        }
        return quick_item()->property("text").toString();
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return ItemNode::interface_cast(type);
    }

    // The text interface over the shown text: no caret, no selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return whole().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(whole().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QString whole() const { return text(QAccessible::Name); }
};

// Whether `object` is a text item. The toolkit asks for a text's node while the item is made,
// before its Accessible properties are set, and keeps the first node it gets: every text gets ours.
bool is_text_item(QObject* object) { return object->inherits("QQuickText"); }

// Whether `object` is an item that stands for a text without being one (a widget that draws its
// text inside, a glyph that stands for its button's label): it declares `reads_as_text`. Its
// declared properties exist before the toolkit asks for its node, its Accessible role does not
// yet; the toolkit's own node for such an item reads focusable, takes the focus on request and
// reads showing while it is scrolled out of its view.
// Whether `object` is an item that declares the property `name` (its value does not count).
bool declares(QObject* object, const char* name) {
    return qobject_cast<QQuickItem*>(object) != nullptr && object->metaObject()->indexOfProperty(name) >= 0;
}

bool reads_as_text(QObject* object) { return declares(object, "reads_as_text"); }

// What assistive clients see of an item that only holds other nodes and declares
// `groups_nodes` (a scroll view around a row of controls): an unnamed panel, hidden and
// scrolled out as other nodes are, never focused. The toolkit's node for a control reads
// focused while the focus lies anywhere inside it (a control is a focus scope), beside the
// control that holds it.
class GroupInterface final : public ItemNode {
public:
    explicit GroupInterface(QQuickItem* item) : ItemNode(item) {}

    QAccessible::Role role() const override { return QAccessible::Pane; }
    QAccessible::State state() const override { return shown_state(); }
    QString text(QAccessible::Text) const override { return {}; }
};

// What assistive clients see of a dialog that declares `dialog_node`: a dialog named by its
// Accessible name, which reads focused while the dialog itself or one of the zero-width guards
// at its edges (its direct children) holds the keyboard focus: then the focus is told as the
// dialog's. The toolkit's node reads focused while the focus lies anywhere in a focus scope,
// beside the control inside that holds it, and not at all from a guard inside a plain item.
class DialogInterface final : public ItemNode {
public:
    explicit DialogInterface(QQuickItem* item) : ItemNode(item) {}

    QAccessible::Role role() const override { return QAccessible::Dialog; }
    QAccessible::State state() const override {
        QAccessible::State state = shown_state();
        const QQuickItem* it = quick_item();
        const QQuickItem* focus = it->window() != nullptr ? it->window()->activeFocusItem() : nullptr;
        state.focused = focus != nullptr && (focus == it || (focus->parentItem() == it && focus->width() <= 0));
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return {};
        QObject* attached = accessible_attached(quick_item());
        return attached != nullptr ? attached->property("name").toString() : QString();
    }
};

// What assistive clients see of the frame of a toolkit popup that shows a picker's list (see
// `AccessibleItem::list_frame`): a list named as the picker. The toolkit's node makes a dialog
// of it, which a screen reader announces as "dialog" as the list opens.
class ListFrameInterface final : public ItemNode {
public:
    ListFrameInterface(QQuickItem* item, AccessibleItem* owner) : ItemNode(item), owner_(owner) {}

    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override { return shown_state(); }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && owner_ != nullptr ? owner_->name() : QString();
    }

private:
    QPointer<AccessibleItem> owner_;
};

AccessibleItem* list_frame_owner(QObject* object) {
    return qobject_cast<AccessibleItem*>(object->property(kListFrameOwner).value<QObject*>());
}

bool is_dialog_node(QObject* object) { return declares(object, "dialog_node"); }

bool groups_nodes(QObject* object) { return declares(object, "groups_nodes"); }

bool takes_value_as_drag(QObject* object) {
    return object->metaObject()->indexOfMethod("take_accessible_value(QVariant)") >= 0;
}

QAccessibleInterface* accessible_item_factory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<AccessibleItem*>(object)) return new AccessibleItemInterface(item);
    if (auto* item = qobject_cast<QQuickItem*>(object); item != nullptr && takes_value_as_drag(item)) {
        return new ValueSliderInterface(item);
    }
    if (is_text_item(object) || reads_as_text(object)) return new StaticTextInterface(static_cast<QQuickItem*>(object));
    if (groups_nodes(object)) return new GroupInterface(static_cast<QQuickItem*>(object));
    if (is_dialog_node(object)) return new DialogInterface(static_cast<QQuickItem*>(object));
    if (auto* item = qobject_cast<QQuickItem*>(object); item != nullptr) {
        if (AccessibleItem* owner = list_frame_owner(item)) return new ListFrameInterface(item, owner);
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

bool AccessibleItem::reads_focused() const {
    if (focus_item_ != nullptr && focus_item_->hasActiveFocus()) return focused_row_ == nullptr;
    return highlighted_ && isVisible() && (focus_outside_nodes(window()) || owner_list_holds_keys());
}

bool AccessibleItem::owner_list_holds_keys() const {
    const AccessibleItem* owner = list_owner_;
    return owner != nullptr && owner->expanded_ && owner->focus_item_ != nullptr && owner->focus_item_->hasActiveFocus();
}

bool AccessibleItem::takes_focus_request() const {
    return focus_item_ != nullptr && isEnabled() && !covered_by_modal(this);
}

bool AccessibleItem::take_focus_request() {
    if (!takes_focus_request()) return false;
    focus_item_->forceActiveFocus(Qt::OtherFocusReason);
    return focus_item_->hasActiveFocus();
}

void AccessibleItem::set_opens(bool on) {
    if (opens_ == on) return;
    opens_ = on;
    Q_EMIT opens_changed();
}

void AccessibleItem::set_list_frame(QQuickItem* frame) {
    if (list_frame_ == frame) return;
    if (list_frame_ != nullptr) list_frame_->setProperty(kListFrameOwner, QVariant());
    list_frame_ = frame;
    // Read by the node factory when a client first asks for the frame, which lies outside the
    // window's items until its popup first opens.
    if (frame != nullptr) frame->setProperty(kListFrameOwner, QVariant::fromValue<QObject*>(this));
    Q_EMIT list_frame_changed();
}

void AccessibleItem::set_highlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    Q_EMIT highlighted_changed();
    follow_highlight();
}

void AccessibleItem::follow_highlight() {
    const bool now = highlighted_ && isVisible() && window() != nullptr &&
                     (focus_outside_nodes(window()) || owner_list_holds_keys());
    if (now == highlight_focused_) return;
    highlight_focused_ = now;
    if (list_owner_ != nullptr) list_owner_->follow_list_row(this, now);
    if (!now || !QAccessible::isActive()) return;
    // After the toolkit's own notice for the key scope that took the keys, if it gives one.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<AccessibleItem>(this)] {
            if (self == nullptr || !self->highlight_focused_ || !QAccessible::isActive()) return;
            QAccessibleEvent event(self.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        },
        Qt::QueuedConnection);
}

void AccessibleItem::follow_list_row(AccessibleItem* row, bool stands) {
    if (stands) {
        focused_row_ = row;
        return;
    }
    if (focused_row_ != row) return;
    focused_row_ = nullptr;
    // The list closed on the picker, which kept the keyboard focus all along: the toolkit tells
    // of no move, and a screen reader would still stand on the row that is gone.
    if (focus_item_ != nullptr && focus_item_->hasActiveFocus() && QAccessible::isActive()) {
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<AccessibleItem>(this)] {
                if (self == nullptr || !self->reads_focused() || !QAccessible::isActive()) return;
                QAccessibleEvent event(self.data(), QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            },
            Qt::QueuedConnection);
    }
}

void AccessibleItem::set_list_owner(AccessibleItem* owner) {
    if (list_owner_ == owner) return;
    if (list_owner_ != nullptr) {
        disconnect(owner_expanded_);
        list_owner_->follow_list_row(this, false);
    }
    list_owner_ = owner;
    if (owner != nullptr) {
        owner_expanded_ = connect(owner, &AccessibleItem::expanded_changed, this, &AccessibleItem::follow_highlight);
        // A highlight already told as the focus is not told again.
        if (highlight_focused_) owner->follow_list_row(this, true);
    }
    Q_EMIT list_owner_changed();
    follow_highlight();
}

void AccessibleItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        disconnect(window_focus_);
        if (value.window != nullptr) {
            window_focus_ =
                connect(value.window, &QQuickWindow::activeFocusItemChanged, this, &AccessibleItem::follow_highlight);
        }
        follow_highlight();
    } else if (change == ItemVisibleHasChanged) {
        follow_highlight();
    }
}

bool AccessibleItem::do_action(const QString& name) {
    const bool press = name == QAccessibleActionInterface::pressAction() && press_action_;
    const bool expand = name.compare(expand_action_name(), Qt::CaseInsensitive) == 0 && expand_action_;
    if (!press && !expand) return false;
    // A picker opened by an assistive client takes the keyboard first, as a click on it does:
    // its list then takes the keys from the picker, not from the control that held them, and
    // gives them back to the picker as it closes.
    if (expandable_ && !expanded_) (void)take_focus_request();
    if (press) {
        Q_EMIT press_requested();
    } else {
        Q_EMIT expand_requested();
    }
    return true;
}

void AccessibleItem::tell_focus_anew() {
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<AccessibleItem>(this)] {
            if (self == nullptr || !self->reads_focused() || !QAccessible::isActive()) return;
            if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(self.data())) {
                QAccessibleEvent gone(self.data(), QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&gone);
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
            }
            // The next query makes the new node.
            QAccessibleEvent made(self.data(), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&made);
            QAccessibleEvent focus(self.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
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
    if (focused && !toolkit_names_node()) notify_focus_after_toolkit(this, focus_item_);
}

bool AccessibleItem::toolkit_names_node() const {
    if (focus_item_ == nullptr) return false;
    if (focus_item_ == this) return true;
    // A toolkit control that holds the focus (its combo box) carries an accessible object of its
    // own, hidden from clients or not: the toolkit's notice names the control itself.
    if (has_own_accessible(focus_item_)) return false;
    return isAncestorOf(focus_item_) ||
           (focus_item_->parent() == this && accessible_attached(const_cast<AccessibleItem*>(this)) != nullptr);
}

void AccessibleItem::adopt_focus_item() {
    if (!isComponentComplete() || focus_item_ == nullptr || focus_item_ == this || isAncestorOf(focus_item_)) return;
    // The toolkit names such an item whoever owns it.
    if (has_own_accessible(focus_item_)) return;
    // Only a sibling that its holder owns, and only while this node has the toolkit's attached
    // object (the toolkit's search for the object to name stops there).
    if (focus_item_->parentItem() != parentItem() || focus_item_->parent() != parentItem()) return;
    if (accessible_attached(this) == nullptr) return;
    focus_item_->setParent(this);
}

void AccessibleItem::componentComplete() {
    QQuickItem::componentComplete();
    adopt_focus_item();
}

QQuickItem* node_reading_focused(QQuickWindow& window) {
    QQuickItem* focused = window.activeFocusItem();
    if (focused == nullptr) return nullptr;
    QList<QQuickItem*> pending{window.contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        if (auto* node = qobject_cast<AccessibleItem*>(item); node != nullptr && node->reads_focused()) return node;
        pending.append(item->childItems());
    }
    for (QObject* owner = focused; owner != nullptr; owner = owner->parent()) {
        auto* item = qobject_cast<QQuickItem*>(owner);
        if (item != nullptr && accessible_attached(item) != nullptr) return item;
    }
    return nullptr;
}

namespace {

class FirstActivationNotice final : public QObject {
public:
    explicit FirstActivationNotice(QQuickWindow& window) : QObject(&window), window_(&window) {
        connect(&window, &QWindow::activeChanged, this, &FirstActivationNotice::follow);
    }

private:
    void follow() {
        if (window_ == nullptr || !window_->isActive()) return;
        disconnect(window_, &QWindow::activeChanged, this, nullptr);
        // After the window's own activation notice, so the client knows the window it lies in.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window_ == nullptr || !window_->isActive() || !QAccessible::isActive()) return;
                if (QQuickItem* node = node_reading_focused(*window_); node != nullptr && !covered_by_modal(node)) {
                    QAccessibleEvent event(node, QAccessible::Focus);
                    QAccessible::updateAccessibility(&event);
                }
            },
            Qt::QueuedConnection);
    }

    QPointer<QQuickWindow> window_;
};

}  // namespace

void tell_focus_on_first_activation(QQuickWindow& window) {
    if (window.isActive()) return;
    new FirstActivationNotice(window);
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
    adopt_focus_item();
    Q_EMIT focus_item_changed();
}

}  // namespace orvane::ui
