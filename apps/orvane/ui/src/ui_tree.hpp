// What a shown window presents, as JSON: the visible texts, the accessibility tree and reported
// values. orvane-ui-shot writes them to its files; the program's test control channel dumps them.
#pragma once

#include <optional>
#include <string>

#include <QAccessible>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <nlohmann/json.hpp>

class QQuickItem;
class QQuickWindow;
class QAccessibleInterface;

namespace orvane::ui::tree {

// Every visible text item in paint order: {"text", "x", "y", "w", "h"} in window coordinates.
// Input fields give their displayed (masked) text.
nlohmann::ordered_json visible_texts(QQuickWindow& window);

// Every shown highlight (a translucent face: hover, pressed, selected) and ring (an outline with
// no fill: focus rings, selection boxes, borders) in paint order: {"shape": "highlight" or
// "ring", "item": the item and its two nearest named ancestors, "x", "y", "w", "h"} in window
// coordinates, plus "cut": "clip" and "by": the clipping ancestor (or "window") where part of it
// lies outside a clipping ancestor, or "cut": "cover" and "by": the item where an opaque item
// outside the shape's own widget is drawn over part of it. Cuts at the top or bottom edge of a
// scrolling list are its ordinary state and do not count; a shape hidden whole (under a dialog,
// scrolled out of view) is no cut either.
nlohmann::ordered_json drawn_shapes(QQuickWindow& window);

// The accessible nodes of the shown items in tree order, with the roles named here.
nlohmann::ordered_json accessibility_tree(QQuickWindow& window);

// Where the keyboard focus is: {"child": the window's conditional child that holds the focused
// item, or null for an item of the window's own (a pick list's key scope), "item": the object
// name of the focused item or of its nearest named ancestor, "name": the accessible name a screen
// reader gets, that of the node standing for the focus (the node that names the focused item as
// its focus item, or the nearest accessible owner), else of the nearest ancestor that has one};
// each null where there is none.
nlohmann::ordered_json keyboard_focus(QQuickWindow& window);

struct AccessibleNode {
    QQuickItem* item = nullptr;
    QAccessibleInterface* iface = nullptr;
    QRectF rect;  // window coordinates
};

// The shown accessible node named `name`, in tree order: with `with_action`, the first that offers
// an action; else the first that offers a press action, or failing that the first so named.
// `role`, when given, skips nodes of other roles (a slider and the label that names it).
std::optional<AccessibleNode> find_accessible(QQuickWindow& window, const std::string& name, bool with_action = false,
                                              std::optional<QAccessible::Role> role = std::nullopt);

// A value as JSON: colours "#aarrggbb", lists and list models as arrays.
nlohmann::ordered_json to_json(const QVariant& value);

// A scenario value as a QVariant (arrays as lists, objects as maps).
QVariant to_variant(const nlohmann::ordered_json& value);

}  // namespace orvane::ui::tree
