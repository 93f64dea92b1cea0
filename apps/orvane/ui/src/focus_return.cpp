#include "focus_return.hpp"

#include "keyboard_stroke.hpp"
#include "modal_accessibility.hpp"

#include <cmath>
#include <limits>

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>

namespace orvane::ui {
namespace {

// The box the item stands for in the window: its own, or for a zero-sized focus point (a widget
// that draws its ring around a point of its own) the box of the nearest holder with a size.
QRectF window_box(const QQuickItem& item) {
    const QQuickItem* sized = &item;
    while (sized->parentItem() != nullptr && (sized->width() <= 0 || sized->height() <= 0)) sized = sized->parentItem();
    return sized->mapRectToScene(QRectF(0, 0, sized->width(), sized->height()));
}

struct Nearest {
    QQuickItem* item = nullptr;
    // 0 for a control standing over the point, else how far its centre lies from it.
    double distance = std::numeric_limits<double>::infinity();
    double area = std::numeric_limits<double>::infinity();
};

// The control under `holder` that Tab reaches nearest to `point`: one standing over the point
// (the smallest of those), else the one whose centre lies nearest to it.
void nearest_control(QQuickItem* holder, QPointF point, Nearest& best) {
    for (QQuickItem* child : holder->childItems()) {
        if (!child->isVisible() || !child->isEnabled() || child->opacity() <= 0) continue;
        if (child->activeFocusOnTab()) {
            const QRectF box = window_box(*child);
            const QPointF offset = box.center() - point;
            const double away = box.contains(point) ? 0.0 : std::hypot(offset.x(), offset.y());
            const double area = box.width() * box.height();
            if (away < best.distance || (away == best.distance && area < best.area)) best = {child, away, area};
        }
        nearest_control(child, point, best);
    }
}

}  // namespace

FocusReturn::FocusReturn(QObject* parent) : QObject(parent) {}

bool FocusReturn::inside(const QQuickItem* item, const QQuickItem* outer) {
    for (const QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
        if (up == outer) return true;
    }
    return false;
}

bool FocusReturn::can_take_focus(const QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr || !item->isVisible() || !item->isEnabled()) return false;
    for (const QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
        if (up->opacity() <= 0) return false;
    }
    return true;
}

QQuickItem* FocusReturn::first_tab_stop(QQuickItem* within) {
    if (within == nullptr || within->window() == nullptr || !within->isVisible()) return nullptr;
    // The Tab chain goes on from `within` into its children first; it leaves them once they
    // hold no stop, and comes back round to `within` at the end of the window.
    QQuickItem* item = within;
    for (int step = 0; step < 10000; ++step) {
        item = item->nextItemInFocusChain(true);
        if (item == nullptr || item == within || !inside(item, within)) return nullptr;
        if (item->activeFocusOnTab() && can_take_focus(item)) return item;
    }
    return nullptr;
}

void FocusReturn::remember(QQuickItem* opener) {
    opener_ = opener;
    holders_.clear();
    remembered_ = opener != nullptr;
    if (opener != nullptr) {
        // Up to the window's child that holds it (its loader keeps a FocusReturn): a control of
        // another child never takes the place of one that went with its own child (the sign-in
        // page's, say, gone as the sign-in ended).
        for (QQuickItem* up = opener->parentItem(); up != nullptr; up = up->parentItem()) {
            holders_.emplace_back(up);
            if (up->property("focus_return").isValid()) break;
        }
        centre_ = window_box(*opener).center();
    }
    Q_EMIT opener_changed();
}

void FocusReturn::forget() {
    const bool had = opener_ != nullptr;
    opener_ = nullptr;
    holders_.clear();
    remembered_ = false;
    if (had) Q_EMIT opener_changed();
}

bool FocusReturn::stood_inside(QQuickItem* item) const {
    if (!remembered_ || item == nullptr) return false;
    if (opener_ == item) return true;
    for (const QPointer<QQuickItem>& holder : holders_) {
        if (holder == item) return true;
    }
    return false;
}

QQuickItem* FocusReturn::target(QQuickItem* within) const {
    if (!remembered_) return nullptr;
    if (can_take_focus(opener_) && (within == nullptr || inside(opener_, within))) return opener_;
    // The holders nearest first, up to `within`: the first one still shown with a control in it.
    for (const QPointer<QQuickItem>& holder : holders_) {
        if (holder.isNull()) continue;
        if (holder->window() != nullptr && holder->isVisible()) {
            Nearest best;
            nearest_control(holder.data(), centre_, best);
            if (best.item != nullptr) return best.item;
        }
        if (holder == within) break;
    }
    return nullptr;
}


namespace {

bool is_open_modal(const QQuickItem* loader) {
    return loader->property("modal").toBool() && loader->property("active").toBool();
}

void close_popup(QQuickItem* popup) { QMetaObject::invokeMethod(popup, "close"); }

// Moves `filter`'s key filter from the window it watches to `window` (none: it watches none).
void watch_window(QObject* filter, QPointer<QQuickWindow>& watched, QQuickWindow* window) {
    if (watched == window) return;
    if (watched != nullptr) watched->removeEventFilter(filter);
    watched = window;
    if (window != nullptr) window->installEventFilter(filter);
}

}  // namespace

PopupRule::PopupRule(QObject* parent) : QObject(parent) {}

QQuickItem* PopupRule::open_popup(const QQuickItem* loader) {
    if (loader == nullptr || !loader->property("active").toBool()) return nullptr;
    auto* item = qobject_cast<QQuickItem*>(loader->property("item").value<QObject*>());
    return item != nullptr && item->property("window_popup").toBool() ? item : nullptr;
}

void PopupRule::set_child(QQuickItem* child) {
    if (child_ == child) return;
    disconnect(toggled_);
    disconnect(window_changed_);
    child_ = child;
    if (child != nullptr) {
        const QMetaObject* meta = child->metaObject();
        const int active_changed = meta->indexOfSignal("activeChanged()");
        if (active_changed >= 0) {
            toggled_ = connect(child, meta->method(active_changed), this,
                               metaObject()->method(metaObject()->indexOfMethod("child_toggled()")));
        }
        window_changed_ = connect(child, &QQuickItem::windowChanged, this, &PopupRule::follow_window);
    }
    follow_window(child != nullptr ? child->window() : nullptr);
    Q_EMIT child_changed();
}

void PopupRule::follow_window(QQuickWindow* window) { watch_window(this, window_, window); }

void PopupRule::child_toggled() {
    key_scope_.clear();
    if (open_popup(child_) == nullptr || child_->parentItem() == nullptr) return;
    for (QQuickItem* other : child_->parentItem()->childItems()) {
        if (other == child_) continue;
        if (QQuickItem* popup = open_popup(other)) close_popup(popup);
    }
}

QQuickItem* PopupRule::modal_below() const {
    QQuickItem* top = nullptr;
    for (QQuickItem* other : child_->parentItem()->childItems()) {
        if (other == child_) break;
        if (is_open_modal(other)) top = other;
    }
    return top;
}

bool PopupRule::covered() const {
    const QList<QQuickItem*> children = child_->parentItem()->childItems();
    const qsizetype at = children.indexOf(child_.data());
    for (qsizetype i = at + 1; at >= 0 && i < children.size(); ++i) {
        if (is_open_modal(children.at(i))) return true;
    }
    return false;
}

QQuickItem* PopupRule::destination(QQuickItem* focus, bool forward) const {
    QQuickItem* from = nullptr;
    if (auto* keeper = qobject_cast<FocusReturn*>(child_->property("focus_return").value<QObject*>())) {
        from = keeper->target(modal_below());
    }
    if (from != nullptr && !forward) return from;
    if (from == nullptr) from = focus;
    // The popup's own stops are passed over: it is about to close.
    QQuickItem* next = from;
    for (int step = 0; step < 10000; ++step) {
        next = next->nextItemInFocusChain(forward);
        if (next == nullptr || next == from) return nullptr;
        if (!FocusReturn::inside(next, child_)) return next;
    }
    return nullptr;
}

bool PopupRule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != window_) return false;
    bool forward = true;
    if (!tab_move(*static_cast<QKeyEvent*>(event), forward)) return false;
    QQuickItem* popup = open_popup(child_);
    if (popup == nullptr || popup->property("popup_takes_tab").toBool() || child_->parentItem() == nullptr ||
        covered()) {
        return false;
    }
    QQuickItem* focus = window_->activeFocusItem();
    const bool on_keys = focus != nullptr && !FocusReturn::inside(focus, child_->parentItem());
    const bool holds = focus != nullptr && (FocusReturn::inside(focus, child_) || on_keys);
    if (!holds) {
        // The focus went elsewhere while the popup stayed open: the Tab goes on from there.
        close_popup(popup);
        key_scope_.clear();
        return false;
    }
    // A pick list whose card holds a control of its own besides the rows (the device picker's
    // Refresh): Tab goes from the list's key scope to that control and Shift+Tab from it back
    // to the list, as the card's stops stand right after its trigger: the list, then the control.
    auto* stop = qobject_cast<QQuickItem*>(popup->property("tab_stop_after_keys").value<QObject*>());
    const bool stop_open = stop != nullptr && stop->isVisible() && stop->isEnabled();
    if (stop_open && on_keys && forward) {
        key_scope_ = focus;
        stop->forceActiveFocus(Qt::TabFocusReason);
        return true;
    }
    if (stop_open && focus == stop && !forward && key_scope_ != nullptr && key_scope_->isEnabled()) {
        QQuickItem* keys = key_scope_;
        key_scope_.clear();
        keys->forceActiveFocus(Qt::BacktabFocusReason);
        return true;
    }
    // From a control of the popup to another one: Tab stays inside. A key scope's Tab always
    // leaves (the list's rows are the popup's, the scope's place in the order is not), and so
    // does the Tab of a popup whose own item holds its keys: its rows are the arrows', and a
    // Tab into them would leave the menu open beside a focus that walks its rows.
    // The same for the stop after a key scope: the list's rows behind it are the scope's.
    QQuickItem* next = FocusReturn::inside(focus, child_) && focus != popup && !(stop_open && focus == stop)
                           ? focus->nextItemInFocusChain(forward)
                           : nullptr;
    if (next != nullptr && next != focus && FocusReturn::inside(next, child_)) return false;
    // The Tab leaves the popup: the focus goes on first, so the popup's close leaves it there.
    if (QQuickItem* target = destination(focus, forward)) {
        target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    key_scope_.clear();
    close_popup(popup);
    return true;
}

TabCycle::TabCycle(QObject* parent) : QObject(parent) {}

void TabCycle::set_scope(QQuickItem* scope) {
    if (scope_ == scope) return;
    disconnect(window_changed_);
    scope_ = scope;
    if (scope != nullptr) window_changed_ = connect(scope, &QQuickItem::windowChanged, this, &TabCycle::follow_window);
    follow_window(scope != nullptr ? scope->window() : nullptr);
    Q_EMIT scope_changed();
}

void TabCycle::follow_window(QQuickWindow* window) { watch_window(this, window_, window); }

QQuickItem* TabCycle::wrap_target(QQuickItem* scope, QQuickItem* focus, bool forward) {
    if (scope == nullptr || focus == nullptr || !FocusReturn::inside(focus, scope)) return nullptr;
    const bool holder = focus == scope || (focus->parentItem() == scope && !focus->activeFocusOnTab());
    QQuickItem* next = focus->nextItemInFocusChain(forward);
    if (next != nullptr && next != focus && FocusReturn::inside(next, scope) && next != scope) {
        // Inside: the toolkit moves there itself from a stop; a holder is no stop and moves by hand.
        return holder ? next : nullptr;
    }
    if (!holder && !focus->activeFocusOnTab()) return nullptr;
    // The wrap: the first or the last stop of the dialog.
    QQuickItem* first = FocusReturn::first_tab_stop(scope);
    if (first == nullptr || forward) return first;
    QQuickItem* last = first;
    QQuickItem* item = first;
    for (int step = 0; step < 10000; ++step) {
        item = item->nextItemInFocusChain(true);
        if (item == nullptr || item == first || !FocusReturn::inside(item, scope)) break;
        if (item->activeFocusOnTab() && FocusReturn::can_take_focus(item)) last = item;
    }
    return last;
}

bool TabCycle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != window_ || scope_ == nullptr) return false;
    bool forward = true;
    if (!tab_move(*static_cast<QKeyEvent*>(event), forward)) return false;
    if (!scope_->isVisible() || covered_by_modal(scope_)) return false;
    QQuickItem* target = wrap_target(scope_, window_->activeFocusItem(), forward);
    if (target == nullptr) return false;
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace orvane::ui
