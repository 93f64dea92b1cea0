#include "modal_accessibility.hpp"

#include <atomic>
#include <mutex>
#include <utility>

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvane::ui {
namespace {

// The toolkit's Accessible attached type, once its type is registered (looked up again until it is).
const QMetaObject* accessible_attached_type() {
    static std::atomic<const QMetaObject*> attached_type = nullptr;
    if (const QMetaObject* known = attached_type.load()) return known;
    const QMetaType type = QMetaType::fromName("QQuickAccessibleAttached*");
    const QMetaObject* found = type.isValid() ? type.metaObject() : nullptr;
    if (found != nullptr) attached_type.store(found);
    return found;
}

}  // namespace

QObject* accessible_attached(QQuickItem* item, bool create) {
    if (item == nullptr) return nullptr;
    // The attached object is a child of the item it is attached to.
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    }
    if (const QMetaObject* const attached_type = accessible_attached_type()) {
        const QQmlAttachedPropertiesFunc attached_function = qmlAttachedPropertiesFunction(nullptr, attached_type);
        return qmlAttachedPropertiesObject(item, attached_function, create);
    }
    return nullptr;
}

namespace {

constexpr char kMarker[] = "orvane_modal_accessibility";

bool covered(const QQuickItem& item) { return item.property("covered_by_modal").toBool(); }

// Whether the toolkit counts `item` in its accessibility tree: it has the Accessible attached
// object (set in QML, or made by a control) and is not marked ignored. A node the toolkit would
// still hand out for an ignored item (a masked input behind its stand-in) must not be listed.
// An empty text (a value a row has not been given, a line with nothing to say yet) is no node
// either: it would be an unnamed label to a screen reader.
bool takes_part(QQuickItem* item) {
    QObject* attached = accessible_attached(item);
    if (attached == nullptr) {
        // A node of our own that sets none of the attached properties.
        return item->inherits("orvane::ui::AccessibleItem") ||
               item->metaObject()->indexOfMethod("take_accessible_value(QVariant)") >= 0;
    }
    if (attached->property("ignored").toBool()) return false;
    if (item->inherits("QQuickText") && attached->property("name").toString().isEmpty() &&
        item->property("text").toString().isEmpty()) {
        return false;
    }
    return QAccessible::queryAccessibleInterface(item) != nullptr;
}

// The accessible items directly under `item` as the toolkit's own walk finds them: an item that
// takes part, or else the ones inside it; covered items and all they hold are left out.
void accessible_children(QQuickItem* item, QList<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (covered(*child)) continue;
        if (takes_part(child)) {
            out.append(child);
        } else {
            accessible_children(child, out);
        }
    }
}

// The lists worked out while an AccessibleWalk lives.
struct ChildListMemo {
    int walks = 0;
    QHash<const QQuickItem*, QList<QQuickItem*>> lists;
};

ChildListMemo& child_list_memo() {
    thread_local ChildListMemo memo;
    return memo;
}

class ModalWindowInterface final : public QAccessibleObject {
public:
    explicit ModalWindowInterface(QQuickWindow* window) : QAccessibleObject(window) {}

    QQuickWindow* quick_window() const { return static_cast<QQuickWindow*>(object()); }
    QWindow* window() const override { return quick_window(); }

    QList<QQuickItem*> children() const { return accessible_child_items(quick_window()->contentItem()); }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto items = children();
        if (index < 0 || index >= items.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(items.at(index));
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        if (iface == nullptr) return -1;
        return static_cast<int>(children().indexOf(qobject_cast<QQuickItem*>(iface->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto items = children();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(*it);
            if (iface != nullptr && !iface->state().invisible && iface->rect().contains(x, y)) return iface;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        for (QQuickItem* item = quick_window()->activeFocusItem(); item != nullptr; item = item->parentItem()) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item)) return iface;
        }
        return nullptr;
    }

    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.active = quick_window() == QGuiApplication::focusWindow();
        state.invisible = !quick_window()->isVisible();
        return state;
    }
    QRect rect() const override {
        const QQuickWindow* w = quick_window();
        return QRect(w->x(), w->y(), w->width(), w->height());
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? quick_window()->title() : QString();
    }
};

QAccessibleInterface* modal_window_factory(const QString&, QObject* object) {
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (window == nullptr || !window->property(kMarker).toBool()) return nullptr;
    return new ModalWindowInterface(window);
}

}  // namespace

bool covered_by_modal(const QQuickItem* item) {
    for (const QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
        if (covered(*up)) return true;
    }
    return false;
}

bool focus_outside_nodes(const QQuickWindow* window) {
    if (window == nullptr) return false;
    for (QQuickItem* item = window->activeFocusItem(); item != nullptr; item = item->parentItem()) {
        if (takes_part(item)) return false;
    }
    return true;
}

AccessibleWalk::AccessibleWalk() { ++child_list_memo().walks; }

AccessibleWalk::~AccessibleWalk() {
    ChildListMemo& memo = child_list_memo();
    if (--memo.walks == 0) memo.lists.clear();
}

QList<QQuickItem*> accessible_child_items(QQuickItem* item) {
    QList<QQuickItem*> out;
    if (item == nullptr) return out;
    ChildListMemo& memo = child_list_memo();
    if (memo.walks > 0) {
        if (const auto known = memo.lists.constFind(item); known != memo.lists.cend()) return *known;
    }
    accessible_children(item, out);
    if (memo.walks > 0) memo.lists.insert(item, out);
    return out;
}

// Tells assistive clients how the window's children changed when a modal child opens or closes:
// each node that left the list is removed and each that came into it is added, as the toolkit
// tells of a node's creation and end. (Its reorder notice reaches the bus malformed.)
class ModalReorderNotifier final : public QObject {
    Q_OBJECT
public:
    explicit ModalReorderNotifier(QQuickWindow* window) : QObject(window), window_(window) { shown_ = listed(); }

public Q_SLOTS:
    void notify() {
        const QList<QPointer<QQuickItem>> now = listed();
        const QList<QPointer<QQuickItem>> before = std::exchange(shown_, now);
        if (!QAccessible::isActive() || window_ == nullptr) return;
        for (const auto& item : before) {
            if (item == nullptr || item->window() == nullptr || now.contains(item)) continue;
            QAccessibleEvent event(item.data(), QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&event);
        }
        for (const auto& item : now) {
            if (item == nullptr || before.contains(item)) continue;
            QAccessibleEvent event(item.data(), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    QList<QPointer<QQuickItem>> listed() const {
        QList<QPointer<QQuickItem>> out;
        if (window_ != nullptr) {
            for (QQuickItem* item : accessible_child_items(window_->contentItem())) out.append(item);
        }
        return out;
    }

    QPointer<QQuickWindow> window_;
    QList<QPointer<QQuickItem>> shown_;
};

// Keeps the keyboard focus inside the topmost modal child however it moves: an assistive
// client's focus request on a covered control, or a Tab that a widget inside leaves to the
// toolkit's own chain, which runs on into the page behind. Focus that lands under the modal goes
// back to where it was inside, or to the modal child itself.
class ModalFocusGuard final : public QObject {
    Q_OBJECT
public:
    explicit ModalFocusGuard(QQuickWindow* window) : QObject(window), window_(window) {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &ModalFocusGuard::follow);
    }

private:
    void follow() {
        QQuickItem* focused = window_ != nullptr ? window_->activeFocusItem() : nullptr;
        if (focused == nullptr) return;
        if (!covered_by_modal(focused)) {
            if (top_modal() != nullptr) inside_ = focused;
            return;
        }
        // Moved after the change that is running now has ended.
        QMetaObject::invokeMethod(this, &ModalFocusGuard::restore, Qt::QueuedConnection);
    }

    void restore() {
        if (window_ == nullptr || window_->activeFocusItem() == nullptr ||
            !covered_by_modal(window_->activeFocusItem())) {
            return;
        }
        QQuickItem* modal = top_modal();
        if (modal == nullptr) return;
        if (inside_ != nullptr && inside_->window() == window_ && modal->isAncestorOf(inside_)) {
            inside_->forceActiveFocus(Qt::OtherFocusReason);
            return;
        }
        QQuickItem* content = modal->property("item").value<QQuickItem*>();
        if (content == nullptr) return;
        if (content->metaObject()->indexOfMethod("take_focus()") >= 0) {
            QMetaObject::invokeMethod(content, "take_focus");
        } else {
            content->forceActiveFocus(Qt::OtherFocusReason);
        }
    }

    // The topmost modal child that is open (its loader), or none.
    QQuickItem* top_modal() const {
        QQuickItem* content =
            window_ != nullptr ? window_->findChild<QQuickItem*>(QStringLiteral("window_content")) : nullptr;
        if (content == nullptr) return nullptr;
        QQuickItem* top = nullptr;
        for (QQuickItem* child : content->childItems()) {
            const bool open = child->property("modal").toBool() && child->property("active").toBool();
            if (open && !covered(*child)) top = child;
        }
        return top;
    }

    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> inside_;
};

void install_modal_accessibility(QQuickWindow& window) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(modal_window_factory); });
    window.setProperty(kMarker, true);
    new ModalFocusGuard(&window);
    QObject* content = window.findChild<QObject*>(QStringLiteral("window_content"));
    if (content == nullptr) return;
    const QMetaObject* meta = content->metaObject();
    const int index = meta->indexOfProperty("modal_child_index");
    if (index < 0 || !meta->property(index).hasNotifySignal()) return;
    auto* notifier = new ModalReorderNotifier(&window);
    QObject::connect(content, meta->property(index).notifySignal(), notifier,
                     notifier->metaObject()->method(notifier->metaObject()->indexOfSlot("notify()")));
}

}  // namespace orvane::ui

#include "modal_accessibility.moc"
