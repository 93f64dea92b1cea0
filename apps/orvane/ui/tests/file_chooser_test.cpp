// The window's file chooser: its dialog shows over the real window with the asked filter, answers
// once, and closes with a cancel when the reference page closes. A headless window answers none.
#include <fstream>
#include <map>
#include <optional>

#include <QAccessible>
#include <QMetaObject>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <gtest/gtest.h>

#include "file_dialog_names.hpp"
#include "orvane/ui/file_chooser.hpp"
#include "ui_test_support.hpp"
#include "ui_tree.hpp"

namespace orvane::ui {
namespace {

using test::Backend;

struct Answers {
    int count = 0;
    std::optional<std::filesystem::path> last;
};

FileChooser::Answer recording(const std::shared_ptr<Answers>& answers) {
    return [answers](std::optional<std::filesystem::path> chosen) {
        ++answers->count;
        answers->last = std::move(chosen);
    };
}

// The open dialog, once it shows.
QObject* shown_dialog(QObject* root) {
    QObject* found = nullptr;
    test::process_events_until([&] {
        for (QObject* child : root->children()) {
            if (child->property("waiting").toBool() && child->property("visible").toBool()) found = child;
        }
        return found != nullptr;
    });
    return found;
}

class WindowFileChooserTest : public test::RealWindowTest {
protected:
    void SetUp() override {
        RealWindowTest::SetUp();
        if (HasFatalFailure()) return;
        WindowAccess::set_flag(*window, Prop::reference_page_open, true);
        chooser = make_window_file_chooser(window);
    }

    std::shared_ptr<FileChooser> chooser;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(WindowFileChooserTest, ShowsOneFilterAndHandsBackTheChosenPathOnce) {
    chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, recording(answers));
    QObject* dialog = shown_dialog(root);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{"PCM16 mono WAV (*.wav)"});
    QMetaObject::invokeMethod(dialog, "answer", Q_ARG(QVariant, true), Q_ARG(QVariant, QStringLiteral("/tmp/ref.wav")));
    QMetaObject::invokeMethod(dialog, "answer", Q_ARG(QVariant, true), Q_ARG(QVariant, QStringLiteral("/tmp/other.wav")));
    EXPECT_EQ(answers->count, 1);
    EXPECT_EQ(answers->last, std::filesystem::path("/tmp/ref.wav"));
}

TEST_F(WindowFileChooserTest, ClosingTheReferencePageClosesTheDialogWithOneCancel) {
    chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, recording(answers));
    const QPointer<QObject> dialog = shown_dialog(root);
    ASSERT_NE(dialog, nullptr);
    WindowAccess::set_flag(*window, Prop::reference_page_open, false);
    EXPECT_TRUE(test::process_events_until([&] { return answers->count > 0; }));
    EXPECT_EQ(answers->count, 1);
    EXPECT_EQ(answers->last, std::nullopt);
    EXPECT_TRUE(dialog.isNull() || !dialog->property("visible").toBool());
}

// A screen reader could not pick a file: the dialog's file rows and its Open button reached the
// accessibility tree without names. Each row is named by its file (the chosen one with the
// window's own " · Selected"), and the buttons by the texts they show, in either interface
// language, the button to the folder above, which shows an arrow only, as "Parent folder".
TEST_F(WindowFileChooserTest, TheDialogsFileRowsAndButtonsAreNamed) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "chooser_names";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : {"my voice.wav", "second.wav"}) std::ofstream(folder / name) << "RIFF";
    auto* quick = qobject_cast<QQuickWindow*>(root);
    ASSERT_NE(quick, nullptr);
    // Shown, so the dialog's list makes its rows.
    quick->show();
    ASSERT_TRUE(test::process_events_until([&] { return quick->isExposed(); }));
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        ASSERT_TRUE(window->select_ui_translation(english));
        auto these = std::make_shared<Answers>();
        chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, recording(these));
        QObject* dialog = shown_dialog(root);
        ASSERT_NE(dialog, nullptr);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        // The accessible names of the file rows the dialog shows, by file.
        const auto row_names = [&] {
            std::map<std::string, std::string> names;
            QQuickItem* list = file_dialog_list(*quick);
            auto* rows = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
            for (QQuickItem* row : rows ? rows->childItems() : QList<QQuickItem*>{}) {
                const QVariant file = row->property("fileName");
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
                if (!file.isValid() || iface == nullptr || iface->role() != QAccessible::ListItem) continue;
                names[file.toString().toStdString()] = iface->text(QAccessible::Name).toStdString();
            }
            return names;
        };
        const std::string selected = english ? " · Selected" : " · 已选择";
        const auto rows_named = [&] {
            const auto names = row_names();
            return names.size() == 2 && (names.at("my voice.wav") == "my voice.wav" ||
                                         names.at("my voice.wav") == "my voice.wav" + selected) &&
                   (names.at("second.wav") == "second.wav" || names.at("second.wav") == "second.wav" + selected);
        };
        EXPECT_TRUE(test::process_events_until(rows_named)) << testing::PrintToString(row_names());
        const auto named = [&](const std::string& name) {
            for (const auto& node : tree::accessibility_tree(*quick)) {
                if (node.value("role", "") == "button" && node.value("name", "") == name) return true;
            }
            return false;
        };
        // The toolkit's own texts in the interface language (the system's Qt translations).
        EXPECT_TRUE(named(english ? "Open" : "打开")) << tree::accessibility_tree(*quick).dump(1);
        EXPECT_TRUE(named(english ? "Cancel" : "取消")) << tree::accessibility_tree(*quick).dump(1);
        EXPECT_TRUE(named(english ? "Parent folder" : "上级文件夹")) << tree::accessibility_tree(*quick).dump(1);
        for (const auto& node : tree::accessibility_tree(*quick)) {
            if (node.value("role", "") == "button") {
                EXPECT_NE(node.value("name", ""), "") << node.dump();
            }
        }
        QMetaObject::invokeMethod(dialog, "reject");
        EXPECT_TRUE(test::process_events_until([&] { return these->count > 0; }));
    }
    std::filesystem::remove_all(folder);
}

TEST(HeadlessFileChooser, AnswersNoneOnce) {
    auto window = test::make_window(Backend::headless);
    auto answers = std::make_shared<Answers>();
    make_window_file_chooser(window)->choose_file_to_open({"PCM16 mono WAV", "wav"}, recording(answers));
    EXPECT_EQ(answers->count, 0);  // never inside the call
    EXPECT_TRUE(test::process_events_until([&] { return answers->count > 0; }));
    EXPECT_EQ(answers->count, 1);
    EXPECT_EQ(answers->last, std::nullopt);
}

}  // namespace
}  // namespace orvane::ui
