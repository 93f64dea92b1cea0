// The shapes dump (shapes.json): which highlights and rings it lists, and which it marks cut by a
// clip or by an opaque item drawn over them. Small scenes built in QML, read without drawing; and
// that reading them changes nothing the window draws next, with either renderer.
#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "opengl_shot_support.hpp"
#include "orvane/test/program_ending.hpp"
#include "ui_test_support.hpp"
#include "ui_tree.hpp"

namespace orvane::ui {
namespace {

using Json = nlohmann::ordered_json;

// The scene's shapes; `body` goes inside a 400 × 300 window.
Json shapes_of(const std::string& body) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    const std::string qml = "import QtQuick\nWindow { width: 400; height: 300\n" + body + "\n}";
    component.setData(QByteArray::fromStdString(qml), QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr) {
        ADD_FAILURE() << component.errorString().toStdString();
        return Json::array();
    }
    return tree::drawn_shapes(*window);
}

// The entry of the shape named `name`, or null.
Json shape_named(const Json& shapes, const std::string& name) {
    for (const auto& entry : shapes) {
        const std::string item = entry.value("item", "");
        if (item == name || item.ends_with("/" + name)) return entry;
    }
    return nullptr;
}

constexpr const char* kRing = R"(border.width: 2; border.color: "#4D2F6FEB"; color: "transparent")";
constexpr const char* kTint = R"(color: "#17111111")";

TEST(DrawnShapes, MarksCutsByAClipOrAnOpaqueItemAboveAndNothingElse) {
    struct Case {
        const char* what;
        std::string body;
        const char* cut;  // "" for a shape shown whole
        const char* by;
    };
    const Case cases[] = {
        {"a ring inside its clipping parent", std::string("Item { objectName: \"box\"; x: 10; y: 10; width: 200; height: 100; clip: true\n"
                                                          "Rectangle { objectName: \"shape\"; x: 5; y: 5; width: 100; height: 40; ") + kRing + " } }",
         "", ""},
        {"a ring past its clipping parent's right edge",
         std::string("Item { objectName: \"box\"; x: 10; y: 10; width: 100; height: 100; clip: true\n"
                     "Rectangle { objectName: \"shape\"; x: 5; y: 5; width: 100; height: 40; ") + kRing + " } }",
         "clip", "box"},
        {"a highlight past the window's left edge", std::string("Rectangle { objectName: \"shape\"; x: -8; y: 5; width: 100; height: 40; ") + kTint + " }",
         "clip", "window"},
        // The corner patch of a card drawn over the right end of a selected item's face.
        {"a highlight partly under a later opaque sibling of its widget",
         std::string("Item { x: 0; width: 200; height: 300\n"
                     "Item { objectName: \"tab\"; x: 8; y: 60; width: 184; height: 36\n"
                     "Rectangle { objectName: \"shape\"; anchors.fill: parent; ") + kTint + " } } }\n"
                     "Rectangle { objectName: \"patch\"; x: 184; y: 0; width: 16; height: 300; color: \"#F1F1F1\" }",
         "cover", "patch"},
        {"the same highlight with the patch beneath it",
         std::string("Rectangle { objectName: \"patch\"; x: 184; y: 0; width: 16; height: 300; color: \"#F1F1F1\" }\n"
                     "Item { x: 0; width: 200; height: 300\n"
                     "Item { objectName: \"tab\"; x: 8; y: 60; width: 184; height: 36\n"
                     "Rectangle { objectName: \"shape\"; anchors.fill: parent; ") + kTint + " } } }",
         "", ""},
        {"a widget's own content over its face", std::string("Item { objectName: \"row\"; x: 10; y: 10; width: 200; height: 40\n"
                                                             "Rectangle { objectName: \"shape\"; anchors.fill: parent; ") + kTint + " }\n"
                                                             "Rectangle { x: 180; width: 30; height: 40; color: \"#2F6FEB\" } }",
         "", ""},
        {"a ring whose inside alone is covered", std::string("Rectangle { objectName: \"shape\"; x: 10; y: 10; width: 200; height: 100; ") + kRing + " }\n"
                                                             "Rectangle { x: 20; y: 20; width: 100; height: 50; color: \"white\" }",
         "", ""},
        {"a ring hidden whole under an opaque item", std::string("Rectangle { objectName: \"shape\"; x: 10; y: 10; width: 100; height: 40; ") + kRing + " }\n"
                                                                 "Rectangle { x: 0; y: 0; width: 300; height: 200; color: \"white\" }",
         "", ""},
        {"a row scrolled past a list's top edge",
         std::string("Flickable { objectName: \"list\"; x: 10; y: 50; width: 200; height: 100; clip: true; contentHeight: 400; contentY: 20\n"
                     "Rectangle { objectName: \"shape\"; y: 0; width: 200; height: 40; ") + kTint + " } }",
         "", ""},
        {"a row past a list's right edge",
         std::string("Flickable { objectName: \"list\"; x: 10; y: 50; width: 200; height: 100; clip: true; contentHeight: 400\n"
                     "Rectangle { objectName: \"shape\"; y: 0; width: 215; height: 40; ") + kTint + " } }",
         "clip", "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json shapes = shapes_of(c.body);
        const Json shape = shape_named(shapes, "shape");
        ASSERT_TRUE(shape.is_object()) << shapes.dump(2);
        EXPECT_EQ(shape.value("cut", ""), c.cut) << shape.dump();
        if (*c.cut != '\0') {
            EXPECT_TRUE(shape.value("by", "").ends_with(c.by)) << shape.dump();
        }
    }
}

// Opaque faces, untouched borders and shapes out of view are not listed.
TEST(DrawnShapes, ListsOnlyShownTranslucentFacesAndDrawnBorders) {
    const Json shapes = shapes_of(R"(
        Rectangle { objectName: "plain"; width: 50; height: 50; color: "white" }
        Rectangle { objectName: "clear"; y: 60; width: 50; height: 50; color: "transparent" }
        Rectangle { objectName: "hidden"; y: 120; width: 50; height: 50; color: "#17111111"; visible: false }
        Flickable { x: 100; width: 100; height: 100; clip: true; contentHeight: 400; contentY: 200
            Rectangle { objectName: "scrolled_away"; width: 100; height: 40; color: "#17111111" } }
        Rectangle { objectName: "tint"; x: 250; width: 50; height: 50; color: "#17111111" }
        Rectangle { objectName: "ring"; x: 250; y: 60; width: 50; height: 50; color: "transparent"; border.width: 1; border.color: "#E5E5E5" })");
    std::vector<std::string> listed;
    for (const auto& entry : shapes) listed.push_back(entry.value("item", "") + " " + entry.value("shape", ""));
    EXPECT_EQ(listed, (std::vector<std::string>{"tint highlight", "ring ring"}));
}

// Set in the run of this test program that draws with the OpenGL renderer.
constexpr const char* kOpenGlRun = "ORVANE_DRAWN_SHAPES_OPENGL_RUN";

// Shows a transparent borderless Rectangle (a caption bubble of the other side: "#00000000",
// radius 0) on a white window, reads the shapes as a dump does, then changes the rectangle's
// size; the next frame shows the white window through it: no pixel of it differs from white.
// Answers the renderer that drew.
std::string expect_the_next_frame_unchanged_by_a_dump() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window { width: 240; height: 160; color: "white"; visible: true
    Rectangle { objectName: "bubble"; x: 20; y: 20; width: 120; height: 60; color: "#00000000"; radius: 0 } })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    auto* bubble = window->findChild<QQuickItem*>(QStringLiteral("bubble"));
    if (bubble == nullptr) {
        ADD_FAILURE() << "no bubble";
        return {};
    }
    EXPECT_TRUE(test::process_events_until([&] { return window->isExposed(); })) << "the window was never shown";
    const auto white_box = [&](const QImage& frame, const char* when) {
        const QRect box = QRect(0, 0, 200, 120).intersected(frame.rect());
        int differ = 0;
        int black = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb pixel = frame.pixel(x, y);
                if ((pixel & 0xFFFFFF) != 0xFFFFFF) ++differ;
                if (qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64) ++black;
            }
        }
        EXPECT_FALSE(frame.isNull()) << when;
        EXPECT_EQ(differ, 0) << when << ": " << differ << " pixels are not white, " << black << " of them black";
    };
    white_box(window->grabWindow(), "before the dump");
    (void)tree::drawn_shapes(*window);
    bubble->setWidth(130);
    bubble->setHeight(70);
    white_box(window->grabWindow(), "in the frame after the dump and the change of size");
    switch (window->rendererInterface()->graphicsApi()) {
        case QSGRendererInterface::Software: return "software";
        case QSGRendererInterface::OpenGL: return "opengl";
        default: return "another renderer";
    }
}

// A dump read every shown Rectangle's border, which made Qt Quick give each a pen of its own: a
// transparent borderless one was then drawn as an opaque black box at its next repaint.
TEST(DrawnShapes, ADumpLeavesATransparentBorderlessRectangleUndrawnInTheNextFrame) {
    if (qEnvironmentVariableIsSet(kOpenGlRun)) {
        EXPECT_EQ(expect_the_next_frame_unchanged_by_a_dump(), "opengl");
        return;
    }
    {
        SCOPED_TRACE("the software renderer");
        EXPECT_EQ(expect_the_next_frame_unchanged_by_a_dump(), "software");
    }

    SCOPED_TRACE("the OpenGL renderer");
    const shot_test::PrivateXServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no X server for the OpenGL renderer: " << server.problem();
    // This test again, in a run of this program drawing on the X server with OpenGL, as users'
    // windows draw.
    QProcessEnvironment environment = opengl_environment(server);
    environment.insert(QString::fromLatin1(kOpenGlRun), QStringLiteral("1"));
    const QStringList arguments{QStringLiteral("--gtest_filter=DrawnShapes.ADumpLeavesATransparentBorderlessRectangleUndrawnInTheNextFrame")};
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(), arguments);
    const auto bound = orvane::test::scaled(std::chrono::seconds(60));
    std::string how;
    if (!run.waitForFinished(static_cast<int>(bound.count()))) {
        run.kill();
        (void)run.waitForFinished(static_cast<int>(orvane::test::scaled(std::chrono::seconds(10)).count()));
        how = orvane::test::not_ended_words(bound) + " (killed then)";
    } else if (run.exitStatus() != QProcess::NormalExit) {
        how = "ended with " + orvane::test::signal_words(run.exitCode());
    } else if (run.exitCode() != 0) {
        how = "ended with " + orvane::test::exit_status_words(run.exitCode());
    }
    if (!how.empty()) {
        ADD_FAILURE() << orvane::test::program_end_failure(
            QCoreApplication::applicationFilePath().toStdString() + " " + arguments.join(' ').toStdString(),
            how + " where exit status 0 was expected", run.readAllStandardError().toStdString())
                      << "\nits standard output:\n" << run.readAllStandardOutput().toStdString();
    }
}

}  // namespace
}  // namespace orvane::ui
