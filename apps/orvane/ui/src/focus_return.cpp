#include "focus_return.hpp"

#include <cmath>
#include <limits>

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
        for (QQuickItem* up = opener->parentItem(); up != nullptr; up = up->parentItem()) holders_.emplace_back(up);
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

}  // namespace orvane::ui
