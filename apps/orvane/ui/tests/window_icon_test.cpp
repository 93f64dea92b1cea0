// The window icon drawn from its vector description, checked at a few telling points.
#include <QGuiApplication>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "ui_test_support.hpp"
#include "window_icon.hpp"

namespace orvane::ui {
namespace {

TEST(WindowIcon, DrawsTheTwoBubblesOnTheDarkSquare) {
    const QImage icon = draw_window_icon(1024);
    struct Point {
        const char* where;
        int x;
        int y;
        QColor colour;
    };
    for (const auto& p : std::vector<Point>{
             {"outside the square", 40, 40, QColor(0, 0, 0, 0)},
             {"square near its top", 512, 150, QColor(0x26, 0x26, 0x26)},
             {"transcript bubble", 640, 320, QColor(0xFA, 0xFA, 0xFA)},
             {"first text bar", 400, 387, QColor(0x11, 0x11, 0x11)},
             {"voice bubble", 450, 700, QColor(0x2F, 0x6F, 0xEB)},
             {"tallest meter bar", 584, 615, QColor(0xFF, 0xFF, 0xFF)},
             {"voice bubble outline", 390, 620, QColor(0x1B, 0x1B, 0x1B)},
         }) {
        SCOPED_TRACE(p.where);
        const QColor got = icon.pixelColor(p.x, p.y);
        EXPECT_NEAR(got.red(), p.colour.red(), 3);
        EXPECT_NEAR(got.green(), p.colour.green(), 3);
        EXPECT_NEAR(got.blue(), p.colour.blue(), 3);
        EXPECT_NEAR(got.alpha(), p.colour.alpha(), 3);
    }
}

TEST(WindowIcon, TheRealWindowCarriesIt) {
    auto window = test::make_window(test::Backend::qml);
    ASSERT_NE(window, nullptr);
    auto* quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window));
    ASSERT_NE(quick, nullptr);
    EXPECT_FALSE(quick->icon().isNull());
    EXPECT_FALSE(quick->icon().availableSizes().isEmpty());
}

}  // namespace
}  // namespace orvane::ui
