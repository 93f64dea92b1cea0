// Helpers shared by the UI tests: windows of both kinds, QML warning capture, and recorders of
// raised callbacks and property changes.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "window_access.hpp"

namespace orvane::ui::test {

enum class Backend { headless, qml };

inline std::string backend_name(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::headless ? "Headless" : "Qml";
}

inline void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::headless ? "headless" : "qml"); }

// Every Qt warning (QML errors, binding loops, type errors) while it lives.
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    static std::vector<std::string>& messages() {
        static std::vector<std::string> all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            messages().push_back(message.toStdString());
        }
    }
    QtMessageHandler previous_ = nullptr;
};

inline std::shared_ptr<MainWindow> make_window(Backend backend) {
    if (backend == Backend::headless) return MainWindow::create_headless();
    auto created = MainWindow::create();
    if (!created) {
        ADD_FAILURE() << created.error().display();
        return nullptr;
    }
    return *created;
}

// Runs the event loop until `done` holds (at most 10 s); whether it holds.
template <class F>
bool process_events_until(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A test run on each kind of window: a fresh window before the test, and no Qt warning by its end.
class WindowTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        window = make_window(GetParam());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { EXPECT_EQ(QtWarnings::messages(), std::vector<std::string>{}); }

    QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
};

// A test on the real window: a fresh window and its QML root before the test, and no Qt
// warning by its end.
class RealWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window = make_window(Backend::qml);
        ASSERT_NE(window, nullptr);
        root = WindowAccess::ui_root(*window);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override { EXPECT_EQ(QtWarnings::messages(), std::vector<std::string>{}); }

    QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
    QObject* root = nullptr;
};

// Null and empty texts are the same text here.
inline QVariant text_value(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return QVariant(QStringLiteral("") + value.toString());
    return value;
}

// A value in a form both backends agree on: lists become their role names and rows.
inline QVariant comparable(const QVariant& value, PropType type) {
    switch (type) {
        case PropType::Bool:
            return value.toBool();
        case PropType::Int:
            return value.toInt();
        case PropType::Float:
        case PropType::Real:
            return value.toDouble();
        case PropType::String:
            return text_value(value.toString());
        case PropType::Model: {
            auto* list = qobject_cast<ListModel*>(value.value<QObject*>());
            if (list == nullptr) return QStringLiteral("<not a list>");
            QVariantList out{QVariant(list->roles())};
            for (const auto& row : list->rows()) {
                QVariantList cells;
                for (const auto& cell : row) cells.append(text_value(cell));
                out.append(QVariant(cells));
            }
            return out;
        }
    }
    return value;
}

inline QVariant value_of(const MainWindow& window, Prop prop) {
    return comparable(WindowAccess::read(window, prop), property_info(prop).type);
}

inline std::string describe(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const auto& item : value.toList()) parts.append(QString::fromStdString(describe(item)));
        return "[" + parts.join(", ").toStdString() + "]";
    }
    if (value.typeId() == QMetaType::QStringList) return "[" + value.toStringList().join(", ").toStdString() + "]";
    return value.toString().toStdString();
}

// Records every callback raise as "name(arg, ...)".
class CallbackRecorder {
public:
    explicit CallbackRecorder(MainWindow& window) {
        for (size_t i = 0; i < callback_table().size(); ++i) {
            const auto id = static_cast<CallbackId>(i);
            const std::string name(callback_info(id).name);
            WindowAccess::set_handler(window, id, [this, name](const QVariantList& arguments) {
                QStringList parts;
                for (const auto& argument : arguments) parts.append(argument.toString());
                raised.push_back(name + "(" + parts.join(QStringLiteral(", ")).toStdString() + ")");
                return QVariant();
            });
        }
    }
    std::vector<std::string> raised;
};

// Records the property changes the window reports, in order.
class ChangeRecorder {
public:
    explicit ChangeRecorder(MainWindow& window) : window_(window) {
        WindowAccess::set_change_observer(window, [this](Prop prop) { changes.push_back(prop); });
    }
    ~ChangeRecorder() { WindowAccess::set_change_observer(window_, {}); }
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    size_t count(Prop prop) const { return static_cast<size_t>(std::count(changes.begin(), changes.end(), prop)); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto prop : changes) out.emplace_back(property_info(prop).name);
        return out;
    }
    std::vector<Prop> changes;

private:
    MainWindow& window_;
};

// One property write of a scenario.
struct Write {
    Prop prop;
    QVariant value;
};

inline void apply(MainWindow& window, const std::vector<Write>& writes) {
    for (const auto& write : writes) WindowAccess::write(window, write.prop, write.value);
}

}  // namespace orvane::ui::test
