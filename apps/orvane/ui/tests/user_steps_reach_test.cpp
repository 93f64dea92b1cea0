// The user's steps refuse a control exactly where a real click at its place would not reach it:
// for each control of the table, on the real window, what step_ready says is compared with the
// item that takes a real mouse press at the control's centre (Qt Quick's own delivery), inside
// dialogs, under their whole-row touch areas, under a dialog's backdrop and beside the tour.
#ifndef ORVANE_RELEASE
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/qtestmouse.h>
#include <gtest/gtest.h>

#include "orvane/ui/user_input.hpp"
#include "ui_test_support.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

constexpr int kQwen = 3;

// The settings dialog open on its Translation service page, signed in, in English.
void settings_on_service_page(MainWindow& window) {
    window.set_english_ui(true);
    EXPECT_TRUE(window.select_ui_translation(true));
    window.set_signed_in(true);
    window.set_settings_tab(0);
    window.set_settings_open(true);
}

// The tour over the meeting page, at its first step.
void tour_shown(MainWindow& window) {
    window.set_english_ui(true);
    EXPECT_TRUE(window.select_ui_translation(true));
    window.set_signed_in(true);
    WindowAccess::set_flag(window, Prop::configuration_guide_visible, true);
}

struct ReachCase {
    const char* label;
    std::function<void(MainWindow&)> setup;
    UserStep step;
    const char* name;
    // A real click there reaches the control (and so the step must go ahead).
    bool reaches;
    // The named item (or the nearest named one above it) that takes the real press.
    const char* taken_by;
};

void PrintTo(const ReachCase& c, std::ostream* out) { *out << c.label; }

const std::vector<ReachCase>& reach_cases() {
    static const std::vector<ReachCase> cases = {
        {"a service row, under its whole-row touch area", settings_on_service_page, UserStep::press,
         "Qwen Live · Qwen qwen3.8-livetranslate · Not set", true, "touch"},
        {"the same row chosen by its title", settings_on_service_page, UserStep::choose, "Qwen Live", true, "touch"},
        {"a tab inside the settings dialog", settings_on_service_page, UserStep::press, "Audio devices", true, ""},
        {"the side bar behind the settings dialog's backdrop", settings_on_service_page, UserStep::press, "History",
         false, "backdrop_touch"},
        {"a service row while a session runs (its touch area is off)",
         [](MainWindow& window) {
             settings_on_service_page(window);
             window.set_translating(true);
         },
         UserStep::press, "Qwen Live · Qwen qwen3.8-livetranslate · Not set", false, ""},
        {"the tour's own button", tour_shown, UserStep::press, "Next", true, ""},
        {"the side bar beside the tour", tour_shown, UserStep::press, "History", true, ""},
    };
    return cases;
}

class RealWindowSteps : public testing::Test {
protected:
    void SetUp() override {
        window = test::make_window(test::Backend::qml);
        ASSERT_NE(window, nullptr);
        quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window));
        ASSERT_NE(quick, nullptr);
        quick->show();
        quick->requestActivate();
        ASSERT_TRUE(test::process_events_until([&] { return quick->isExposed(); }));
    }

    // The shown item that carries `name` as its accessible name (for choose, its title before
    // " · "), controls before texts: the one the step acts on.
    QQuickItem* named(const ReachCase& c) const {
        const QString wanted = QString::fromUtf8(c.name);
        QQuickItem* text = nullptr;
        std::function<QQuickItem*(QQuickItem*)> visit = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && item->width() > 0 && item->height() > 0) {
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item)) {
                    const QString name = iface->text(QAccessible::Name);
                    const bool match = name == wanted ||
                                       (c.step == UserStep::choose && name.startsWith(wanted + QStringLiteral(" · ")));
                    const QAccessible::Role role = iface->role();
                    if (match && role != QAccessible::StaticText && role != QAccessible::Graphic) return item;
                    if (match && text == nullptr) text = item;
                }
            }
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = visit(child)) return found;
            }
            return nullptr;
        };
        QQuickItem* root = quick->contentItem();
        while (root->parentItem() != nullptr) root = root->parentItem();
        QQuickItem* found = visit(root);
        return found != nullptr ? found : text;
    }

    // The centre of the part of the item inside the window and its clipping boxes.
    QPointF centre_of(const QQuickItem& item) const {
        QRectF part = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        part &= QRectF(0, 0, quick->width(), quick->height());
        for (const QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
            if (up->clip()) part &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
        return part.center();
    }

    static std::string name_of(const QQuickItem* item) {
        for (; item != nullptr; item = item->parentItem()) {
            if (!item->objectName().isEmpty()) return item->objectName().toStdString();
        }
        return "(nothing)";
    }

    test::QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
};

class UserStepsReach : public RealWindowSteps, public testing::WithParamInterface<ReachCase> {};

TEST_P(UserStepsReach, TheStepGoesAheadExactlyWhereARealClickReachesTheControl) {
    const ReachCase& c = GetParam();
    c.setup(*window);
    QQuickItem* item = nullptr;
    ASSERT_TRUE(test::process_events_until([&] {
        item = named(c);
        return item != nullptr;
    })) << "nothing shows \"" << c.name << "\"; the step says: " << step_ready(*window, c.step, c.name).error();
    // Laid out and drawn: the step's verdict no longer changes.
    QCoreApplication::processEvents();
    const auto ready = step_ready(*window, c.step, c.name);
    const int provider_before = window->get_provider_index();

    const QPoint at = centre_of(*item).toPoint();
    QTest::mouseMove(quick, at);
    QTest::mousePress(quick, Qt::LeftButton, Qt::NoModifier, at);
    const QQuickItem* taker = quick->mouseGrabberItem();
    const std::string taken_by = name_of(taker);
    // Reached: the press is taken by the control or something inside it, or by the mouse area the
    // table names beside its accessible node (a row's whole-row touch area). A scrolling area
    // around it that takes the press (to drag) does not act on it.
    const bool reached = taker != nullptr && (taker == item || item->isAncestorOf(taker) ||
                                              (*c.taken_by != '\0' && taken_by == c.taken_by &&
                                               taker->parentItem() != nullptr && taker->parentItem()->isAncestorOf(item)));
    QTest::mouseRelease(quick, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();

    EXPECT_EQ(reached, c.reaches) << "a real click at the centre of \"" << c.name << "\" is taken by " << taken_by;
    if (*c.taken_by != '\0') {
        EXPECT_EQ(taken_by, c.taken_by);
    }
    EXPECT_EQ(ready.has_value(), reached) << "the step says: " << (ready ? std::string("ready") : ready.error())
                                          << "; a real click is taken by " << taken_by;
    if (c.reaches && std::string(c.name).starts_with("Qwen Live")) {
        EXPECT_NE(provider_before, kQwen);
        EXPECT_EQ(window->get_provider_index(), kQwen) << "the click selects the service";
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, UserStepsReach, testing::ValuesIn(reach_cases()),
                         [](const testing::TestParamInfo<ReachCase>& info) { return std::to_string(info.index); });

// With the settings open, the press step on the service row selects the service, as a click
// on the row does.
TEST_F(RealWindowSteps, PressOnTheServiceRowSelectsItAsAClickDoes) {
    const ReachCase& row = reach_cases().front();
    settings_on_service_page(*window);
    ASSERT_TRUE(test::process_events_until([&] { return named(row) != nullptr; }));
    QCoreApplication::processEvents();
    ASSERT_NE(window->get_provider_index(), kQwen);
    const auto pressed = press_control(*window, row.name);
    ASSERT_TRUE(pressed) << pressed.error();
    EXPECT_TRUE(test::process_events_until([&] { return window->get_provider_index() == kQwen; }));
}

// The pointer's way to the control runs what the window has queued; here that scrolls the
// settings page by a row, as a wheel's turn or a reply that lengthens a list above would, after
// the step has found the row. The click comes where the row is then, not where it was: on the
// old place it would select the service of the row before it.
TEST_F(RealWindowSteps, APressClicksWhereTheControlIsWhenTheClickComes) {
    const ReachCase& row = reach_cases().front();
    settings_on_service_page(*window);
    QQuickItem* item = nullptr;
    ASSERT_TRUE(test::process_events_until([&] {
        item = named(row);
        return item != nullptr;
    }));
    QCoreApplication::processEvents();
    QQuickItem* area = item->parentItem();
    while (area != nullptr && !area->inherits("QQuickFlickable")) area = area->parentItem();
    ASSERT_NE(area, nullptr) << "the service rows scroll in no area";
    ASSERT_NE(window->get_provider_index(), kQwen);
    const double shift = item->height();
    ASSERT_GT(shift, 0);
    QMetaObject::invokeMethod(
        area, [area, shift] { area->setProperty("contentY", area->property("contentY").toDouble() - shift); },
        Qt::QueuedConnection);
    const auto pressed = press_control(*window, row.name);
    ASSERT_TRUE(pressed) << pressed.error();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->get_provider_index(), kQwen) << "the click selected another service";
}

}  // namespace
}  // namespace orvane::ui
#endif
