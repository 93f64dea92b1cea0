#include "ui_tree.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
// Qt Quick's own rectangle, for the pen it has (border_of): no public call reads it without
// making one.
#include <QtQuick/private/qquickrectangle_p.h>
#include <QtQuick/private/qquickrectangle_p_p.h>

#include "accessible_item.hpp"
#include "modal_accessibility.hpp"
#include "orvane/ui/list_model.hpp"
#include "scene_hit.hpp"

namespace orvane::ui::tree {
namespace {

using Json = nlohmann::ordered_json;

// Roles named in the tree; other accessible nodes are passed through to their children.
std::optional<std::string> role_name(QAccessible::Role role) {
    switch (role) {
        case QAccessible::StaticText:
            return "text";
        case QAccessible::Button:
            return "button";
        case QAccessible::List:
            return "list";
        case QAccessible::ComboBox:
            return "combo box";
        case QAccessible::RadioButton:
            return "radio button";
        case QAccessible::CheckBox:
            return "check box";
        case QAccessible::Graphic:
            return "image";
        case QAccessible::EditableText:
            return "text input";
        case QAccessible::Slider:
            return "slider";
        default:
            return std::nullopt;
    }
}

bool shown(const QQuickItem& item) { return item.isVisible() && item.opacity() > 0; }

QRectF window_rect(const QQuickItem& item) {
    return QRectF(item.mapToScene(QPointF(0, 0)), QSizeF(item.width(), item.height()));
}

// Visits shown items depth first, children in declaration (tree) order or paint order.
void walk(QQuickItem* item, bool paint_order, const std::function<void(QQuickItem*)>& visit) {
    if (item == nullptr || !shown(*item)) return;
    // Nothing inside a zero-size clipping box can be seen.
    if (item->clip() && (item->width() <= 0 || item->height() <= 0)) return;
    visit(item);
    auto children = item->childItems();
    if (paint_order) {
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    }
    for (auto* child : children) walk(child, paint_order, visit);
}

std::string text_of(QAccessibleInterface& iface, QAccessible::Text kind) { return iface.text(kind).toStdString(); }

Json flag(bool value) { return value ? "true" : "false"; }

// The direction a list, slider or scroll bar runs in, from the item's `orientation` (a list
// view's own, or the one a list or slider built from plain items declares). Qt 6.4's
// accessibility interface has no orientation, so the dump reads it where the widget keeps it.
std::optional<std::string> orientation_of(const QQuickItem& item, std::string_view role) {
    if (role != "list" && role != "slider" && role != "scroll bar") return std::nullopt;
    const QVariant value = item.property("orientation");
    if (!value.isValid()) return std::nullopt;
    switch (value.toInt()) {
        case Qt::Horizontal:
            return "horizontal";
        case Qt::Vertical:
            return "vertical";
        default:
            return std::nullopt;
    }
}

// Whether part of the text's drawn line runs past the left or right edge of a clipping ancestor
// or of the window while the rest shows: a text cut without an ellipsis. Cuts at the top or
// bottom edge are a scrolled list's ordinary state and do not count.
bool cut_at_side(QQuickWindow& window, const QQuickItem& item) {
    const QRectF drawn = item.mapRectToScene(item.boundingRect());
    if (drawn.width() <= 0) return false;
    double left = 0;
    double right = window.width();
    for (const QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
        if (!up->clip()) continue;
        const QRectF box = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        left = std::max(left, box.left());
        right = std::min(right, box.right());
    }
    constexpr double kTolerance = 0.5;
    const bool shows = drawn.right() > left && drawn.left() < right;
    return shows && (drawn.left() < left - kTolerance || drawn.right() > right + kTolerance);
}

// The name of the window's conditional child (a ChildLoader) that holds `item`, if any.
std::optional<std::string> window_child_of(const QQuickItem& item) {
    for (const QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
        if (QByteArray(up->metaObject()->className()).startsWith("ChildLoader")) {
            return up->objectName().toStdString();
        }
    }
    return std::nullopt;
}


// What an elided one-line text shows ("Ada…" of "Ada Lovelace"), as the toolkit's text
// measurement cuts it to the item's width; empty for a text that is not elided.
QString shown_elided(const QQuickItem& item, const QString& text) {
    const int mode = item.property("elide").toInt();
    if (mode == Qt::ElideNone || !item.property("truncated").toBool()) return {};
    const double room = item.width() - item.property("leftPadding").toDouble() - item.property("rightPadding").toDouble();
    return QFontMetricsF(item.property("font").value<QFont>()).elidedText(text, static_cast<Qt::TextElideMode>(mode), room);
}

}  // namespace

Json visible_texts(QQuickWindow& window) {
    Json out = Json::array();
    walk(window.contentItem(), true, [&](QQuickItem* item) {
        QString text;
        if (item->inherits("QQuickTextInput")) {
            text = item->property("displayText").toString();
        } else if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
            text = item->property("text").toString();
        } else {
            return;
        }
        if (text.isEmpty()) return;
        const QRectF rect = window_rect(*item);
        Json entry{{"text", text.toStdString()}, {"x", rect.x()}, {"y", rect.y()}, {"w", rect.width()}, {"h", rect.height()}};
        // An elided text, or one cut at a side, shows less than its text: a reviewer looks for
        // these first.
        if (item->property("truncated").toBool() || cut_at_side(window, *item)) entry["truncated"] = true;
        if (item->inherits("QQuickText")) {
            if (const QString shown = shown_elided(*item, text); !shown.isEmpty()) entry["shown"] = shown.toStdString();
        }
        out.push_back(std::move(entry));
    });
    return out;
}

namespace {

// A shown item in paint order, with the part of the window it may draw in: the horizontal limits
// of every clipping ancestor and the window, and the vertical limits of those that do not
// scroll (a list's rows pass its top and bottom edges as it scrolls).
struct PaintedItem {
    QQuickItem* item = nullptr;
    QRectF full;
    QRectF box;
    QRectF seen;  // every clipping ancestor's limits and the window's: where it can be seen
    double opacity = 1;
};

constexpr double kUnbounded = 1e9;

void collect_painted(QQuickItem* item, const QRectF& box, const QRectF& seen, double opacity,
                     std::vector<PaintedItem>& out) {
    if (item == nullptr || !shown(*item)) return;
    if (item->clip() && (item->width() <= 0 || item->height() <= 0)) return;
    const QRectF full = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    opacity *= item->opacity();
    out.push_back({item, full, box, seen, opacity});
    QRectF inner = box;
    QRectF inner_seen = seen;
    if (item->clip()) {
        inner_seen = seen.intersected(full);
        inner.setLeft(std::max(inner.left(), full.left()));
        inner.setRight(std::min(inner.right(), full.right()));
        inner.setTop(std::max(inner.top(), full.top()));
        inner.setBottom(std::min(inner.bottom(), full.bottom()));
    }
    // A scrolling list's content passes its top and bottom edges, and those of every clip
    // around the list.
    if (item->inherits("QQuickFlickable")) {
        inner.setTop(-kUnbounded);
        inner.setBottom(kUnbounded);
    }
    auto children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto* child : children) collect_painted(child, inner, inner_seen, opacity, out);
}

QColor colour_of(const QObject& object, const char* name) { return object.property(name).value<QColor>(); }

struct DrawnBorder {
    double width = 0;
    QColor color;
};

// The border a rectangle draws: none until its QML sets the border's width or colour. The pen
// is looked at only where the rectangle already has one, never through its `border` property:
// reading that makes Qt Quick give the rectangle a default pen (1 px of black), after which a
// transparent borderless rectangle is no longer left out of the scene but drawn, under the
// OpenGL renderer as an opaque black box at its next repaint.
DrawnBorder border_of(const QQuickItem& item) {
    const auto* rectangle = qobject_cast<const QQuickRectangle*>(&item);
    if (rectangle == nullptr) return {};
    const auto* state = static_cast<const QQuickRectanglePrivate*>(QQuickItemPrivate::get(rectangle));
    const QQuickPen* pen = state->pen;
    // A pen that draws nothing (no colour, under 1 px) is what Qt Quick leaves out too.
    if (pen == nullptr || !pen->isValid()) return {};
    return {pen->width(), pen->color()};
}

// "ring" for an outline (a focus ring, a selection box, a card's border: no fill, a drawn
// border), "highlight" for a tint laid over what lies beneath (hover, pressed and selected
// faces: a fill that lets the surface through); nothing for other items.
std::optional<std::string> shape_kind(const QQuickItem& item) {
    if (!item.inherits("QQuickRectangle")) return std::nullopt;
    const QColor fill = colour_of(item, "color");
    const DrawnBorder border = border_of(item);
    if (fill.alpha() == 0 && border.width > 0 && border.color.alpha() > 0) return "ring";
    if (fill.alpha() > 0 && fill.alpha() < 255) return "highlight";
    return std::nullopt;
}

// An opaque rectangle: whatever it overlaps beneath it is hidden.
bool opaque_cover(const PaintedItem& painted) {
    return painted.item->inherits("QQuickRectangle") && painted.opacity >= 0.999 &&
           colour_of(*painted.item, "color").alpha() == 255;
}

// The item's QML type ("FocusRing", "Rectangle").
std::string qml_type_name(const QQuickItem& item) {
    std::string name = item.metaObject()->className();
    for (const char* mark : {"_QMLTYPE_", "_QML_"}) {
        if (const auto at = name.find(mark); at != std::string::npos) name.resize(at);
    }
    if (name.rfind("QQuick", 0) == 0) name = name.substr(6);
    return name;
}

// The item and its two nearest named ancestors: "settings_tab_1/focus_ring".
std::string shape_item_path(const QQuickItem& item) {
    std::string path = item.objectName().isEmpty() ? qml_type_name(item) : item.objectName().toStdString();
    int named = 0;
    for (const QQuickItem* up = item.parentItem(); up != nullptr && named < 2; up = up->parentItem()) {
        if (up->objectName().isEmpty()) continue;
        path = up->objectName().toStdString() + "/" + path;
        ++named;
    }
    return path;
}

bool boxes_overlap(const QRectF& a, const QRectF& b) {
    constexpr double kTolerance = 0.5;
    const QRectF both = a.intersected(b);
    return both.width() > kTolerance && both.height() > kTolerance;
}

bool box_holds(const QRectF& outer, const QRectF& inner) {
    constexpr double kTolerance = 0.5;
    return inner.left() >= outer.left() - kTolerance && inner.right() <= outer.right() + kTolerance &&
           inner.top() >= outer.top() - kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

// The drawn part of a ring: its four border strips.
std::vector<QRectF> ring_sides(const QRectF& rect, double width) {
    return {QRectF(rect.left(), rect.top(), rect.width(), width), QRectF(rect.left(), rect.bottom() - width, rect.width(), width),
            QRectF(rect.left(), rect.top(), width, rect.height()), QRectF(rect.right() - width, rect.top(), width, rect.height())};
}

bool encloses(const QQuickItem* ancestor, const QQuickItem* item) {
    for (const QQuickItem* up = item; up != nullptr; up = up->parentItem()) {
        if (up == ancestor) return true;
    }
    return false;
}

}  // namespace

Json drawn_shapes(QQuickWindow& window) {
    std::vector<PaintedItem> painted;
    const QRectF whole(0, 0, window.width(), window.height());
    collect_painted(window.contentItem(), whole, whole, 1, painted);
    Json out = Json::array();
    for (size_t i = 0; i < painted.size(); ++i) {
        const PaintedItem& shape = painted[i];
        const auto kind = shape_kind(*shape.item);
        if (!kind || shape.opacity <= 0) continue;
        const QRectF visible = shape.full.intersected(shape.seen);
        if (!boxes_overlap(shape.full, shape.seen)) continue;
        Json entry{{"shape", *kind}, {"item", shape_item_path(*shape.item)}, {"x", shape.full.x()}, {"y", shape.full.y()},
                   {"w", shape.full.width()}, {"h", shape.full.height()}};
        if (!box_holds(shape.box, shape.full)) {
            // Name the clipping ancestor that cuts it, nearest first.
            std::string by;
            bool scrolled = false;
            for (const QQuickItem* up = shape.item->parentItem(); up != nullptr && by.empty(); up = up->parentItem()) {
                scrolled = scrolled || up->inherits("QQuickFlickable");
                if (!up->clip()) continue;
                const QRectF box = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
                if (shape.full.left() < box.left() - 0.5 || shape.full.right() > box.right() + 0.5 ||
                    (!scrolled && (shape.full.top() < box.top() - 0.5 || shape.full.bottom() > box.bottom() + 0.5))) {
                    by = shape_item_path(*up);
                }
            }
            entry["cut"] = "clip";
            entry["by"] = by.empty() ? std::string("window") : by;
        } else {
            // What the widget draws over its own face (its label, glyph, badge) belongs to it:
            // only items outside the shape's parent can cover it.
            const QQuickItem* owner = shape.item->parentItem();
            const auto layer = window_child_of(*shape.item);
            const DrawnBorder border = border_of(*shape.item);
            const std::vector<QRectF> drawn = *kind == "ring" ? ring_sides(visible, border.width) : std::vector<QRectF>{visible};
            for (size_t j = i + 1; j < painted.size(); ++j) {
                const PaintedItem& above = painted[j];
                if (encloses(owner, above.item) || !opaque_cover(above)) continue;
                // A dialog or menu over the page hides what lies beneath it, cut or not.
                if (window_child_of(*above.item) != layer) continue;
                const QRectF cover = above.full.intersected(above.seen);
                if (box_holds(cover, visible)) continue;  // hidden whole, as under a dialog
                if (std::none_of(drawn.begin(), drawn.end(), [&](const QRectF& part) { return boxes_overlap(part, cover); })) continue;
                entry["cut"] = "cover";
                entry["by"] = shape_item_path(*above.item);
                break;
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

Json keyboard_focus(QQuickWindow& window) {
    Json out{{"child", nullptr}, {"item", nullptr}, {"name", nullptr}};
    QQuickItem* focused = window.activeFocusItem();
    if (focused == nullptr) return out;
    if (const auto child = window_child_of(*focused)) out["child"] = *child;
    for (const QQuickItem* up = focused; up != nullptr; up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            out["item"] = up->objectName().toStdString();
            break;
        }
    }
    // The name a screen reader gets: the node that stands for the focus (a widget's zero-width
    // key point speaks through the node that names it as its focus item, which is no ancestor of
    // the point's), else the nearest named ancestor.
    if (QQuickItem* node = node_reading_focused(window); node != nullptr) {
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(node); iface != nullptr && iface->isValid()) {
            if (const QString name = iface->text(QAccessible::Name); !name.isEmpty()) {
                out["name"] = name.toStdString();
                return out;
            }
        }
    }
    for (QQuickItem* up = focused; up != nullptr; up = up->parentItem()) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up);
        if (iface == nullptr || !iface->isValid()) continue;
        if (const QString name = iface->text(QAccessible::Name); !name.isEmpty()) {
            out["name"] = name.toStdString();
            break;
        }
    }
    return out;
}

namespace {

// Visits the shown accessible nodes as an assistive client sees them (ignored items left out),
// depth first in tree order.
void walk_accessible(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*, QQuickItem*)>& visit) {
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child == nullptr || !child->isValid()) continue;
        auto* item = qobject_cast<QQuickItem*>(child->object());
        if (item == nullptr || !item->isVisible() || item->opacity() <= 0 || child->state().invisible) continue;
        visit(child, item);
        walk_accessible(child, visit);
    }
}

void walk_accessible(QQuickWindow& window, const std::function<void(QAccessibleInterface*, QQuickItem*)>& visit) {
    // One pass that changes nothing: each item's list of accessible children is worked out once.
    const AccessibleWalk walk;
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window)) walk_accessible(root, visit);
}

}  // namespace

Json accessibility_tree(QQuickWindow& window) {
    Json out = Json::array();
    walk_accessible(window, [&](QAccessibleInterface* iface, QQuickItem* item) {
        const auto role = role_name(iface->role());
        if (!role) return;
        const auto state = iface->state();
        const QRectF rect = window_rect(*item);
        Json node{{"role", *role},
                  {"name", text_of(*iface, QAccessible::Name)},
                  {"enabled", flag(item->isEnabled() && !state.disabled)}};
        Json actions = Json::array();
        if (auto* action = iface->actionInterface()) {
            for (const auto& name : action->actionNames()) {
                // Moving focus is the platform's offer, not an action of the widget.
                if (name == QAccessibleActionInterface::setFocusAction()) continue;
                const std::string action_name = name.toLower().toStdString();
                if (std::find(actions.begin(), actions.end(), action_name) == actions.end()) actions.push_back(action_name);
            }
        }
        node["actions"] = actions;
        node["x"] = rect.x();
        node["y"] = rect.y();
        node["w"] = rect.width();
        node["h"] = rect.height();
        // Which of the window's conditional children holds the node (a dialog, a menu, the shell).
        if (const auto child = window_child_of(*item)) node["child"] = *child;
        if (const auto orientation = orientation_of(*item, *role)) node["orientation"] = *orientation;
        if (state.checkable) node["checked"] = flag(state.checked);
        if (state.expandable) node["expanded"] = flag(state.expanded);
        if (const auto* accessible = qobject_cast<const AccessibleItem*>(item); accessible != nullptr && accessible->opens()) {
            node["opens"] = flag(true);
        }
        if (*role == "text input" || *role == "combo box") node["value"] = text_of(*iface, QAccessible::Value);
        // A password field (screen readers leave its typed keys unspoken).
        if (*role == "text input" && state.passwordEdit) node["masked"] = flag(true);
        if (auto* value = iface->valueInterface(); value != nullptr && *role == "slider") {
            node["value"] = to_json(value->currentValue());
            node["minimum"] = to_json(value->minimumValue());
            node["maximum"] = to_json(value->maximumValue());
        }
        out.push_back(std::move(node));
    });
    return out;
}

namespace {

// Whether the item paints over its inside: a rectangle without fill draws only its border.
bool draws_inside(const QQuickItem& item) {
    if (!item.flags().testFlag(QQuickItem::ItemHasContents)) return false;
    if (!item.inherits("QQuickRectangle")) return true;
    return item.property("color").value<QColor>().alpha() > 0;
}

// What stops the pointer for the dump: an item that draws or takes the mouse.
QQuickItem* item_at(QQuickItem* root, QPointF point) {
    return topmost_item_at(root, point, [](const QQuickItem& item) {
        return draws_inside(item) || item.acceptedMouseButtons() != Qt::NoButton;
    });
}

// Whether nothing outside the node's own item lies over its centre (a dialog's scrim covers
// the page beneath it).
bool uncovered(QQuickWindow& window, const AccessibleNode& node) {
    // Popups live in the window's overlay, beside the content item: search from the root.
    QQuickItem* root = window.contentItem();
    while (root->parentItem() != nullptr) root = root->parentItem();
    QQuickItem* hit = item_at(root, node.rect.center());
    // An accessibility stand-in that neither draws nor takes the mouse speaks for its parent.
    QQuickItem* owner = node.item;
    if (!draws_inside(*owner) && owner->acceptedMouseButtons() == Qt::NoButton && owner->parentItem() != nullptr) {
        owner = owner->parentItem();
    }
    return hit == nullptr || hit == owner || owner->isAncestorOf(hit);
}

}  // namespace

std::optional<AccessibleNode> find_accessible(QQuickWindow& window, const std::string& name, bool with_action,
                                              std::optional<QAccessible::Role> role) {
    // A text often carries the same name as the control it labels elsewhere on the page: the
    // first node that can be pressed wins over the first that cannot, and one a user can reach
    // wins over one a dialog covers.
    std::optional<AccessibleNode> found;
    std::optional<AccessibleNode> pressable;
    std::optional<AccessibleNode> reachable;
    walk_accessible(window, [&](QAccessibleInterface* iface, QQuickItem* item) {
        if (reachable || !role_name(iface->role())) return;
        if (role && iface->role() != *role) return;
        if (text_of(*iface, QAccessible::Name) != name) return;
        auto* actions = iface->actionInterface();
        QStringList names = actions != nullptr ? actions->actionNames() : QStringList();
        // Moving focus is the platform's offer, not an action of the widget.
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        if (with_action && names.isEmpty()) return;
        const AccessibleNode node{item, iface, window_rect(*item)};
        if (names.contains(QAccessibleActionInterface::pressAction())) {
            if (uncovered(window, node)) {
                reachable = node;
            } else if (!pressable) {
                pressable = node;
            }
        } else if (!found) {
            found = node;
        }
    });
    if (reachable) return reachable;
    return pressable ? pressable : found;
}

Json to_json(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return nullptr;
    if (value.metaType() == QMetaType::fromType<QJSValue>()) return to_json(value.value<QJSValue>().toVariant());
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return value.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            if (number == static_cast<double>(static_cast<long long>(number))) return static_cast<long long>(number);
            return number;
        }
        case QMetaType::QString:
            return value.toString().toStdString();
        case QMetaType::QColor:
            return value.value<QColor>().name(QColor::HexArgb).toStdString();
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            Json out = Json::array();
            for (const auto& item : value.toList()) out.push_back(to_json(item));
            return out;
        }
        case QMetaType::QVariantMap: {
            Json out = Json::object();
            const auto map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) out[it.key().toStdString()] = to_json(it.value());
            return out;
        }
        case QMetaType::QObjectStar: {
            if (auto* list = qobject_cast<ListModel*>(value.value<QObject*>())) {
                Json out = Json::array();
                for (const auto& row : list->rows()) {
                    if (row.size() == 1) {
                        out.push_back(to_json(row.front()));
                    } else {
                        Json cells = Json::array();
                        for (const auto& cell : row) cells.push_back(to_json(cell));
                        out.push_back(std::move(cells));
                    }
                }
                return out;
            }
            return nullptr;
        }
        default:
            return value.toString().toStdString();
    }
}

QVariant to_variant(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return static_cast<int>(value.get<long long>());
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return QString::fromStdString(value.get<std::string>());
        case Json::value_t::array: {
            QVariantList list;
            for (const auto& item : value) list.append(to_variant(item));
            return list;
        }
        case Json::value_t::object: {
            QVariantMap map;
            for (const auto& [key, item] : value.items()) map.insert(QString::fromStdString(key), to_variant(item));
            return map;
        }
        default:
            return {};
    }
}

}  // namespace orvane::ui::tree
