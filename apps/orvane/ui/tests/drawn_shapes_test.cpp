// The shapes dump (shapes.json): which highlights and rings it lists, and which it marks cut by a
// clip or by an opaque item drawn over them. Small scenes built in QML, read without drawing.
#include <memory>
#include <string>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace orvane::ui
