#include "modal_accessibility.hpp"

#include <mutex>

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvane::ui {
namespace {

const QMetaObject* accessible_attached_type() {
    static const QMetaObject* const attached_type = [] {
        const QMetaType type = QMetaType::fromName("QQuickAccessibleAttached*");
        return type.isValid() ? type.metaObject() : nullptr;
    }();
    return attached_type;
}

bool accessible_attached_type_known() { return accessible_attached_type() != nullptr; }

}  // namespace

QObject* accessible_attached(QQuickItem* item) {
    const QMetaObject* const attached_type = accessible_attached_type();
    if (attached_type == nullptr || item == nullptr) return nullptr;
    static const QQmlAttachedPropertiesFunc attached_function = qmlAttachedPropertiesFunction(nullptr, attached_type);
    return qmlAttachedPropertiesObject(item, attached_function, false);
}

namespace {

constexpr char kMarker[] = "orvane_modal_accessibility";

bool covered(const QQuickItem& item) { return item.property("covered_by_modal").toBool(); }

// Whether the toolkit counts `item` in its accessibility tree: it has the Accessible attached
// object (set in QML, or made by a control) and is not marked ignored. A node the toolkit would
// still hand out for an ignored item (a masked input behind its stand-in) must not be listed.
bool takes_part(QQuickItem* item) {
    if (!accessible_attached_type_known()) return QAccessible::queryAccessibleInterface(item) != nullptr;
    QObject* attached = accessible_attached(item);
    return attached != nullptr && !attached->property("ignored").toBool() &&
           QAccessible::queryAccessibleInterface(item) != nullptr;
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

class ModalWindowInterface final : public QAccessibleObject {
public:
    explicit ModalWindowInterface(QQuickWindow* window) : QAccessibleObject(window) {}

    QQuickWindow* quick_window() const { return static_cast<QQuickWindow*>(object()); }
    QWindow* window() const override { return quick_window(); }

    QList<QQuickItem*> children() const {
        QList<QQuickItem*> out;
        if (QQuickItem* content = quick_window()->contentItem()) accessible_children(content, out);
        return out;
    }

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

QList<QQuickItem*> accessible_child_items(QQuickItem* item) {
    QList<QQuickItem*> out;
    if (item != nullptr) accessible_children(item, out);
    return out;
}

// Tells assistive clients that the window's children changed when a modal child opens or closes.
class ModalReorderNotifier final : public QObject {
    Q_OBJECT
public:
    explicit ModalReorderNotifier(QQuickWindow* window) : QObject(window), window_(window) {}

public Q_SLOTS:
    void notify() {
        if (!QAccessible::isActive() || window_ == nullptr) return;
        QAccessibleEvent event(window_.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }

private:
    QPointer<QQuickWindow> window_;
};

void install_modal_accessibility(QQuickWindow& window) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(modal_window_factory); });
    window.setProperty(kMarker, true);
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
