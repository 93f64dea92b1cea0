#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include "masked_keys.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

// Stands where the toolkit's accessibility bridge stands: an application filter that acts after
// the masked keys' filter and sees the keys the window receives from the system.
class BusStandIn final : public QObject {
public:
    std::vector<std::string> heard;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && event->spontaneous()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            heard.push_back(key->text().isEmpty() ? "key " + std::to_string(key->key()) : key->text().toStdString());
        }
        return false;
    }
};

// Stands where the bridge stands while the bus is slow: it takes every key the window receives
// from the system and hands it back, as an event of the application's, once told the bus has
// answered (or keeps it, as for a key the screen reader takes).
class SlowBus final : public QObject {
public:
    struct Taken {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> key;
    };
    std::deque<Taken> taken;

    // The bus answers for the oldest key: handed back, or kept.
    void answer(bool keep = false) {
        ASSERT_FALSE(taken.empty());
        Taken first = std::move(taken.front());
        taken.pop_front();
        if (!keep && first.target) QCoreApplication::postEvent(first.target, first.key.release());
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous()) {
            return false;
        }
        taken.push_back({target, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone()))});
        return true;
    }
};

TEST(MaskedKeys, OnlyPlainCharactersCount) {
    struct Case {
        const char* name;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool other_key_held;
        bool masked;
    };
    const Case cases[] = {
        {"a letter", QStringLiteral("s"), Qt::NoModifier, false, true},
        {"a capital with Shift", QStringLiteral("K"), Qt::ShiftModifier, false, true},
        {"a digit on the keypad", QStringLiteral("4"), Qt::KeypadModifier, false, true},
        {"a dash", QStringLiteral("-"), Qt::NoModifier, false, true},
        {"a character beyond ASCII", QStringLiteral("é"), Qt::NoModifier, false, true},
        {"Tab", QStringLiteral("\t"), Qt::NoModifier, false, false},
        {"Return", QStringLiteral("\r"), Qt::NoModifier, false, false},
        {"Escape", QStringLiteral("\x1b"), Qt::NoModifier, false, false},
        {"no text (an arrow)", QString(), Qt::NoModifier, false, false},
        {"with Ctrl", QStringLiteral("v"), Qt::ControlModifier, false, false},
        {"with Alt", QStringLiteral("h"), Qt::AltModifier, false, false},
        {"with Meta", QStringLiteral("h"), Qt::MetaModifier, false, false},
        {"with the screen reader's key held", QStringLiteral("h"), Qt::NoModifier, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskedKeysFilter::is_masked_character(c.text, c.modifiers, c.other_key_held), c.masked);
    }
}

// Keys typed into a masked input reach the window and its text, but not what stands behind
// the filter; Tab and keys typed into a plain input pass there as before.
TEST(MaskedKeys, CharactersTypedIntoAMaskedInputNeverReachTheBus) {
    BusStandIn bus;
    QCoreApplication::instance()->installEventFilter(&bus);
    MaskedKeysFilter filter;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window { width: 300; height: 120; visible: true
    TextInput { objectName: "masked"; width: 200; height: 30; echoMode: TextInput.Password; focus: true
        KeyNavigation.tab: plain }
    TextInput { id: plain; objectName: "plain"; y: 50; width: 200; height: 30 } })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(test::process_events_until([&] { return window->isExposed(); }));
    window->requestActivate();
    auto* masked = window->findChild<QQuickItem*>(QStringLiteral("masked"));
    auto* plain = window->findChild<QQuickItem*>(QStringLiteral("plain"));
    ASSERT_TRUE(test::process_events_until([&] { return masked->hasActiveFocus(); }));

    const auto type = [&](int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                          modifiers, text);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                          key, modifiers, text);
    };
    type(Qt::Key_S, QStringLiteral("s"));
    type(Qt::Key_K, QStringLiteral("K"), Qt::ShiftModifier);
    type(Qt::Key_4, QStringLiteral("4"));
    EXPECT_EQ(masked->property("text").toString(), QStringLiteral("sK4"));
    EXPECT_EQ(bus.heard, std::vector<std::string>{}) << "a typed character of the masked input passed";

    type(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_TRUE(plain->hasActiveFocus());
    type(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(plain->property("text").toString(), QStringLiteral("a"));
    EXPECT_EQ(bus.heard, (std::vector<std::string>{"\t", "a"}));
    QCoreApplication::instance()->removeEventFilter(&bus);
}

// Keys typed into a masked input faster than a slow bus answers keep their order: the
// characters skip the bus, the editing keys wait for it, and a character typed after such a key
// waits for that key. "abc", Backspace, "d" reads "abd", also when the bus answers for Backspace
// only after "d" was typed; a Left kept by the screen reader lets what waits behind it go on.
TEST(MaskedKeys, KeysTypedBeforeTheBusAnswersKeepTheirOrder) {
    SlowBus bus;
    QCoreApplication::instance()->installEventFilter(&bus);
    MaskedKeysFilter filter(MaskedKeysFilter::Bridge::always);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window { width: 300; height: 120; visible: true
    TextInput { objectName: "masked"; width: 200; height: 30; echoMode: TextInput.Password; focus: true } })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(test::process_events_until([&] { return window->isExposed(); }));
    window->requestActivate();
    auto* masked = window->findChild<QQuickItem*>(QStringLiteral("masked"));
    ASSERT_TRUE(test::process_events_until([&] { return masked->hasActiveFocus(); }));
    const auto text = [&] { return masked->property("text").toString().toStdString(); };

    const auto type = [&](int key, const QString& typed) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                          Qt::NoModifier, typed);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                          key, Qt::NoModifier, typed);
    };
    type(Qt::Key_A, QStringLiteral("a"));
    type(Qt::Key_B, QStringLiteral("b"));
    type(Qt::Key_C, QStringLiteral("c"));
    type(Qt::Key_Backspace, QStringLiteral("\b"));
    type(Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(text(), "abc") << "the character went before the Backspace typed ahead of it";
    ASSERT_EQ(bus.taken.size(), 2u) << "only Backspace's press and release are the bus's";
    bus.answer();
    bus.answer();
    EXPECT_TRUE(test::process_events_until([&] { return text() == "abd"; })) << text();

    // A key the screen reader keeps: the character behind it goes on once the bus answered for
    // the next key, and at the latest once the bus has had its time.
    type(Qt::Key_Left, QString());
    type(Qt::Key_E, QStringLiteral("e"));
    ASSERT_EQ(bus.taken.size(), 2u);
    bus.answer(true);
    bus.answer();
    EXPECT_TRUE(test::process_events_until([&] { return text() == "abde"; })) << text();
    type(Qt::Key_Home, QString());
    type(Qt::Key_F, QStringLiteral("f"));
    bus.answer(true);
    bus.answer(true);
    EXPECT_EQ(text(), "abde");
    EXPECT_TRUE(test::process_events_until([&] { return text() == "abdef"; })) << text();
    QCoreApplication::instance()->removeEventFilter(&bus);
}

}  // namespace
}  // namespace orvane::ui
