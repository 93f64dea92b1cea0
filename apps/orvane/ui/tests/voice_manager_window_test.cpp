// The voice manager on the real window, fed the way the application feeds it: a list model
// with one role per row field, the open flag, and the handlers of its callbacks.
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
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
        auto* column = dialog()->findChild<QQuickItem*>(QStringLiteral("rows"));
        for (QQuickItem* item : column->childItems()) {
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

    test::QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    std::vector<std::string> calls;
};

TEST_F(VoiceManagerWindow, ShowsTheApplicationRowsAndAsksForAUsableVoice) {
    window->set_voice_manager_rows(application_rows());
    window->set_voice_manager_key_configured(true);
    window->set_voice_manager_open(true);
    ASSERT_TRUE(test::process_events_until([&] { return dialog() != nullptr; }));
    // The window's creation hook puts the focus on the close button.
    auto* close = dialog()->findChild<QQuickItem*>(QStringLiteral("close_button"));
    ASSERT_TRUE(test::process_events_until([&] { return close->hasActiveFocus(); }));

    const auto items = rows();
    ASSERT_NE(items[0], nullptr);
    ASSERT_NE(items[1], nullptr);
    EXPECT_EQ(items[0]->findChild<QQuickItem*>(QStringLiteral("voice_title"))->property("text").toString(),
              QStringLiteral("Anna"));
    EXPECT_EQ(items[0]->findChild<QQuickItem*>(QStringLiteral("voice_note"))->property("text").toString(),
              QStringLiteral("v1 · ws-a"));
    EXPECT_EQ(items[1]->findChild<QQuickItem*>(QStringLiteral("voice_note"))->property("text").toString(),
              QStringLiteral("与当前服务配置不兼容"));

    // Tab to the first row, Space uses it; the incompatible one refuses.
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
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

}  // namespace
}  // namespace orvane::ui
