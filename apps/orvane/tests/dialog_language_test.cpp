// The reference page's file dialog speaks the interface language while it is open: the desktop's
// own chooser takes its texts from gettext's message languages (LANGUAGE), which the program
// sets for the dialog's time and gives back with its answer.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/voices/dialog_language.hpp"
#include "orvane/platform/environment.hpp"

namespace orvane {
namespace {

// A chooser that notes the message languages in force as each dialog opens, and answers when told.
class NotingChooser final : public ui::FileChooser {
public:
    void choose_file_to_open(const ui::FileFilter&, Answer answer) override {
        const char* languages = std::getenv("LANGUAGE");
        seen.push_back(languages != nullptr ? languages : "<unset>");
        pending = std::move(answer);
    }
    std::vector<std::string> seen;
    Answer pending;
};

// LANGUAGE as the test found it, given back at its end.
class DialogLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("LANGUAGE")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("LANGUAGE", saved_->c_str(), 1);
        } else {
            ::unsetenv("LANGUAGE");
        }
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(DialogLanguage, EachDialogSpeaksTheInterfaceLanguageUntilItAnswers) {
    struct Case {
        const char* desktop;  // the desktop's LANGUAGE; none: unset
        bool english;
        const char* open;   // LANGUAGE while the dialog is open
        const char* after;  // and after its answer
    };
    for (const Case& c : {Case{"zh_CN:zh", true, "en", "zh_CN:zh"}, Case{"en_GB:en", false, "zh_CN", "en_GB:en"},
                          Case{"", false, "zh_CN", ""}, Case{nullptr, true, "en", ""}}) {
        SCOPED_TRACE(std::string(c.desktop ? c.desktop : "<unset>") + (c.english ? " English" : " Chinese"));
        if (c.desktop) {
            ::setenv("LANGUAGE", c.desktop, 1);
        } else {
            ::unsetenv("LANGUAGE");
        }
        // What the program does at its start, before any thread.
        platform::keep_message_languages_in_place();
        auto inner = std::make_shared<NotingChooser>();
        bool english = c.english;
        const auto chooser = chooser_in_interface_language(inner, [&] { return english; });
        std::vector<std::optional<std::filesystem::path>> answers;
        for (int opening = 0; opening < 2; ++opening) {
            chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, [&](auto chosen) { answers.push_back(chosen); });
            ASSERT_EQ(inner->seen.size(), static_cast<std::size_t>(opening + 1));
            EXPECT_EQ(inner->seen.back(), c.open);
            ASSERT_TRUE(inner->pending);
            inner->pending(opening == 0 ? std::optional<std::filesystem::path>("/tmp/a.wav") : std::nullopt);
            const char* now = std::getenv("LANGUAGE");
            ASSERT_NE(now, nullptr);
            EXPECT_STREQ(now, c.after);
        }
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0], std::filesystem::path("/tmp/a.wav"));
        EXPECT_EQ(answers[1], std::nullopt);
    }
}

// A switch of the interface language reaches the next dialog.
TEST_F(DialogLanguage, TheNextDialogFollowsASwitch) {
    ::setenv("LANGUAGE", "", 1);
    auto inner = std::make_shared<NotingChooser>();
    bool english = false;
    const auto chooser = chooser_in_interface_language(inner, [&] { return english; });
    chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, [](auto) {});
    inner->pending(std::nullopt);
    english = true;
    chooser->choose_file_to_open({"PCM16 mono WAV", "wav"}, [](auto) {});
    inner->pending(std::nullopt);
    EXPECT_EQ(inner->seen, (std::vector<std::string>{"zh_CN", "en"}));
}

}  // namespace
}  // namespace orvane
