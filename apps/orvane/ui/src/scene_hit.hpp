// Where a pointer lands in a Qt Quick scene: the search that both the window dump (is a control
// covered?) and the user's steps (what does a click meet?) make, each with its own rule for an
// item that stops the pointer.
#pragma once

#include <functional>

#include <QPointF>

class QQuickItem;

namespace orvane::ui {

// The item a pointer at `point` (scene coordinates) meets first under `root`: the topmost in
// paint order, searched depth first, that contains the point and for which `stops` holds.
// Hidden and fully transparent items are passed over, and so is everything a clipping box
// leaves outside. Null when nothing stops the pointer.
QQuickItem* topmost_item_at(QQuickItem* root, QPointF point, const std::function<bool(const QQuickItem&)>& stops);

}  // namespace orvane::ui
