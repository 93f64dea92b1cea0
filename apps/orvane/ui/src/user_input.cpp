#include "orvane/ui/user_input.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QColor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestsystem.h>
#include <fmt/format.h>

#include "keyboard_stroke.hpp"
#include "modal_accessibility.hpp"
#include "scene_hit.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace user_steps {
namespace {

// Why an item cannot be acted on, from the nearest to usable to the farthest.
enum class Block : std::uint8_t { none, disabled, covered, out_of_view, covered_by_modal, hidden };

// An item of the window that carries the name looked for.
struct Candidate {
    QQuickItem* item = nullptr;
    bool text = false;     // a static text or an image: taken only when no control carries the name
    bool ignored = false;  // left out for assistive clients (a masked input behind its stand-in)
};

struct Verdict {
    Block block = Block::none;
    QPointF point;        // where a click goes (window coordinates), when not blocked
    std::string covering;  // what lies over it, for covered and covered_by_modal
};

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QQuickWindow* quick_window_of(const MainWindow& window) {
    return qobject_cast<QQuickWindow*>(WindowAccess::ui_root(window));
}

// The topmost item of the scene: the window's content item and, beside it, the overlay.
QQuickItem* scene_root(QQuickWindow& window) {
    QQuickItem* root = window.contentItem();
    while (root->parentItem() != nullptr) root = root->parentItem();
    return root;
}

// Visits every item under `item`, shown or not, in tree order.
void visit_all(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    visit(item);
    for (QQuickItem* child : item->childItems()) visit_all(child, visit);
}

bool is_child_loader(const QQuickItem& item) {
    return QByteArray(item.metaObject()->className()).startsWith("ChildLoader");
}

// The window's conditional child (a ChildLoader) that holds `item`.
const QQuickItem* child_loader_of(const QQuickItem& item) {
    for (const QQuickItem* up = &item; up != nullptr; up = up->parentItem()) {
        if (is_child_loader(*up)) return up;
    }
    return nullptr;
}

// The topmost modal child that exists: the one that covers the others.
std::string top_modal_child(QQuickWindow& window) {
    std::string name = "a dialog";
    visit_all(scene_root(window), [&](QQuickItem* item) {
        if (is_child_loader(*item) && item->property("modal").toBool() && item->property("active").toBool()) {
            name = item->objectName().toStdString();
        }
    });
    return name;
}

bool painted(const QQuickItem& item) {
    for (const QQuickItem* up = &item; up != nullptr; up = up->parentItem()) {
        if (up->opacity() <= 0) return false;
        // Nothing inside a zero-size clipping box is painted (the stand-ins of masked inputs).
        if (up != &item && up->clip() && (up->width() <= 0 || up->height() <= 0)) return false;
    }
    return item.isVisible() && item.width() > 0 && item.height() > 0;
}

// The part of the item a pointer can meet: inside the window and every box that clips it.
QRectF reachable_part(QQuickWindow& window, const QQuickItem& item) {
    QRectF part = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    part &= QRectF(0, 0, window.width(), window.height());
    for (const QQuickItem* up = item.parentItem(); up != nullptr && !part.isEmpty(); up = up->parentItem()) {
        if (up->clip()) part &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return part;
}

// Whether the item draws over its inside (a rectangle without fill draws only its border; a
// text lets the pointer through to what lies under it).
bool opaque(const QQuickItem& item) {
    if (!item.flags().testFlag(QQuickItem::ItemHasContents)) return false;
    if (item.inherits("QQuickText")) return false;
    if (!item.inherits("QQuickRectangle")) return true;
    return item.property("color").value<QColor>().alpha() > 0;
}

// Whether `item` is a see-through fill of a window child that lets the pointer through (the
// installing notice's dimmed backdrop): the page shows beneath it and a click goes past it.
bool see_through(const QQuickItem& item) {
    if (!item.inherits("QQuickRectangle") || item.property("color").value<QColor>().alpha() == 255) return false;
    const QQuickItem* child = child_loader_of(item);
    const auto* content = child != nullptr ? child->property("item").value<QQuickItem*>() : nullptr;
    return content != nullptr && content->property("passes_pointer").toBool();
}

// The item a click at `point` (scene coordinates) meets first under `item`: the topmost that
// takes the mouse while enabled or draws over its inside; null when none does.
QQuickItem* hit_at(QQuickItem* item, QPointF point) {
    return topmost_item_at(item, point, [](const QQuickItem& candidate) {
        const bool takes_mouse = candidate.acceptedMouseButtons() != Qt::NoButton && candidate.isEnabled();
        return takes_mouse || (opaque(candidate) && !see_through(candidate));
    });
}

// Whether a click that `hit` takes acts for the stand-in `item`: the mouse area of the control
// the stand-in is part of, declared beside it in the same component (a row's whole-row mouse
// area, a sibling of the box that holds the row's accessible node), whose press is the press
// the stand-in names. A mouse area of anything else, a scrim or another control, does not.
bool acts_for(const QQuickItem& hit, const QQuickItem& item) {
    if (hit.acceptedMouseButtons() == Qt::NoButton || !hit.isEnabled()) return false;
    const QQmlContext* own = QQmlEngine::contextForObject(&item);
    if (own == nullptr || QQmlEngine::contextForObject(&hit) != own) return false;
    // It lies beside the stand-in: a child of one of the stand-in's ancestors.
    return hit.parentItem() != nullptr && hit.parentItem()->isAncestorOf(&item);
}

// What lies over a control: the window's child that holds it, and the nearest named item
// ("SettingsDialog's card_border").
std::string describe(const QQuickItem& item) {
    std::string own = item.metaObject()->className();
    for (const QQuickItem* up = &item; up != nullptr && !is_child_loader(*up); up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            own = up->objectName().toStdString();
            break;
        }
    }
    const QQuickItem* child = child_loader_of(item);
    if (child == nullptr || child->objectName().isEmpty()) return own;
    return fmt::format("{}'s {}", child->objectName().toStdString(), own);
}

Verdict judge(QQuickWindow& window, QQuickItem& item) {
    Verdict verdict;
    if (!painted(item)) {
        // A masked input's stand-in is never painted; the input it speaks for is judged instead.
        verdict.block = Block::hidden;
        return verdict;
    }
    if (const QQuickItem* child = child_loader_of(item); child != nullptr && child->property("covered_by_modal").toBool()) {
        verdict.block = Block::covered_by_modal;
        verdict.covering = top_modal_child(window);
        return verdict;
    }
    const QRectF part = reachable_part(window, item);
    if (part.isEmpty()) {
        verdict.block = Block::out_of_view;
        return verdict;
    }
    verdict.point = part.center();
    QQuickItem* hit = hit_at(scene_root(window), verdict.point);
    // An accessibility stand-in that neither draws nor takes the mouse speaks for the control
    // around it (a row's field and the mouse area beside the stand-in).
    const QQuickItem* owner = &item;
    const bool takes_mouse = item.acceptedMouseButtons() != Qt::NoButton;
    const bool stand_in = !opaque(item) && !takes_mouse;
    if (stand_in && item.parentItem() != nullptr) owner = item.parentItem();
    const bool reaches = hit == nullptr || hit == owner || owner->isAncestorOf(hit) || hit->isAncestorOf(&item) ||
                         (stand_in && acts_for(*hit, item));
    if (!reaches) {
        verdict.block = Block::covered;
        verdict.covering = describe(*hit);
        return verdict;
    }
    if (!item.isEnabled()) verdict.block = Block::disabled;
    return verdict;
}

std::string refusal(std::string_view name, const Verdict& verdict) {
    switch (verdict.block) {
        case Block::none: break;
        case Block::disabled: return fmt::format("\"{}\" is disabled", name);
        case Block::covered: return fmt::format("\"{}\" is covered by {}", name, verdict.covering);
        case Block::out_of_view: return fmt::format("\"{}\" is scrolled out of view", name);
        case Block::covered_by_modal: return fmt::format("\"{}\" is covered by the modal {}", name, verdict.covering);
        case Block::hidden: return fmt::format("\"{}\" is hidden", name);
    }
    return {};
}

enum class Kind : std::uint8_t { control, entry, field };

bool name_matches(Kind kind, const QString& accessible_name, const QString& wanted) {
    if (accessible_name == wanted) return true;
    // A row's name adds its subtitle and its selected mark after " · ".
    return kind == Kind::entry && accessible_name.startsWith(wanted + QStringLiteral(" · "));
}

// The items that carry `name`, by accessible name or, when none does, by object name.
std::vector<Candidate> candidates(QQuickWindow& window, Kind kind, const QString& name) {
    std::vector<Candidate> by_name;
    std::vector<Candidate> by_object_name;
    visit_all(scene_root(window), [&](QQuickItem* item) {
        if (item->objectName() == name) by_object_name.push_back({item, false, false});
        QObject* attached = accessible_attached(item);
        if (attached == nullptr) return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (iface == nullptr || !name_matches(kind, iface->text(QAccessible::Name), name)) return;
        const QAccessible::Role role = iface->role();
        if (kind == Kind::field && role != QAccessible::EditableText) return;
        const bool text = role == QAccessible::StaticText || role == QAccessible::Graphic;
        by_name.push_back({item, text, attached->property("ignored").toBool()});
    });
    if (by_name.empty()) return by_object_name;
    // Texts count only where no control carries the name (a label beside the control it names).
    if (std::any_of(by_name.begin(), by_name.end(), [](const Candidate& c) { return !c.text; })) {
        std::erase_if(by_name, [](const Candidate& c) { return c.text; });
    }
    return by_name;
}

struct Target {
    QQuickItem* item = nullptr;
    QPointF point;
};

// The window a step acts on, or why it cannot take one: nothing shown, or minimised.
std::expected<QQuickWindow*, std::string> shown_window(MainWindow& window) {
    QQuickWindow* quick = quick_window_of(window);
    if (quick == nullptr) return std::unexpected(std::string("the window shows nothing"));
    if (!quick->isVisible() || quick->windowStates().testFlag(Qt::WindowMinimized)) {
        return std::unexpected(std::string("the window is not shown"));
    }
    return quick;
}

// The item to act on, or why none can be.
std::expected<Target, std::string> find_target(MainWindow& window, Kind kind, std::string_view name) {
    const auto shown = shown_window(window);
    if (!shown) return std::unexpected(shown.error());
    QQuickWindow* quick = *shown;
    const auto found = candidates(*quick, kind, qtext(name));
    if (found.empty()) {
        return std::unexpected(fmt::format("no {} is named \"{}\"", kind == Kind::field ? "text field" : "control", name));
    }
    // The first usable one that assistive clients see, then one they do not; else the nearest.
    std::optional<Target> usable_ignored;
    std::optional<Verdict> nearest;
    for (const Candidate& candidate : found) {
        const Verdict verdict = judge(*quick, *candidate.item);
        if (verdict.block == Block::none) {
            if (!candidate.ignored) return Target{candidate.item, verdict.point};
            if (!usable_ignored) usable_ignored = Target{candidate.item, verdict.point};
        } else if (!nearest || verdict.block < nearest->block) {
            nearest = verdict;
        }
    }
    if (usable_ignored) return *usable_ignored;
    return std::unexpected(refusal(name, *nearest));
}

// The text field to type into: one that takes text (a read-only field takes the click and the
// focus but no text).
std::expected<Target, std::string> find_field(MainWindow& window, std::string_view name) {
    auto target = find_target(window, Kind::field, name);
    if (target && target->item->property("readOnly").toBool()) {
        return std::unexpected(fmt::format("\"{}\" is read-only", name));
    }
    return target;
}

// The items carrying `name` that a user could bring into view with the wheel (shown, not behind
// a modal child), with their verdicts; or why there are none.
std::expected<std::vector<std::pair<QQuickItem*, Verdict>>, std::string> scroll_targets(QQuickWindow& window,
                                                                                      std::string_view name) {
    const auto found = candidates(window, Kind::entry, qtext(name));
    if (found.empty()) return std::unexpected(fmt::format("nothing is named \"{}\"", name));
    std::vector<std::pair<QQuickItem*, Verdict>> targets;
    std::optional<Verdict> nearest;
    for (const Candidate& candidate : found) {
        const Verdict verdict = judge(window, *candidate.item);
        if (verdict.block == Block::hidden || verdict.block == Block::covered_by_modal) {
            if (!nearest || verdict.block < nearest->block) nearest = verdict;
            continue;
        }
        targets.emplace_back(candidate.item, verdict);
    }
    if (targets.empty()) return std::unexpected(refusal(name, *nearest));
    return targets;
}

// The nearest scrolling area around the item: a Flickable, the viewport of lists and pages.
QQuickItem* scrolling_area_of(const QQuickItem& item) {
    for (QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable")) return up;
    }
    return nullptr;
}

// Whether `part` lies in `view` as a user reads it: whole, or, taller than the view, filling
// some of it.
bool lies_in(const QRectF& part, const QRectF& view) {
    constexpr double kSlack = 0.5;
    if (part.height() > view.height()) return part.bottom() > view.top() && part.top() < view.bottom();
    return part.top() >= view.top() - kSlack && part.bottom() <= view.bottom() + kSlack;
}

// One notch of the wheel at `point` (window coordinates), as a mouse wheel reports it (an
// angle of 15 degrees, 120 eighths; no pixel delta); positive turns the content down into view
// from above, negative from below.
void wheel(QQuickWindow& window, QPointF point, int eighths) {
    QTest::mouseMove(&window, point.toPoint());
    QWheelEvent event(point, window.mapToGlobal(point), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &event);
}

// A click on the control as a user's pointer gives it: the pointer comes to the control's
// place, then the button goes down and up where the control is at that moment. The pointer's
// move lets the window run what it has queued (its hover, a reply's lists, a scroll), which can
// move the control or put something over it, so the control is looked for again after the move,
// and nothing runs between that look and the press: a click never lands where the control was.
std::expected<Target, std::string> click_target(MainWindow& window, Kind kind, std::string_view name) {
    auto target = kind == Kind::field ? find_field(window, name) : find_target(window, kind, name);
    if (!target) return std::unexpected(target.error());
    QQuickWindow& quick = *quick_window_of(window);
    QTest::mouseMove(&quick, target->point.toPoint());
    target = kind == Kind::field ? find_field(window, name) : find_target(window, kind, name);
    if (!target) return std::unexpected(target.error());
    QTest::mouseClick(&quick, Qt::LeftButton, Qt::NoModifier, target->point.toPoint());
    return target;
}

}  // namespace
}  // namespace user_steps

std::expected<void, std::string> press_control(MainWindow& window, std::string_view name) {
    const auto clicked = user_steps::click_target(window, user_steps::Kind::control, name);
    if (!clicked) return std::unexpected(clicked.error());
    return {};
}

std::expected<void, std::string> choose_entry(MainWindow& window, std::string_view title) {
    const auto clicked = user_steps::click_target(window, user_steps::Kind::entry, title);
    if (!clicked) return std::unexpected(clicked.error());
    return {};
}

// How long a field may take to show its text selected after Ctrl+A (the accessibility bus's round
// trip on a busy machine).
constexpr int kSelectionWait = 10000;

std::expected<void, std::string> type_into(MainWindow& window, std::string_view name, std::string_view text) {
    const auto target = user_steps::click_target(window, user_steps::Kind::field, name);
    if (!target) return std::unexpected(target.error());
    QQuickWindow& quick = *user_steps::quick_window_of(window);
    QQuickItem* focused = quick.activeFocusItem();
    // A field's accessible node may stand beside the input it names (a masked input's): the
    // focus then lives in the item the node names as its `focus_item`.
    QQuickItem* holder = target->item->property("focus_item").value<QQuickItem*>();
    if (holder == nullptr) holder = target->item;
    if (focused == nullptr || !(focused == holder || holder->isAncestorOf(focused))) {
        return std::unexpected(fmt::format("\"{}\" did not take the keyboard focus", name));
    }
    // What the field holds is replaced, as a user replaces it: Ctrl+A, and the characters once
    // the text shows selected. Ctrl+A takes the accessibility bus while a client listens to keys,
    // and a masked input's characters do not (masked_keys.hpp): typed at once, they could reach
    // the field before it and be selected and replaced in turn. An empty field has nothing to
    // replace.
    const QPointer<QQuickItem> field(focused);
    const auto length = [&] { return field ? field->property("length").toInt() : 0; };
    if (length() > 0) {
        QTest::keyClick(&quick, Qt::Key_A, Qt::ControlModifier);
        const auto all_selected = [&] {
            return field && field->property("selectionStart").toInt() == 0 &&
                   field->property("selectionEnd").toInt() == length();
        };
        if (!QTest::qWaitFor(all_selected, kSelectionWait)) {
            return std::unexpected(fmt::format("\"{}\" never showed its text selected", name));
        }
    }
    const QString typed = user_steps::qtext(text);
    if (typed.isEmpty()) {
        if (length() > 0) QTest::keyClick(&quick, Qt::Key_Delete);
        return {};
    }
    // ASCII as key presses; anything else as an input method commits it, a run at a time.
    QString composed;
    auto commit = [&] {
        if (composed.isEmpty()) return;
        // The window's own focus object: the application's is none while the desktop has not
        // made the window active (a display without a window manager), though keys still reach it.
        QObject* receiver = quick.focusObject();
        QInputMethodQueryEvent query(Qt::ImEnabled);
        if (receiver != nullptr) QCoreApplication::sendEvent(receiver, &query);
        // An input method serves only what takes its text.
        if (query.value(Qt::ImEnabled).toBool()) {
            QInputMethodEvent event;
            event.setCommitString(composed);
            QCoreApplication::sendEvent(receiver, &event);
        }
        composed.clear();
    };
    for (const QChar c : typed) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            commit();
            QTest::keyClick(&quick, static_cast<char>(c.unicode()));
        } else {
            composed.append(c);
        }
    }
    commit();
    return {};
}

std::expected<WheelTurn, std::string> turn_wheel_toward(MainWindow& window, std::string_view name) {
    using namespace user_steps;
    const auto shown = shown_window(window);
    if (!shown) return std::unexpected(shown.error());
    QQuickWindow* quick = *shown;
    const auto targets = scroll_targets(*quick, name);
    if (!targets) return std::unexpected(targets.error());
    // The first that a user could bring into view.
    const auto& [target, verdict] = targets->front();
    QQuickItem& item = *target;
    // The nearest area that shows some of itself; one scrolled away inside another is brought
    // into the outer one's view first.
    QRectF part = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    for (QQuickItem* area = scrolling_area_of(item); area != nullptr; area = scrolling_area_of(*area)) {
        const QRectF view = reachable_part(*quick, *area);
        if (view.isEmpty()) {
            part = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
            continue;
        }
        const double offset = area->property("contentY").toDouble() + area->property("contentX").toDouble();
        if (lies_in(part, view)) return WheelTurn{true, offset};
        // The wheel goes where the area shows, unless something lies over it there.
        const QPointF middle = view.center();
        QQuickItem* hit = hit_at(scene_root(*quick), middle);
        if (hit != nullptr && hit != area && !area->isAncestorOf(hit) && !hit->isAncestorOf(area)) {
            return std::unexpected(fmt::format("the scrolling area around \"{}\" is covered by {}", name, describe(*hit)));
        }
        constexpr int kNotch = 120;
        wheel(*quick, middle, part.top() < view.top() ? kNotch : -kNotch);
        return WheelTurn{false, offset};
    }
    if (verdict.block == Block::out_of_view) {
        return std::unexpected(fmt::format("\"{}\" lies outside the window, in no scrolling area", name));
    }
    return WheelTurn{true, 0};
}

std::expected<void, std::string> step_ready(MainWindow& window, UserStep step, std::string_view name) {
    using namespace user_steps;
    const auto fits = [](const auto& found) -> std::expected<void, std::string> {
        if (!found) return std::unexpected(found.error());
        return {};
    };
    switch (step) {
        case UserStep::press: return fits(find_target(window, Kind::control, name));
        case UserStep::choose: return fits(find_target(window, Kind::entry, name));
        case UserStep::type: return fits(find_field(window, name));
        case UserStep::key: return fits(shown_window(window));
        case UserStep::scroll: {
            const auto shown = shown_window(window);
            if (!shown) return std::unexpected(shown.error());
            return fits(scroll_targets(**shown, name));
        }
    }
    return {};
}

std::expected<void, std::string> press_keys(MainWindow& window, std::string_view sequence) {
    const auto shown = user_steps::shown_window(window);
    if (!shown) return std::unexpected(shown.error());
    QQuickWindow* quick = *shown;
    const QKeySequence keys = QKeySequence::fromString(user_steps::qtext(sequence), QKeySequence::PortableText);
    if (keys.isEmpty()) return std::unexpected(fmt::format("\"{}\" names no key", sequence));
    for (int i = 0; i < keys.count(); ++i) {
        if (keys[i].key() == Qt::Key_unknown) return std::unexpected(fmt::format("\"{}\" names an unknown key", sequence));
    }
    for (int i = 0; i < keys.count(); ++i) {
        const KeyStroke stroke = keyboard_stroke(keys[i]);
        if (stroke.key == Qt::Key_Backtab) {
            QTest::sendKeyEvent(QTest::Click, quick, stroke.key, tab_key_text(), stroke.modifiers);
        } else {
            QTest::keyClick(quick, stroke.key, stroke.modifiers);
        }
    }
    return {};
}

}  // namespace orvane::ui
