// The window's file chooser: its dialog shows over the real window with the asked filter, answers
// once, and closes with a cancel when the reference page closes. A headless window answers none.
#include <optional>

#include <QMetaObject>
#include <QPointer>
#include <QQmlProperty>
#include <gtest/gtest.h>

#include "orvane/ui/file_chooser.hpp"
#include "ui_test_support.hpp"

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
