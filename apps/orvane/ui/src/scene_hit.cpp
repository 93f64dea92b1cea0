/*
 * Walks each item's children from the top of the paint order down, trying descendants before the
 * item itself; `root` only starts the search and is never returned.
 */
#include "scene_hit.hpp"

#include <algorithm>

#include <QQuickItem>

namespace orvane::ui {

QQuickItem* topmost_item_at(QQuickItem* root, QPointF point, const std::function<bool(const QQuickItem&)>& stops) {
    QList<QQuickItem*> children = root->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        QQuickItem* candidate = *child;
        if (!candidate->isVisible() || candidate->opacity() <= 0) continue;
        const bool inside = candidate->contains(candidate->mapFromScene(point));
        // Without clipping, children may stick out of their parent, so a miss still searches them.
        if (!inside && candidate->clip()) continue;
        if (QQuickItem* deeper = topmost_item_at(candidate, point, stops)) return deeper;
        if (inside && stops(*candidate)) return candidate;
    }
    return nullptr;
}

}  // namespace orvane::ui
