// The fixed-text tables: every table of tests/fixed_texts is well formed (each malformed line
// fails with file:line), and the reader and the pattern matcher on small cases.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "fixed_text_table.hpp"

namespace {

using namespace orvane::ui::walk;

const std::string kHeader = std::string(kTableHeader) + "\n";

TEST(FixedTextTables, EveryTableIsWellFormed) {
    const auto table = load_fixed_text_tables(std::filesystem::path(orvane::build_paths::ui_source_dir) / "tests" / "fixed_texts");
    // ADD_FAILURE does not stop the test, so one run lists all the malformed lines.
    for (const auto& problem : table.problems) ADD_FAILURE() << problem.display();
}

// The meeting app's devices in this build are the two cables OrvaneVirtualMic and
// OrvaneMeetingBus: no text the window shows names a Windows endpoint as the device to pick.
TEST(FixedTextTables, NoShownTextNamesAWindowsEndpointToPick) {
    const auto table = load_fixed_text_tables(std::filesystem::path(orvane::build_paths::ui_source_dir) / "tests" / "fixed_texts");
    for (const auto& row : table.rows) {
        // Rows marked "never:" are skipped, since their text is not expected in the window. Both
        // languages of the other rows are searched, with exact case.
        if (!row.shown) continue;
        for (const std::string* text : {&row.zh, &row.en}) {
            for (const char* endpoint : {"CABLE Output", "CABLE Input", "Hi-Fi Cable Input", "Hi-Fi Cable Output"}) {
                EXPECT_EQ(text->find(endpoint), std::string::npos) << row.where() << ": " << *text;
            }
        }
    }
}

TEST(FixedTextTable, ReadsRowsWithEscapesAndComments) {
    const auto table = parse_fixed_text_table(kHeader +
                                                  "# the guide\n"
                                                  "\n"
                                                  "HifiCableSetupGuide\t暂时跳过\tSkip for now\tindex\thifi guide step 0\tyes\t\n"
                                                  "HifiGuideStepPage\t第一行\\n第二行\tLine one\\nline two\\\\\tenglish_ui\tany\tyes\n"
                                                  "PostpaidVoiceConfirmDialog\t确认\tConfirm\tindex\tvoice postpaid\tnever: kept off\tname\n"
                                                  "MainWindow\t共 {n} 条\t{n} records of {text}\tpattern\thistory list\tyes\t\n",
                                              "hifi_cable_guide.tsv");
    ASSERT_TRUE(table.problems.empty()) << table.problems.front().display();
    // An assertion that stops the test, because the checks below index rows 0 to 3.
    ASSERT_EQ(table.rows.size(), 4u);
    const auto& first = table.rows[0];
    EXPECT_EQ(first.where(), "hifi_cable_guide.tsv:4");
    EXPECT_EQ(first.component, "HifiCableSetupGuide");
    EXPECT_EQ(first.text(false), "暂时跳过");
    EXPECT_EQ(first.text(true), "Skip for now");
    EXPECT_EQ(first.source, Source::index);
    EXPECT_EQ(first.state, "hifi guide step 0");
    EXPECT_TRUE(first.shown);
    EXPECT_FALSE(first.a11y_name);
    EXPECT_EQ(table.rows[1].zh, "第一行\n第二行");
    // The table holds an escaped line break and, at the end, an escaped backslash, so the decoded
    // text ends in one backslash.
    EXPECT_EQ(table.rows[1].en, "Line one\nline two\\");
    EXPECT_EQ(table.rows[1].line, 5);
    EXPECT_FALSE(table.rows[2].shown);
    // The space after "never:" is not part of the stored reason.
    EXPECT_EQ(table.rows[2].never_reason, "kept off");
    EXPECT_TRUE(table.rows[2].a11y_name);
    EXPECT_EQ(table.rows[3].source, Source::pattern);
}

TEST(FixedTextTable, EachMalformedLineNamesItsFileLineAndFault) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Each line holds a single fault, so that exactly one problem is expected and its message can
    // be tied to that fault. The message is a part of the real one, which leaves the rest of its
    // wording free to change. The invalid UTF-8 case breaks off a three-byte character after two
    // bytes.
    const std::vector<Case> cases = {
        {"A\t甲\tA\tindex\tany\tyes\t\textra", "has 8 fields"},
        {"A\t甲\tA\tindex\tany", "has 5 fields"},
        {"\t甲\tA\tindex\tany\tyes\t", "component is empty"},
        {"A\t\tA\tindex\tany\tyes\t", "zh is empty"},
        {"A\t甲\t\tindex\tany\tyes\t", "en is empty"},
        {"A\t甲\\r\tA\tindex\tany\tyes\t", "zh has an escape other than"},
        {"A\t甲\tA\\\tindex\tany\tyes\t", "en has an escape other than"},
        {"A\t甲\tA\tIndex\tany\tyes\t", "source \"Index\" is not index"},
        {"A\t甲\tA\tconstant\tany\tyes\t", "zh and en differ"},
        {"A\t共 3 条\t3 in all\tpattern\tany\tyes\t", "a pattern row without a {n} or {text} hole"},
        {"A\t共 {n} 条\t{n} in all\tindex\tany\tyes\t", "a {n} or {text} hole in a row whose source is not pattern"},
        {"A\t甲\tA\tindex\tHistory Empty\tyes\t", "state \"History Empty\" is not lower case words"},
        {"A\t甲\tA\tindex\thistory  empty\tyes\t", "is not lower case words"},
        {"A\t甲\tA\tindex\t\tyes\t", "state \"\" is not lower case words"},
        {"A\t甲\tA\tindex\tany\tno\t", "shown \"no\" is not yes or never: <reason>"},
        // No row allows its text to be cut, with a reason or without.
        {"A\t甲\tA\tindex\tany\tcut:\t", "shown \"cut:\" is refused"},
        {"A\t甲\tA\tindex\tany\tcut: the card is narrow\t", "shown \"cut:\" is refused"},
        {"A\t{text} 甲\t{text} A\tpattern\tany\tcut: a device name\t", "shown \"cut:\" is refused"},
        {"A\t甲\tA\tindex\tany\tnever:\t", "shown \"never:\" needs a reason"},
        {"A\t甲\tA\tindex\tany\tnever: \t", "shown \"never:\" needs a reason"},
        {"A\t甲\tA\tindex\tany\tyes\tlabel", "a11y \"label\" is neither empty nor name"},
        {"A\t甲\tA\tindex\tany\tyes\t\r", "carriage return"},
        {"A\t\xE7\x94\tA\tindex\tany\tyes\t", "not valid UTF-8"},
        {"   ", "a line of spaces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto table = parse_fixed_text_table(kHeader + "# fine\n" + c.line + "\n", "settings_dialog.tsv");
        // A malformed line must leave no row behind, not even a partly filled one.
        EXPECT_TRUE(table.rows.empty());
        ASSERT_EQ(table.problems.size(), 1u);
        EXPECT_EQ(table.problems[0].file, "settings_dialog.tsv");
        EXPECT_EQ(table.problems[0].line, 3);
        EXPECT_NE(table.problems[0].message.find(c.message), std::string::npos) << table.problems[0].display();
        // rfind with position 0 can match only at the start, so this checks that the display
        // begins with the file and line.
        EXPECT_EQ(table.problems[0].display().rfind("settings_dialog.tsv:3: ", 0), 0u);
    }
}

TEST(FixedTextTable, TheHeaderIsTheFirstLineExactly) {
    // The five contents are a header without its last column, a byte order mark before the header,
    // a comment before it, spaces in place of tabs, and an empty file.
    for (const std::string& contents : {std::string("component\tzh\ten\tsource\tstate\tshown\n"),
                                       std::string("\xEF\xBB\xBF") + kHeader, std::string("# comment\n") + kHeader,
                                       std::string("component zh en source state shown a11y\n"), std::string()}) {
        SCOPED_TRACE(contents);
        const auto table = parse_fixed_text_table(contents, "main_window_defaults.tsv");
        ASSERT_FALSE(table.problems.empty());
        EXPECT_EQ(table.problems[0].line, 1);
    }
}

TEST(FixedTextTable, LoadsEveryTableOfAFolderAndFindsRepeatedRows) {
    const auto table = load_fixed_text_tables(std::filesystem::path(orvane::build_paths::walk_fixtures_dir) / "tables");
    // The repeated row is among these four, since the loader reports a repeat without removing it.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].file, "main_window.tsv");
    EXPECT_EQ(table.rows[3].file, "sign_in_landing.tsv");
    ASSERT_EQ(table.problems.size(), 2u);
    // The malformed line comes first because repeats are looked for after all the tables have been
    // read. The repeat on the next line names the earlier file in sorted order as the first place.
    EXPECT_EQ(table.problems[0].display(), "sign_in_landing.tsv:3: has 4 fields, a row has 7 separated by one tab each");
    EXPECT_EQ(table.problems[1].display(), "sign_in_landing.tsv:4: repeats the row at main_window.tsv:2");
}

TEST(FixedTextTable, AMissingFolderHasNoRows) {
    // A folder that does not exist is an ordinary empty result, neither an exception nor a
    // problem.
    const auto table = load_fixed_text_tables(std::filesystem::path(orvane::build_paths::walk_fixtures_dir) / "no such folder");
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.problems.empty());
}

TEST(TextPattern, MatchesWholeTextsOnly) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // The cases that fail cover an empty hole, a number written in Chinese characters, extra text
    // before or after, and a number that ends in a point. "麦克风（2）（3）" passes only if the text hole
    // grows past the first bracket, so it covers the matcher's going back.
    const Case cases[] = {
        {"共 {n} 条", "共 12 条", true},
        {"共 {n} 条", "共 1,234 条", true},
        {"共 {n} 条", "共 -3.5 条", true},
        {"共 {n} 条", "共  条", false},
        {"共 {n} 条", "共 十二 条", false},
        {"共 {n} 条", "共 12 条。", false},
        {"共 {n} 条", "还有共 12 条", false},
        {"共 {n} 条", "共 1. 条", false},
        {"{n} s", "3 s", true},
        {"Hello, {text}", "Hello, 李雷", true},
        {"Hello, {text}", "Hello, ", false},
        {"{text} → {text}", "中文 → English", true},
        {"{text} → {text}", "中文 → ", false},
        {"{text}（{n}）", "麦克风（2）（3）", true},
        {"{text}\n{n}", "第一行\n7", true},
        {"剩余 {n} 分钟 {n} 秒", "剩余 1 分钟 30 秒", true},
        {"剩余 {n} 分钟 {n} 秒", "剩余 1 分钟 秒", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(TextPattern(c.pattern).matches(c.text), c.matches);
    }
    // An unknown name in braces is not a hole. It stays literal text, which matches itself.
    EXPECT_TRUE(TextPattern("{n}").has_holes());
    EXPECT_FALSE(TextPattern("{x}").has_holes());
    EXPECT_TRUE(TextPattern("{x}").matches("{x}"));
}

}  // namespace
