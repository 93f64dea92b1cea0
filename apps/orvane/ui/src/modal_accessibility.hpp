// What assistive clients see of the main window while a modal child is open: only that child
// and the children stacked above it. The toolkit's own node for a Qt Quick window lists every
// accessible item of the scene, so a screen reader could still read and press the page behind a
// dialog's backdrop; this node leaves out every item whose `covered_by_modal` property is true,
// with all it holds.
#pragma once

#include <QList>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace orvane::ui {

// Gives `window` the filtering node. Call it before anything asks for the window's accessible
// node (the node is made once and then kept). The window's item named "window_content" tells
// through its `modal_child_index` property when the set of covered children changes.
void install_modal_accessibility(QQuickWindow& window);

// The item's Accessible attached object (set in QML, or made by a control), marked ignored or
// not; none when the item has none, or when the toolkit does not name the attached type. With
// `create`, an item without one gets one (none only when the toolkit does not name the type).
QObject* accessible_attached(QQuickItem* item, bool create = false);

// The accessible items directly under `item` as the toolkit's own walk finds them: an item that
// takes part, or else the ones inside it; items covered by a modal child and all they hold are
// left out.
QList<QQuickItem*> accessible_child_items(QQuickItem* item);

// While one lives on the UI thread, accessible_child_items works each item's list out once and
// gives the same list again, to the window's node and to our own nodes alike. For a walk of the
// whole tree that runs in one pass and changes nothing: a node is asked for its count and then
// for each child in turn, and each of those asks would otherwise walk all the items under it
// again. Scopes nest; the lists are forgotten as the outermost ends.
class AccessibleWalk {
public:
    AccessibleWalk();
    ~AccessibleWalk();
    AccessibleWalk(const AccessibleWalk&) = delete;
    AccessibleWalk& operator=(const AccessibleWalk&) = delete;
};

// Whether `item` lies in a child of the window that an open modal child covers.
bool covered_by_modal(const QQuickItem* item);

// Whether the window's keyboard focus lies in no accessible node: a pick list's key scope holds
// it, whose highlighted row then stands for the focus.
bool focus_outside_nodes(const QQuickWindow* window);

}  // namespace orvane::ui
