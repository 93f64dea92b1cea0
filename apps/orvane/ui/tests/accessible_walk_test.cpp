// The lists of accessible children that a walk of the whole tree works out once: the same within
// the walk, worked out afresh after it, so a dump after a change shows the change.
#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "modal_accessibility.hpp"

namespace orvane::ui {
namespace {

constexpr char kScene[] = R"(import QtQuick
Window {
    width: 300; height: 200
    Item {
        objectName: "list"
        anchors.fill: parent
        Rectangle { width: 10; height: 10; Accessible.role: Accessible.Button; Accessible.name: "one" }
    }
})";

constexpr char kRow[] =
    "import QtQuick\nRectangle { width: 10; height: 10; Accessible.role: Accessible.Button; Accessible.name: \"two\" }";

TEST(AccessibleWalk, ListsStayForOneWalkAndAreWorkedOutAfreshAfterIt) {
    QQmlEngine engine;
    QQmlComponent scene(&engine);
    scene.setData(kScene, QUrl());
    std::unique_ptr<QObject> object(scene.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr) << scene.errorString().toStdString();
    auto* list = window->findChild<QQuickItem*>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(accessible_child_items(list).size(), 1);

    QQmlComponent row(&engine);
    row.setData(kRow, QUrl());
    const auto add_row = [&] {
        auto* item = qobject_cast<QQuickItem*>(row.create());
        ASSERT_NE(item, nullptr) << row.errorString().toStdString();
        item->setParent(list);
        item->setParentItem(list);
    };

    {
        const AccessibleWalk walk;
        const QList<QQuickItem*> first = accessible_child_items(list);
        ASSERT_EQ(first.size(), 1);
        // Within the walk the list is the one worked out first, also in a walk nested inside it.
        add_row();
        {
            const AccessibleWalk nested;
            EXPECT_EQ(accessible_child_items(list), first);
        }
        EXPECT_EQ(accessible_child_items(list), first);
    }
    // Once the walk has ended, the row added during it is listed.
    EXPECT_EQ(accessible_child_items(list).size(), 2);
    {
        const AccessibleWalk next;
        EXPECT_EQ(accessible_child_items(list).size(), 2);
        add_row();
    }
    EXPECT_EQ(accessible_child_items(list).size(), 3);
}

}  // namespace
}  // namespace orvane::ui
