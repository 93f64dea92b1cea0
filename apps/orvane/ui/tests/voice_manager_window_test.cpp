// The voice manager on the real window, fed the way the application feeds it: a list model
// with one role per row field, the open flag, and the handlers of its callbacks.
#include <string>
#include <vector>

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "orvane/ui/list_model.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

std::shared_ptr<ListModel> application_rows() {
    auto model = ListModel::make({QStringLiteral("detail"), QStringLiteral("voice_id"), QStringLiteral("name"),
                                  QStringLiteral("needs_postpaid_confirmation"), QStringLiteral("usable"),
                                  QStringLiteral("selected")});
    model->set_rows({{QStringLiteral("v1 · ws-a"), QStringLiteral("v1"), QStringLiteral("Anna"), false, true, false},
                     {QStringLiteral("v2 · ws-b"), QStringLiteral("v2"), QStringLiteral("Ben"), false, false, false}});
    return model;
}

class VoiceManagerWindow : public testing::Test {
protected:
    void SetUp() override {
        window = test::make_window(test::Backend::qml);
        ASSERT_NE(window, nullptr);
        quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window));
        ASSERT_NE(quick, nullptr);
        quick->show();
        quick->requestActivate();
        ASSERT_TRUE(test::process_events_until(
            [&] { return quick->isExposed() && QGuiApplication::focusWindow() == quick; }));
        window->on_query_voice_status([this](std::string id) { calls.push_back("query_voice_status " + id); });
        window->on_voice_manager_closed([this] { calls.push_back("voice_manager_closed"); });
    }
    void TearDown() override { EXPECT_EQ(test::QtWarnings::messages(), std::vector<std::string>{}); }

    QQuickItem* dialog() const {
        auto* loader = quick->findChild<QQuickItem*>(QStringLiteral("VoiceManagerDialog"));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    // The rows' items, by the row index they show.
    std::vector<QQuickItem*> rows() const {
        std::vector<QQuickItem*> out(2, nullptr);
        auto* list = dialog()->findChild<QQuickItem*>(QStringLiteral("rows"));
        auto* made = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* item : made->childItems()) {
            const QVariant index = item->property("row_index");
            if (index.isValid() && index.toInt() >= 0 && index.toInt() < 2) out[static_cast<size_t>(index.toInt())] = item;
        }
        return out;
    }
    void key(int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &release);
        QCoreApplication::processEvents();
    }
    // A left click in the middle of `item`.
    void click(QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = quick->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &release);
        QCoreApplication::processEvents();
    }
    // What assistive technology reads of the item that holds the keyboard focus: its role and
    // name, and whether that node reports itself focused.
    struct Heard {
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        bool focused = false;
    };
    Heard heard() const {
        QQuickItem* holder = quick->activeFocusItem();
        QAccessibleInterface* node = holder ? QAccessible::queryAccessibleInterface(holder) : nullptr;
        if (node == nullptr) return {};
        return {node->role(), node->text(QAccessible::Name), node->state().focused != 0};
    }
    // Opens the manager with the application's rows and a key, and waits until the focus is on
    // its close button.
    void open_with_rows() {
        window->set_voice_manager_rows(application_rows());
        window->set_voice_manager_key_configured(true);
        window->set_voice_manager_open(true);
        ASSERT_TRUE(test::process_events_until([&] { return dialog() != nullptr; }));
        auto* close = dialog()->findChild<QQuickItem*>(QStringLiteral("close_button"));
        ASSERT_TRUE(test::process_events_until([&] { return close->hasActiveFocus(); }));
    }

    test::QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    std::vector<std::string> calls;
};

TEST_F(VoiceManagerWindow, ShowsTheApplicationRowsAndAsksForAUsableVoice) {
    // The window's creation hook puts the focus on the close button.
    ASSERT_NO_FATAL_FAILURE(open_with_rows());

    const auto items = rows();
    ASSERT_NE(items[0], nullptr);
    ASSERT_NE(items[1], nullptr);
    EXPECT_EQ(items[0]->findChild<QQuickItem*>(QStringLiteral("voice_title"))->property("text").toString(),
              QStringLiteral("Anna"));
    EXPECT_EQ(items[0]->findChild<QQuickItem*>(QStringLiteral("voice_note"))->property("text").toString(),
              QStringLiteral("v1 · ws-a"));
    EXPECT_EQ(items[1]->findChild<QQuickItem*>(QStringLiteral("voice_note"))->property("text").toString(),
              QStringLiteral("与当前服务配置不兼容"));

    // Tab to the first row, Space uses it; past its "Use this voice", the incompatible one refuses.
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    EXPECT_EQ(calls, std::vector<std::string>{"query_voice_status v1"});

    // A fresh list from the application updates the rows in place.
    auto next = application_rows();
    next->set_cell(0, 5, true);
    window->set_voice_manager_rows(next);
    ASSERT_TRUE(test::process_events_until([&] { return rows()[0] != nullptr; }));
    EXPECT_EQ(rows()[0]->findChild<QQuickItem*>(QStringLiteral("use_button"))->property("text").toString(),
              QStringLiteral("使用中"));

    // Escape closes the manager through the window.
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->get_voice_manager_open());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(calls.back(), "voice_manager_closed");
}

// Up and Down move the focus along the list, held at its ends, and the screen reader hears each
// row the focus reaches by the voice's name.
TEST_F(VoiceManagerWindow, ArrowKeysMoveAlongTheRowsAndTheRowIsHeard) {
    open_with_rows();
    const auto items = rows();
    auto* anna = items[0]->findChild<QQuickItem*>(QStringLiteral("row_focus"));
    auto* ben = items[1]->findChild<QQuickItem*>(QStringLiteral("row_focus"));
    key(Qt::Key_Tab);
    EXPECT_EQ(quick->activeFocusItem(), anna);
    struct Step {
        int key;
        QQuickItem* holder;
        const char* name;
    };
    for (const Step& step : {Step{Qt::Key_Down, ben, "Ben"}, Step{Qt::Key_Down, ben, "Ben"},
                             Step{Qt::Key_Up, anna, "Anna"}, Step{Qt::Key_Up, anna, "Anna"}}) {
        SCOPED_TRACE(step.name);
        key(step.key);
        EXPECT_EQ(quick->activeFocusItem(), step.holder);
        const Heard now = heard();
        EXPECT_EQ(now.role, QAccessible::ListItem);
        EXPECT_EQ(now.name, QString::fromUtf8(step.name));
        EXPECT_TRUE(now.focused);
    }
    // The row the focus left no longer reads focused.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(ben)->state().focused);
    EXPECT_EQ(calls, std::vector<std::string>{});
}

// "Use this voice" takes the focus on a click (the close button's ring goes) and by Tab from its
// row; the click, Space and Return on it use the voice.
TEST_F(VoiceManagerWindow, UseThisVoiceTakesTheFocusAndItsKeys) {
    open_with_rows();
    auto* use = rows()[0]->findChild<QQuickItem*>(QStringLiteral("use_button"));
    auto* close = dialog()->findChild<QQuickItem*>(QStringLiteral("close_button"));
    click(use);
    EXPECT_EQ(quick->activeFocusItem(), use);
    EXPECT_FALSE(close->hasActiveFocus());
    EXPECT_NE(use->findChild<QQuickItem*>(QStringLiteral("focus_ring")), nullptr);
    EXPECT_EQ(heard().name, QStringLiteral("使用此音色"));
    EXPECT_TRUE(heard().focused);
    key(Qt::Key_Space);
    // Back to the row and forward again: the button is the row's second stop.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(quick, &back);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard().name, QStringLiteral("Anna"));
    key(Qt::Key_Tab);
    EXPECT_EQ(quick->activeFocusItem(), use);
    key(Qt::Key_Return);
    // The click, Space and Return each used the voice once.
    EXPECT_EQ(calls, std::vector<std::string>(3, "query_voice_status v1"));
}

}  // namespace
}  // namespace orvane::ui
