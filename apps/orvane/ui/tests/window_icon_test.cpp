// The window icon drawn from its vector description, checked at a few telling points.
#include <cstdlib>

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

// The tails were drawn from guessed bases: the transcript's pointed straight down from x 260-360
// and the voice's base sat at x 660-760. Points inside one outline and outside the other.
TEST(WindowIcon, TheBubbleTailsFollowTheArtwork) {
    const QImage icon = draw_window_icon(1024);
    const QColor transcript(0xFA, 0xFA, 0xFA);
    const QColor voice(0x2F, 0x6F, 0xEB);
    struct Point {
        const char* where;
        int x;
        int y;
        QColor colour;
        bool inside;
    };
    for (const auto& p : std::vector<Point>{
             {"transcript tail, towards its wide base at x 400", 350, 640, transcript, true},
             {"transcript tail, near its tip", 300, 675, transcript, true},
             {"left of the transcript tail", 285, 640, transcript, false},
             {"voice tail, towards its wide base at x 626", 660, 780, voice, true},
             {"voice tail, near its tip", 725, 830, voice, true},
             {"right of the voice tail", 740, 780, voice, false},
         }) {
        SCOPED_TRACE(p.where);
        const QColor got = icon.pixelColor(p.x, p.y);
        const bool same = std::abs(got.red() - p.colour.red()) <= 3 && std::abs(got.green() - p.colour.green()) <= 3 &&
                          std::abs(got.blue() - p.colour.blue()) <= 3;
        EXPECT_EQ(same, p.inside) << got.name().toStdString();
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
