// The meeting-language builders against the real language table.
#include <gtest/gtest.h>

#include "orvane/api/language_pair.hpp"
#include "orvane/ui/language_lists.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

std::vector<double> reals(const std::shared_ptr<ListModel>& list) {
    std::vector<double> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->cell(i).toDouble());
    return out;
}

std::vector<int> ints(const std::shared_ptr<ListModel>& list) {
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->cell(i).toInt());
    return out;
}

std::vector<std::string> texts(const std::shared_ptr<ListModel>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->cell(i).toString().toStdString());
    return out;
}

class LanguageLists : public testing::Test {
protected:
    std::shared_ptr<ListModel> model(Prop prop) const { return WindowAccess::model(*window, prop); }
    int number(Prop prop) const { return WindowAccess::number(*window, prop); }
    bool flag(Prop prop) const { return WindowAccess::flag(*window, prop); }

    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
};

TEST_F(LanguageLists, DoubaoChineseToEnglish) {
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::zh_to_en());
    const auto options = window->get_meeting_language_options();
    ASSERT_EQ(options->count(), 2);
    EXPECT_EQ(options->roles(), (QStringList{"chinese_name", "code", "english_name", "native_name", "source_row",
                                             "target_row"}));
    EXPECT_EQ(options->rows()[0], (ListModel::Row{QStringLiteral("中文"), QStringLiteral("zh"), QStringLiteral("Chinese"),
                                                  QStringLiteral("中文"), 0, 0}));
    EXPECT_EQ(options->rows()[1], (ListModel::Row{QStringLiteral("英语"), QStringLiteral("en"), QStringLiteral("English"),
                                                  QStringLiteral("English"), 1, 1}));
    EXPECT_EQ(reals(model(Prop::meeting_language_row_offsets)), (std::vector<double>{34, 74}));
    EXPECT_EQ(number(Prop::meeting_source_index), 0);
    EXPECT_EQ(window->get_meeting_language_position(), 1);
    EXPECT_EQ(number(Prop::meeting_source_choice), 0);
    EXPECT_EQ(number(Prop::meeting_target_choice), 1);
    EXPECT_EQ(ints(model(Prop::meeting_source_choices)), (std::vector<int>{0, 1}));
    EXPECT_EQ(ints(model(Prop::meeting_target_choices)), (std::vector<int>{0, 1}));
    EXPECT_EQ(texts(model(Prop::meeting_language_native_names)), (std::vector<std::string>{"中文", "English"}));
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_source_code), "zh");
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_target_code), "en");
    EXPECT_TRUE(flag(Prop::meeting_language_options_ready));
    EXPECT_FALSE(flag(Prop::qwen_meeting_languages_ready));
}

// The caption badges' labels of a Doubao meeting, which the live captions of both sides read
// (the target's label beside the other side's original as beside the user's translation).
TEST_F(LanguageLists, DoubaoLabelsTheCaptionBadgesByTheSpokenAndTheTranslatedLanguage) {
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::zh_to_en());
    EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_source_label), "ZH");
    EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_target_label), "EN");
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::en_to_zh());
    EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_source_label), "EN");
    EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_target_label), "ZH");
    EXPECT_FALSE(flag(Prop::qwen_meeting_languages_ready));
}

TEST_F(LanguageLists, TheInterfaceLanguageChangesRowHeightsNotRows) {
    window->set_english_ui(true);
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::zh_to_en());
    EXPECT_EQ(reals(model(Prop::meeting_language_row_offsets)), (std::vector<double>{34, 89}));
    EXPECT_EQ(window->get_meeting_language_options()->count(), 2);
}

TEST_F(LanguageLists, GeminiLeavesAGapBeforeTheThirdRow) {
    const auto pair = resolve_language_pair("en", "zh-Hans");
    ASSERT_TRUE(pair);
    apply_meeting_language_lists(*window, ProviderKind::GeminiLiveTranslate, false, *pair);
    const auto offsets = reals(model(Prop::meeting_language_row_offsets));
    ASSERT_EQ(offsets.size(), 79u);
    // English and 简体中文 are both shown on two lines in the Chinese interface.
    EXPECT_EQ(offsets[0], 34);
    EXPECT_EQ(offsets[1], 89);
    EXPECT_EQ(offsets[2], 89 + 55 + 36);
    EXPECT_EQ(number(Prop::meeting_source_index), 0);
    EXPECT_EQ(window->get_meeting_language_position(), 1);
    EXPECT_EQ(model(Prop::meeting_source_choices)->count(), 79);
    EXPECT_EQ(window->get_meeting_language_options()->cell(2, 1).toString(), QStringLiteral("zh-Hant"));
}

TEST_F(LanguageLists, ACodeOutsideTheServiceListHasNoIndex) {
    const auto pair = resolve_language_pair("ja", "en");
    ASSERT_TRUE(pair);
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, *pair);
    EXPECT_EQ(number(Prop::meeting_source_index), -1);
    EXPECT_EQ(number(Prop::meeting_source_choice), 0);
    EXPECT_EQ(window->get_meeting_language_position(), 1);
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_source_code), "ja");
}

TEST_F(LanguageLists, OpenAiMarksRowsTheOtherSideCannotPair) {
    const auto pair = resolve_language_pair("fr", "ja");
    ASSERT_TRUE(pair);
    apply_meeting_language_lists(*window, ProviderKind::OpenAiTranslate, false, *pair);
    const auto options = window->get_meeting_language_options();
    ASSERT_EQ(options->count(), 13);
    const auto allowed = model(Prop::meeting_source_allowed);
    for (int row = 0; row < options->count(); ++row) {
        SCOPED_TRACE(options->cell(row, 1).toString().toStdString());
        const bool source_ok = options->cell(row, 4).toInt() >= 0;
        EXPECT_EQ(allowed->cell(row).toBool(), source_ok);
        if (source_ok) {
            EXPECT_EQ(options->cell(row, 4).toInt(), row);
        }
    }
    // The other side's own language stays choosable (choosing it swaps the sides).
    EXPECT_EQ(options->cell(5, 1).toString(), QStringLiteral("ja"));
    EXPECT_EQ(options->cell(5, 4).toInt(), 5);
}

TEST_F(LanguageLists, QwenWithOnePair) {
    const auto pair = resolve_language_pair("fr", "en");
    ASSERT_TRUE(pair);
    apply_meeting_language_lists(*window, ProviderKind::QwenLiveTranslate, false, *pair);
    EXPECT_EQ(texts(model(Prop::qwen_route_codes)), (std::vector<std::string>{"fr", "en", "en", "fr"}));
    EXPECT_EQ(ints(model(Prop::qwen_route_indices)), (std::vector<int>{4, 1, 1, 4}));
    EXPECT_EQ(model(Prop::qwen_source_language_names)->count(), 60);
    EXPECT_EQ(model(Prop::qwen_target_language_names)->count(), 29);
    EXPECT_EQ(model(Prop::qwen_source_language_names)->cell(4).toString(), QStringLiteral("français"));
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_source_code), "fr");
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_target_code), "en");
    EXPECT_TRUE(flag(Prop::qwen_meeting_languages_ready));
    EXPECT_FALSE(flag(Prop::meeting_language_options_ready));
    EXPECT_EQ(number(Prop::qwen_language_menu), -1);
}

TEST_F(LanguageLists, QwenWithFourCodes) {
    const auto route = resolve_language_pairs("ja", "en", "ko", "zh");
    ASSERT_TRUE(route);
    apply_qwen_language_lists(*window, *route);
    EXPECT_EQ(texts(model(Prop::qwen_route_codes)), (std::vector<std::string>{"ja", "en", "ko", "zh"}));
    EXPECT_EQ(ints(model(Prop::qwen_route_indices)), (std::vector<int>{13, 1, 9, 0}));
}

// A stored language Qwen does not offer used to stop the UI thread.
TEST_F(LanguageLists, AQwenCodeOutsideItsListsFallsBackToTheDefaultPair) {
    const auto route = resolve_language_pairs("zh", "zu", "zu", "zh");
    ASSERT_TRUE(route);
    testing::internal::CaptureStderr();
    apply_qwen_language_lists(*window, *route);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged, "ORVANE_UI qwen_languages=fallback route=zh,zu,zu,zh using=zh,en,en,zh\n");
    EXPECT_EQ(texts(model(Prop::qwen_route_codes)), (std::vector<std::string>{"zh", "en", "en", "zh"}));
    EXPECT_EQ(ints(model(Prop::qwen_route_indices)), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_TRUE(flag(Prop::qwen_meeting_languages_ready));
}

TEST_F(LanguageLists, EachBuilderLeavesExactlyOneReadyFlagAndFreshLists) {
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::zh_to_en());
    const auto first = window->get_meeting_language_options();
    apply_meeting_language_lists(*window, ProviderKind::QwenLiveTranslate, false, LanguagePair::en_to_zh());
    EXPECT_TRUE(flag(Prop::qwen_meeting_languages_ready));
    EXPECT_FALSE(flag(Prop::meeting_language_options_ready));
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::zh_to_en());
    EXPECT_FALSE(flag(Prop::qwen_meeting_languages_ready));
    EXPECT_TRUE(flag(Prop::meeting_language_options_ready));
    EXPECT_NE(window->get_meeting_language_options(), first);
}

TEST_F(LanguageLists, TheQwenBuilderClosesAnOpenQwenMenu) {
    WindowAccess::set_flag(*window, Prop::qwen_route_menu, true);
    WindowAccess::set_flag(*window, Prop::language_menu_open, true);
    apply_qwen_language_lists(*window, LanguagePair::zh_to_en());
    EXPECT_FALSE(flag(Prop::language_menu_open));
}

TEST_F(LanguageLists, WritesInTheDocumentedOrder) {
    test::ChangeRecorder changes(*window);
    apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, false, LanguagePair::en_to_zh());
    std::vector<std::string> relevant;
    for (const auto& name : changes.names()) {
        if (name != "transient_rows" && name != "language_menu_rows") relevant.push_back(name);
    }
    EXPECT_EQ(relevant, (std::vector<std::string>{
                            "meeting_language_options_ready", "meeting_source_index", "meeting_language_position",
                            "meeting_source_choice", "meeting_language_row_offsets", "speak_source_code",
                            "speak_target_code", "meeting_source_label", "meeting_target_label",
                            "meeting_language_native_names", "meeting_source_allowed",
                            "meeting_target_allowed", "meeting_language_options", "meeting_source_choices",
                            "meeting_target_choices"}));
}

}  // namespace
}  // namespace orvane::ui
