// The walk's rules on recorded runs (fixtures/guide: the Hi-Fi Cable guide's first step as
// orvane-ui-shot wrote it, with the window title) and one small walk through the real tool.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "walk_runner.hpp"

namespace {

using namespace orvane::ui::walk;

const std::filesystem::path kFixtures = orvane::build_paths::walk_fixtures_dir;
// Findings start with this name, so changing it breaks the expected lines written out in the tests
// below.
const std::string kScenario = "hifi-guide";

// Loads one recording from a folder named after language and theme: recorded("zh", "dark") reads
// guide/zh_dark. No tool is started. The result is the same type that run_walk fills, so the rules
// can be called on it directly.
RunOutput recorded(const std::string& lang, const std::string& theme) {
    RunOutput run;
    // The third field is the run's "each" pair. Left empty, the run is labelled "zh light" in
    // findings, with nothing after the theme.
    run.spec = RunSpec{lang, theme, std::nullopt};
    read_run_files(kFixtures / "guide" / (lang + "_" + theme), run);
    return run;
}

// Parsed anew on each call, so a test holds its own copy. This parse throws on malformed JSON,
// unlike the one in load_scenarios, which collects the problem instead.
Scenario guide_scenario() { return Scenario{kScenario, Json::parse(read_whole_file(kFixtures / "guide" / "scenario.json"))}; }

// Replaces `from` by `to` in every text and accessible name: what a changed component shows.
void replace_everywhere(RunOutput& run, const std::string& from, const std::string& to) {
    // A value must match as a whole; a longer text that merely contains `from` stays as it is. A
    // missing key reads as "", so an empty `from` would also add the key to entries that lack it.
    auto replace = [&](Json& list, const char* key) {
        for (auto& entry : list) {
            if (entry.value(key, "") == from) entry[key] = to;
        }
    };
    replace(run.texts, "text");
    replace(run.a11y, "name");
    // The language index comparison looks at the raw file text as well as the parsed list, so the
    // two are kept in step here. The window title is not touched; tests that need another title
    // set it themselves.
    run.texts_file = run.texts.dump(2) + "\n";
}

// The guide's own rows and the window titles as the fixture tables give them, and every other text of the recorded
// runs (the signed-out shell beneath the guide) as a constant row of state "any".
class GuideRules : public testing::Test {
protected:
    // Builds the rows in three layers: the guide's table, the window titles, then one background
    // row for each recorded text that neither table holds. The order matters, because the
    // background step has to know which texts already belong to a table.
    void SetUp() override {
        auto table = parse_fixed_text_table(read_whole_file(kFixtures / "guide" / "hifi_cable_guide.tsv"), "hifi_cable_guide.tsv");
        // The streamed message is evaluated only when the assertion fails, so front() is not
        // called on an empty list.
        ASSERT_TRUE(table.problems.empty()) << table.problems.front().display();
        rows_ = table.rows;
        // Taken before the titles and background rows are appended, so the count covers the
        // guide's table alone.
        guide_rows_ = rows_.size();
        auto titles = parse_fixed_text_table(read_whole_file(kFixtures / "guide" / "window_titles.tsv"), "window_titles.tsv");
        ASSERT_TRUE(titles.problems.empty()) << titles.problems.front().display();
        rows_.insert(rows_.end(), titles.rows.begin(), titles.rows.end());
        // Holds both columns of the tables. A text found here gets no background row, so the
        // guide's own texts can be accepted through their table row only, and breaking that row
        // shows up as a finding.
        std::set<std::string> own;
        for (const auto& row : rows_) {
            own.insert(row.zh);
            own.insert(row.en);
        }
        // Background rows get made-up line numbers from 1001 on, in the order the texts are met.
        // An expected line that names one, such as background.tsv:1058, means the 58th background
        // text and shifts when the recordings change.
        int line = 1000;
        // Chinese first, then English, and within a run the shown texts before the accessible
        // names. This fixed order is what makes the background line numbers repeatable.
        for (const auto* run : {&zh_, &en_}) {
            auto background = [&](const std::string& text) {
                // Captures `own` by reference and adds to it below, so a text that occurs several
                // times, or in both recordings, yields a single row.
                if (text.empty() || own.contains(text)) return;
                own.insert(text);
                FixedTextRow row;
                row.file = "background.tsv";
                row.line = ++line;
                row.component = "Background";
                // The same text goes in both columns, so a KnownTexts of either language accepts
                // it.
                row.zh = row.en = text;
                row.source = Source::constant;
                // Rows of state "any" are not demanded by missing_texts under the guide's states.
                // The Chinese run relies on this: the background rows also hold texts that appear
                // in the English recording alone.
                row.state = "any";
                rows_.push_back(row);
            };
            for (const auto& entry : run->texts) background(entry["text"]);
            for (const auto& node : run->a11y) background(node["name"]);
        }
    }

    // Runs the unknown-text rule and then the missing-text rule, with the dynamic texts and states
    // the scenario gives for this run. Unknown texts come first in the result, and the expected
    // lists in the tests depend on that order.
    std::vector<Finding> rules_1_and_2(const RunOutput& run, const std::vector<FixedTextRow>& rows) const {
        const Scenario scenario = guide_scenario();
        // The run's own language picks the table column, so a Chinese run is judged by zh and an
        // English one by en.
        auto found = unknown_texts(kScenario, run, KnownTexts(rows, run.spec.english()), scenario.dynamic_texts(run.spec));
        const auto missing = missing_texts(kScenario, run, rows, scenario.states(run.spec));
        found.insert(found.end(), missing.begin(), missing.end());
        return found;
    }

    // Comparing the displayed lines lets a failing test print what a maintainer would read in the
    // walk's report, and fixes the wording of findings as well as their number.
    static std::vector<std::string> lines(const std::vector<Finding>& findings) {
        std::vector<std::string> out;
        for (const auto& finding : findings) out.push_back(finding.display());
        return out;
    }

    // Both recordings are loaded while the fixture object is built, before SetUp reads them. Each
    // test gets a fresh fixture, so nothing a test changes reaches the next one.
    RunOutput zh_ = recorded("zh", "light");
    RunOutput en_ = recorded("en", "light");
    std::vector<FixedTextRow> rows_;
    size_t guide_rows_ = 0;
};

TEST_F(GuideRules, TheRecordedGuideMeetsItsRowsInBothLanguages) {
    // Guards against an empty pass: with no guide rows, SetUp would turn the guide's texts into
    // background rows and the rules below would hold without testing anything.
    ASSERT_GT(guide_rows_, 5u);
    EXPECT_EQ(lines(rules_1_and_2(zh_, rows_)), std::vector<std::string>{});
    EXPECT_EQ(lines(rules_1_and_2(en_, rows_)), std::vector<std::string>{});
    EXPECT_EQ(lines(unnamed_controls(kScenario, zh_)), std::vector<std::string>{});
}

TEST_F(GuideRules, OneBrokenCharacterInTheGuideFailsWithScenarioAndText) {
    RunOutput broken = zh_;
    // Changes the last of four characters. One broken text then fails both rules: the new text is
    // in no row, and the row's text is no longer shown.
    replace_everywhere(broken, "暂时跳过", "暂时跳遇");
    // The text occurs in three places but gives one unknown-text finding, which reports the first
    // place and counts the other two.
    EXPECT_EQ(lines(rules_1_and_2(broken, rows_)),
              (std::vector<std::string>{
                  "hifi-guide [zh light] unknown text \"暂时跳遇\" at 214,749.5 358x17 (shown text, and 2 more places)",
                  "hifi-guide [zh light] missing text \"暂时跳过\" (hifi_cable_guide.tsv:9, state \"hifi guide step 0\")",
              }));
}

TEST_F(GuideRules, OneBrokenRowFailsWithScenarioAndText) {
    // A copy, so that the row can be edited while rows_ stays as the tables give it.
    auto rows = rows_;
    const auto row = std::find_if(rows.begin(), rows.end(), [](const FixedTextRow& r) { return r.en == "Skip for now"; });
    ASSERT_NE(row, rows.end());
    // The reverse of the test before: the run is right and the table is wrong. Only the English
    // column changes, which is why the Chinese run is still expected to pass at the end.
    row->en = "Skip for nw";
    const auto found = lines(rules_1_and_2(en_, rows));
    // An assertion that stops the test, because the lines after it index found[0] and found[1].
    ASSERT_EQ(found.size(), 2u) << testing::PrintToString(found);
    EXPECT_EQ(found[0], "hifi-guide [en light] unknown text \"Skip for now\" at 214,749.5 358x17 (shown text, and 2 more places)");
    EXPECT_EQ(found[1], "hifi-guide [en light] missing text \"Skip for nw\" (hifi_cable_guide.tsv:9, state \"hifi guide step 0\")");
    // The Chinese run still meets the row.
    EXPECT_EQ(lines(rules_1_and_2(zh_, rows)), std::vector<std::string>{});
}

TEST_F(GuideRules, AnUnknownPieceOrJoinOfRowsNamesTheRow) {
    RunOutput piece = zh_;
    // "暂时" is the first half of a row's text. It is still unknown, but the detail names the row it
    // was cut from, which points to the place to look.
    replace_everywhere(piece, "暂时跳过", "暂时");
    const auto found = unknown_texts(kScenario, piece, KnownTexts(rows_, false), {});
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].detail, "shown text, a piece of \"暂时跳过\" at hifi_cable_guide.tsv:9, and 2 more places");
    RunOutput joined = zh_;
    // Here the shown text is longer than the row: the whole row plus another word. The detail
    // turns round from "a piece of" to "holds ... and more".
    replace_everywhere(joined, "暂时跳过", "暂时跳过 下一步");
    const auto join = unknown_texts(kScenario, joined, KnownTexts(rows_, false), {});
    ASSERT_FALSE(join.empty());
    EXPECT_EQ(join[0].detail, "shown text, holds \"暂时跳过\" of hifi_cable_guide.tsv:9 and more, and 2 more places");
    RunOutput spaced = zh_;
    // One trailing space is enough to make a text unknown. The detail says so in words, since the
    // space is hard to see in a quoted text.
    replace_everywhere(spaced, "暂时跳过", "暂时跳过 ");
    const auto space = unknown_texts(kScenario, spaced, KnownTexts(rows_, false), {});
    ASSERT_FALSE(space.empty());
    EXPECT_EQ(space[0].detail, "shown text, a known text with spaces around it, and 2 more places");
}

TEST_F(GuideRules, AStateNotListedRequiresNothing) {
    Scenario scenario = guide_scenario();
    RunOutput other = zh_;
    // With the text emptied, its row is unmet in this run. Whether that counts then depends on the
    // list of states passed in, as the two calls below show.
    replace_everywhere(other, "暂时跳过", "");
    // The row belongs to step 0, so a run that claims step 1 alone owes nothing. With the
    // scenario's own states the same run yields one finding.
    EXPECT_EQ(missing_texts(kScenario, other, rows_, {"hifi guide step 1"}).size(), 0u);
    EXPECT_EQ(missing_texts(kScenario, other, rows_, scenario.states(other.spec)).size(), 1u);
}

TEST_F(GuideRules, RichTextIsReadAsItsPlainText) {
    RunOutput rich = zh_;
    // The markup splits the text in the middle, yet it reads as the same four characters once the
    // tags are removed, so the row is both known and met.
    replace_everywhere(rich, "暂时跳过", "<b>暂时</b>跳过");
    EXPECT_EQ(lines(rules_1_and_2(rich, rows_)), std::vector<std::string>{});
    // One character fewer inside the same markup. The detail then gives the plain reading first,
    // and after it the row which that reading is a piece of.
    replace_everywhere(rich, "<b>暂时</b>跳过", "<b>暂时</b>跳");
    const auto found = unknown_texts(kScenario, rich, KnownTexts(rows_, false), {});
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].detail, "shown text, rich text read as \"暂时跳\", a piece of \"暂时跳过\" at hifi_cable_guide.tsv:9, and 2 more places");
}

TEST_F(GuideRules, TheWindowTitleIsCheckedLikeAShownText) {
    // The cases below start from these two titles, so the test stops here if the recordings hold
    // others.
    ASSERT_EQ(zh_.title, "Orvane · 会议翻译");
    ASSERT_EQ(en_.title, "Orvane · Meeting translation");
    const KnownTexts chinese(rows_, false);
    // A changed title, or the other language's title, is unknown; the scenario's own value is not.
    RunOutput changed = zh_;
    changed.title = "Orvane · 会议翻泽";
    EXPECT_EQ(lines(unknown_texts(kScenario, changed, chinese, {})),
              std::vector<std::string>{"hifi-guide [zh light] unknown text \"Orvane · 会议翻泽\" (window title)"});
    // The fourth argument holds the scenario's dynamic texts. A title listed there is accepted
    // although no row has it.
    EXPECT_EQ(lines(unknown_texts(kScenario, changed, chinese, {"Orvane · 会议翻泽"})), std::vector<std::string>{});
    RunOutput english_title = zh_;
    english_title.title = en_.title;
    // The English title is in the table's English column, but this KnownTexts was built for
    // Chinese. It does recognise "Meeting translation", because background rows carry their text
    // in both columns, and so names that row as a part of the title.
    EXPECT_EQ(lines(unknown_texts(kScenario, english_title, chinese, {})),
              std::vector<std::string>{"hifi-guide [zh light] unknown text \"Orvane · Meeting translation\" (window title, "
                                       "holds \"Meeting translation\" of background.tsv:1058 and more)"});

    // A row of a listed state is met by the title alone.
    const auto row = std::find_if(rows_.begin(), rows_.end(), [](const FixedTextRow& r) { return r.zh == "Orvane · 会议翻译"; });
    ASSERT_NE(row, rows_.end());
    std::vector<FixedTextRow> meeting_title{*row};
    // The copied row is given a state the call lists; with its recorded state it would not be
    // demanded. The list holds this one row, so the title alone decides the result.
    meeting_title.front().state = "hifi guide step 0";
    EXPECT_EQ(lines(missing_texts(kScenario, zh_, meeting_title, {"hifi guide step 0"})), std::vector<std::string>{});
    EXPECT_EQ(lines(missing_texts(kScenario, changed, meeting_title, {"hifi guide step 0"})),
              std::vector<std::string>{"hifi-guide [zh light] missing text \"Orvane · 会议翻译\" (window_titles.tsv:5, state \"hifi guide step 0\")"});

    // Coverage: the meeting title is met in both languages, the other two titles in neither.
    Coverage coverage(rows_);
    coverage.add(zh_);
    coverage.add(en_);
    std::vector<std::string> unmet;
    // Narrowed to the titles' table, because background rows seen in one language also remain
    // unmet and would fill the list.
    for (const auto& line : coverage.unmet_rows()) {
        if (line.starts_with("window_titles.tsv")) unmet.push_back(line);
    }
    EXPECT_EQ(unmet, (std::vector<std::string>{
                         "window_titles.tsv:3 [any] zh \"Orvane · 登录\" en \"Orvane · Sign in\"",
                         "window_titles.tsv:4 [any] zh \"Orvane · 会场口译\" en \"Orvane · Venue interpretation\"",
                     }));

    // The title is the same in both themes and under the numeric language index.
    RunOutput dark = recorded("zh", "dark");
    EXPECT_EQ(lines(theme_differences(kScenario, zh_, dark)), std::vector<std::string>{});
    // A changed title gives two findings, one for each side that shows a title the other lacks.
    dark.title = "Orvane";
    EXPECT_EQ(lines(theme_differences(kScenario, zh_, dark)),
              (std::vector<std::string>{
                  "hifi-guide [zh light/dark] theme difference in window title \"Orvane · 会议翻译\" (only in light)",
                  "hifi-guide [zh light/dark] theme difference in window title \"Orvane\" (only in dark)",
              }));
    RunOutput index = zh_;
    // Only the label and the title differ from the Chinese run. The texts and their file are the
    // same, so the two expected findings come from the title.
    index.spec.lang = "2";
    index.title = en_.title;
    EXPECT_EQ(lines(index_language_differences(kScenario, zh_, index)),
              (std::vector<std::string>{
                  "hifi-guide [zh/2 light] language index 2 differs from zh in window title \"Orvane · 会议翻译\" (only in zh)",
                  "hifi-guide [zh/2 light] language index 2 differs from zh in window title \"Orvane · Meeting translation\" (only in 2)",
              }));
}

TEST(ComparedText, TagsEntitiesAndLineBreaks) {
    struct Case {
        const char* shown;
        const char* text;
        bool rich;
    };
    // A lone "<" with spaces leaves the text plain, while a tag or an entity makes it rich. Line
    // break tags become "\n" in each of the three spellings. In the last case 55296 is 0xD800, a
    // surrogate that is no character, and becomes U+FFFD; 99999999 lies above the last code point,
    // 0x10FFFF, and its entity stays as written.
    const Case cases[] = {
        {"暂时跳过", "暂时跳过", false},
        {"a < b", "a < b", false},
        {"<b>粗</b>体", "粗体", true},
        {"<a href=\"https://example.org\">链接</a>", "链接", true},
        {"一<br>二<br/>三<br />四", "一\n二\n三\n四", true},
        {"A &amp; B", "A & B", true},
        {"&lt;x&gt; &#8594; &#x2026;&nbsp;", "<x> → …\xC2\xA0", true},
        {"<font color=\"#ff0000\">红</font>", "红", true},
        {"&#55296;&#99999999;", "\uFFFD&#99999999;", true},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message; the loop would otherwise not tell which input
        // failed.
        SCOPED_TRACE(c.shown);
        const auto compared = compared_text(c.shown);
        EXPECT_EQ(compared.text, c.text);
        EXPECT_EQ(compared.rich, c.rich);
    }
}

TEST_F(GuideRules, ThemesDifferOnlyInTheCheckedState) {
    const RunOutput dark = recorded("zh", "dark");
    EXPECT_EQ(lines(theme_differences(kScenario, zh_, dark)), std::vector<std::string>{});
    RunOutput checked = dark;
    for (auto& node : checked.a11y) {
        // The state is stored as the strings "true" and "false", not as a JSON boolean. Nodes
        // without it are left alone, because adding the key would be a different change.
        if (node.contains("checked")) node["checked"] = node["checked"] == "true" ? "false" : "true";
    }
    EXPECT_EQ(lines(theme_differences(kScenario, zh_, checked)), std::vector<std::string>{});
    // Rich text carries the theme's colours in its markup.
    RunOutput light_markup = zh_;
    RunOutput dark_markup = dark;
    // The two colours differ but the plain text is the same, so the comparison has to go by what
    // the markup reads as.
    replace_everywhere(light_markup, "暂时跳过", "<font color='#2f6feb'>暂时</font>跳过");
    replace_everywhere(dark_markup, "暂时跳过", "<font color='#5a8cf0'>暂时</font>跳过");
    for (auto* run : {&light_markup, &dark_markup}) {
        for (auto& node : run->a11y) {
            // replace_everywhere put the markup into the accessible names too. They go back to the
            // plain text here, so that the shown texts are the one place where the themes differ.
            if (node["name"].get<std::string>().find("暂时") != std::string::npos) node["name"] = "暂时跳过";
        }
    }
    EXPECT_EQ(lines(theme_differences(kScenario, light_markup, dark_markup)), std::vector<std::string>{});
    RunOutput moved = dark;
    for (auto& entry : moved.texts) {
        // Moves the text by one unit, from 749.5 to 750.5. Position is part of what is compared,
        // so the same text is reported twice, once as missing from each side.
        if (entry["text"] == "下一步") entry["y"] = 750.5;
    }
    for (auto& node : moved.a11y) {
        // Limited to the button, so exactly one accessible node changes its name. Other nodes of
        // the same name keep it and stay equal.
        if (node["name"] == "下一步" && node["role"] == "button") node["name"] = "下一页";
    }
    EXPECT_EQ(lines(theme_differences(kScenario, zh_, moved)),
              (std::vector<std::string>{
                  "hifi-guide [zh light/dark] theme difference in texts \"下一步\" at 966,749.5 100x17 (only in light)",
                  "hifi-guide [zh light/dark] theme difference in texts \"下一步\" at 966,750.5 100x17 (only in dark)",
                  "hifi-guide [zh light/dark] theme difference in accessible nodes \"下一步\" at 966,740 100x36 (button, only in light)",
                  "hifi-guide [zh light/dark] theme difference in accessible nodes \"下一页\" at 966,740 100x36 (button, only in dark)",
              }));
}

TEST_F(GuideRules, TheLanguageIndexShowsTheChineseTextsByteForByte) {
    RunOutput index = zh_;
    index.spec.lang = "2";
    EXPECT_TRUE(index_language_differences(kScenario, zh_, index).empty());
    // Changes texts, accessible names and texts_file together. The expected findings list the
    // shown text once for each side and say nothing of the names.
    replace_everywhere(index, "暂时跳过", "Skip for now");
    EXPECT_EQ(lines(index_language_differences(kScenario, zh_, index)),
              (std::vector<std::string>{
                  "hifi-guide [zh/2 light] language index 2 differs from zh \"暂时跳过\" at 214,749.5 358x17 (only in zh)",
                  "hifi-guide [zh/2 light] language index 2 differs from zh \"Skip for now\" at 214,749.5 358x17 (only in 2)",
              }));
    RunOutput spaced = zh_;
    spaced.spec.lang = "2";
    // The parsed texts are still equal; one added byte in the file is enough for a finding. This
    // is what "byte for byte" adds to comparing the lists.
    spaced.texts_file += " ";
    EXPECT_EQ(index_language_differences(kScenario, zh_, spaced).size(), 1u);
}

// A text of the tables cut at the default size is a finding, a fixed text's or a pattern row's
// match (a text the program composes) alike; texts of no row (the user's data) are not judged.
TEST_F(GuideRules, ATruncatedTextOfTheTablesIsAFinding) {
    // The recording itself must have no cut text, or the counts of one further down would include
    // it.
    ASSERT_TRUE(truncated_texts(kScenario, en_, rows_).empty());
    const std::string skip = "Skip for now";
    struct Case {
        const char* name;
        std::string text;
        bool pattern_row;  // the text's row is "{text} for now" instead
        bool found;
    };
    const std::vector<Case> cases = {
        {"a row's text", skip, false, true},
        {"a pattern row's match", skip, true, true},
        {"the user's own text", "My meeting room speaker", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = rows_;
        auto row = std::find_if(rows.begin(), rows.end(), [&](const FixedTextRow& r) { return r.en == skip; });
        ASSERT_NE(row, rows.end());
        if (c.pattern_row) {
            row->source = Source::pattern;
            // "{text} for now" matches "Skip for now" with {text} standing for "Skip". The
            // original fixed text is gone from the table, so the match can come from the pattern
            // alone.
            row->zh = row->en = "{text} for now";
        }
        RunOutput run = en_;
        // An extra entry marked as truncated. The recorded "Skip for now" stays in the list
        // without the mark and adds no finding.
        Json cut{{"text", c.text}, {"x", 24}, {"y", 600}, {"w", 40}, {"h", 36}, {"truncated", true}};
        run.texts.push_back(cut);
        const auto found = truncated_texts(kScenario, run, rows);
        if (!c.found) {
            // As with any streamed message, front() runs only on failure, when the list is known
            // not to be empty.
            EXPECT_TRUE(found.empty()) << lines(found).front();
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        // The row's place is taken from where() on the edited row, so the expected line holds for
        // the fixed text and for the pattern alike.
        EXPECT_EQ(found[0].display(),
                  "hifi-guide [en light] truncated text \"Skip for now\" at 24,600 40x36 (row " + row->where() + ")");
    }
}

TEST(RunFailures, NameTheExitCodeAndTheToolsOwnLines) {
    RunOutput run;
    run.spec = RunSpec{"en", "dark", std::nullopt};
    // A fresh RunOutput counts as a successful run, so no finding is expected before an exit code
    // is set.
    EXPECT_TRUE(run_failures(kScenario, run).empty());
    run.exit_code = 2;
    // The first line is noise from Qt about the environment. It must not appear in the finding,
    // which keeps the line the tool printed under its own name.
    run.error_output = "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'\n"
                       "orvane-ui-shot: unknown accessible name \"Delete\"\n";
    const auto found = run_failures(kScenario, run);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].display(),
              "hifi-guide [en dark] run failed (exit code 2: orvane-ui-shot: unknown accessible name \"Delete\")");
}

// The settings sidebar's corner patch covered the right end of the selected tab's face and of
// its focus ring: every cut shape is a finding, in whichever theme or language it shows.
TEST_F(GuideRules, EveryCutHighlightOrRingIsAFindingAndWholeOnesAreNot) {
    RunOutput run;
    run.spec = RunSpec{"en", "dark", std::nullopt};
    // Three shapes, of which the middle ring has no "cut" and must stay out of the result. "cover"
    // is reported as being under the item in "by", and "clip" as being outside that item's clip.
    run.shapes = Json::parse(R"([
        {"shape": "highlight", "item": "settings_sidebar/settings_tab_0/background", "x": 259, "y": 217, "w": 184, "h": 36,
         "cut": "cover", "by": "SettingsDialog/settings_card/Rectangle"},
        {"shape": "ring", "item": "settings_sidebar/settings_tab_1/focus_ring", "x": 259, "y": 255, "w": 184, "h": 36},
        {"shape": "ring", "item": "voice_list/row_3/focus_ring", "x": 837, "y": 446.5, "w": 426, "h": 40,
         "cut": "clip", "by": "voice_list"}])");
    EXPECT_EQ(lines(cut_shapes(kScenario, run)),
              (std::vector<std::string>{
                  "hifi-guide [en dark] cut highlight \"settings_sidebar/settings_tab_0/background\" at 259,217 184x36 "
                  "(under SettingsDialog/settings_card/Rectangle)",
                  "hifi-guide [en dark] cut ring \"voice_list/row_3/focus_ring\" at 837,446.5 426x40 (outside the clip of voice_list)"}));
    run.shapes = Json::array();
    EXPECT_TRUE(cut_shapes(kScenario, run).empty());
}

TEST_F(GuideRules, EveryButtonComboBoxAndRadioButtonIsNamed) {
    RunOutput run = zh_;
    // Three unnamed nodes are added to a run that has no unnamed control of its own. The image is
    // not a control the rule asks about, so two findings remain, told apart by their different
    // rectangles.
    run.a11y.push_back(Json{{"role", "combo box"}, {"name", ""}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}});
    run.a11y.push_back(Json{{"role", "image"}, {"name", ""}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}});
    run.a11y.push_back(Json{{"role", "radio button"}, {"name", ""}, {"x", 5}, {"y", 6}, {"w", 7}, {"h", 8}});
    EXPECT_EQ(lines(unnamed_controls(kScenario, run)),
              (std::vector<std::string>{"hifi-guide [zh light] unnamed combo box at 1,2 3x4",
                                        "hifi-guide [zh light] unnamed radio button at 5,6 7x8"}));
}

TEST(OtherLanguageTexts, FindsTheOtherLanguagesFixedTextsOnly) {
    // One row for each kind of source the rule has to tell apart. The language switch is the odd
    // one: its zh column holds "EN" and its en column "中", so each interface shows the name of the
    // other language.
    const auto rows = parse_fixed_text_table(std::string(kTableHeader) +
                                                 "\nMeetingPanel\t会议麦克风\tMeeting mic\tindex\tany\tyes\t"
                                                 "\nNavigationRail\tEN\t中\tenglish_ui\tany\tyes\t"
                                                 "\nShell\tOrvane\tOrvane\tconstant\tany\tyes\t"
                                                 "\nShell\t{n} 分钟\t{n} min\tpattern\tany\tyes\t\n",
                                             "other_language.tsv")
                          .rows;
    // Without this check, a row dropped by the parser would let the cases that expect no finding
    // pass for the wrong reason.
    ASSERT_EQ(rows.size(), 4u);
    struct Case {
        const char* lang;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"zh", "Meeting mic", true},    // an English fixed text left in the Chinese window
        {"zh", "会议麦克风", false},
        {"zh", "EN", false},            // the switch's own label in the Chinese interface
        {"zh", "中", true},             // the English interface's label for the switch
        {"zh", "Orvane", false},        // the same in both languages
        {"zh", "5 min", false},         // pattern rows are not judged
        {"zh", "Journey Mic", false},   // the user's device
        {"en", "会议麦克风", true},
        {"en", "Meeting mic", false},
        {"en", "EN", true},             // the Chinese interface's label in the English one
        {"en", "<b>会议麦克风</b>", true},  // rich text, by its plain text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.text);
        RunOutput run;
        run.spec = RunSpec{c.lang, "light", std::nullopt};
        run.texts.push_back(Json{{"text", c.text}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}});
        const auto found = other_language_texts("journey", run, rows);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        // The same text as an accessible name, in a run with no shown texts, so the two sources
        // are judged apart from each other.
        RunOutput named;
        named.spec = run.spec;
        named.a11y.push_back(Json{{"role", "button"}, {"name", c.text}});
        EXPECT_EQ(other_language_texts("journey", named, rows).size(), c.found ? 1u : 0u);
    }
}

TEST(ChineseInEnglish, FindsSystemTextsButNotTheUsersOwnData) {
    struct Case {
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"Off", false},
        {"关闭", true},
        {"System default · 扬声器", true},
        {"Meeting speakers · Hi-Fi Cable（recommended）", true},  // full-width brackets
        {"Signed in as 张伟", false},                              // the user's name
        {"张伟 · 未登录", true},                                   // the name, and a system text
        {"会议记录 2026", false},                                  // an archived session's label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunOutput run;
        run.spec = RunSpec{"en", "light", std::nullopt};
        run.texts.push_back(Json{{"text", c.text}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}});
        // The last argument lists the user's own data. Those parts are exempt inside a longer
        // text, but Chinese beside them still counts: the user's name followed by a system text is
        // a finding.
        EXPECT_EQ(chinese_in_english("journey", run, {"张伟", "会议记录"}).size(), c.found ? 1u : 0u);
        // The same as an accessible name; and a Chinese run may show anything.
        RunOutput named;
        named.spec = run.spec;
        named.a11y.push_back(Json{{"role", "button"}, {"name", c.text}});
        EXPECT_EQ(chinese_in_english("journey", named, {"张伟", "会议记录"}).size(), c.found ? 1u : 0u);
        run.spec.lang = "zh";
        // No user data is passed here, so the empty result comes from the run's language and not
        // from an exemption.
        EXPECT_TRUE(chinese_in_english("journey", run, {}).empty());
    }
    // The language switch offers Chinese by its own name; only the whole text is exempt.
    RunOutput language;
    language.spec = RunSpec{"en", "light", std::nullopt};
    language.texts.push_back(Json{{"text", "中"}});
    language.texts.push_back(Json{{"text", "中 · 关闭"}});
    // The fourth argument works differently from the user's data: it exempts a text that equals
    // "中", not one that contains it. Two texts go in and the longer one is reported.
    const auto named = chinese_in_english("journey", language, {}, {"中"});
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].text, "中 · 关闭");

    RunOutput titled;
    titled.spec = RunSpec{"en", "light", std::nullopt};
    // The title is checked as well, in a run with neither texts nor accessible names.
    titled.title = "Orvane · 会议翻译";
    const auto found = chinese_in_english("journey", titled, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].display(), "journey [en light] Chinese in the English interface \"Orvane · 会议翻译\" (window title)");
}

TEST(ListedDevicesShownDisconnected, OnlyDevicesTheSoundSystemListsAreFindings) {
    struct Case {
        const char* text;
        bool found;
    };
    // A finding needs both parts: the wording for a disconnected device, in either language and
    // anywhere in the text, and the name of a listed device. The last three cases each lack one of
    // them.
    const Case cases[] = {
        {"Device disconnected · OrvaneMeetingBus", true},
        {"设备未连接 · OrvaneVirtualMic.capture", true},
        {"Meeting speaker: Device disconnected · OrvaneMeetingBus", true},
        {"Device disconnected · UnpluggedHeadset", false},
        {"设备未连接", false},
        {"OrvaneMeetingBus", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunOutput run;
        run.spec = RunSpec{"zh", "light", std::nullopt};
        run.texts.push_back(Json{{"text", c.text}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}});
        run.a11y.push_back(Json{{"role", "combo box"}, {"name", c.text}});
        const auto found =
            listed_devices_shown_disconnected("journey", run, {"OrvaneMeetingBus", "OrvaneVirtualMic.capture", "Headphones"});
        // Once as a shown text and once as an accessible name.
        EXPECT_EQ(found.size(), c.found ? 2u : 0u);
    }
}

TEST_F(GuideRules, CoverageListsRowsNeverMetPerLanguageAndChildrenNeverActive) {
    auto rows = rows_;
    // Copied from the first guide row to take over its file and state; the new line number and
    // texts make it a row that no recording can meet.
    FixedTextRow never_met = rows.front();
    never_met.line = 99;
    never_met.zh = "从未出现";
    never_met.en = "Never shown";
    rows.push_back(never_met);
    FixedTextRow kept_off = never_met;
    kept_off.line = 100;
    // Not expected to be shown, so coverage must leave this row out even though nothing meets it.
    kept_off.shown = false;
    rows.push_back(kept_off);
    Coverage coverage(rows);
    // Rows count as met once both languages have shown them. After the Chinese run alone all of
    // them are still unmet, except the kept-off row, which is the one subtracted below.
    coverage.add(zh_);
    // The English column of every guide row is still to be met.
    EXPECT_EQ(coverage.unmet_rows().size(), rows.size() - 1);
    coverage.add(en_);
    // The background rows are constant and each shows in one language only.
    std::vector<std::string> unmet;
    for (const auto& line : coverage.unmet_rows()) {
        if (line.starts_with("hifi_cable_guide.tsv")) unmet.push_back(line);
    }
    EXPECT_EQ(unmet, std::vector<std::string>{"hifi_cable_guide.tsv:99 [hifi guide step 0] zh \"从未出现\" en \"Never shown\""});
    const auto inactive = coverage.inactive_loaders(loaders_exempt_from_coverage());
    EXPECT_EQ(inactive.size(), 20u);
    // Left out because it is on the exempt list. The guide and the shell are absent as well, while
    // the delete dialog is listed exactly once.
    EXPECT_EQ(std::count(inactive.begin(), inactive.end(), "PostpaidVoiceConfirmDialog"), 0);
    EXPECT_EQ(std::count(inactive.begin(), inactive.end(), "HifiCableSetupGuide"), 0);
    EXPECT_EQ(std::count(inactive.begin(), inactive.end(), "AppShell"), 0);
    EXPECT_EQ(std::count(inactive.begin(), inactive.end(), "DeleteRecordDialog"), 1);
}

TEST(WalkScenario, RunsStatesAndDynamicTexts) {
    // Holds a value in each place the walk reads texts from, and next to them names that must not
    // be taken for texts: the control in set_value, the function in call and the name in
    // press_action.
    const Scenario scenario{"steps", Json::parse(R"({
        "main": {"status_text": "无法连接到 example.org", "microphones": ["USB 麦克风", {"name": "耳机", "level": 3}]},
        "each": {"hifi_guide_step": [0, 1]},
        "states": ["hifi guide step {each}", "any"],
        "dynamic": ["已连接"],
        "actions": [{"set": {"toast_text": "已复制"}}, {"type": "abc"}, {"call": ["open_hifi_cable_guide", 7]},
                    {"set_value": ["音量", "40"]}, {"press_action": "不算"}]})")};
    const auto runs = scenario.runs();
    // Two "each" values times five runs: Chinese and English in both themes, and the language
    // index 2 in light alone.
    ASSERT_EQ(runs.size(), 10u);
    std::vector<std::string> names;
    for (const auto& run : runs) names.push_back(run.name());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "zh light hifi_guide_step=0", "zh dark hifi_guide_step=0", "en light hifi_guide_step=0",
                         "en dark hifi_guide_step=0", "2 light hifi_guide_step=0", "zh light hifi_guide_step=1",
                         "zh dark hifi_guide_step=1", "en light hifi_guide_step=1", "en dark hifi_guide_step=1",
                         "2 light hifi_guide_step=1"}));
    // runs[5] is the first run of the second value, so {each} becomes 1. The state without a
    // placeholder passes through unchanged.
    EXPECT_EQ(scenario.states(runs[5]), (std::vector<std::string>{"hifi guide step 1", "any"}));
    // runs[7] is English, light, step 1. That is why "1" is expected among its texts and "0" is
    // not, and why the English form of the status text is there.
    const auto english = scenario.dynamic_texts(runs[7]);
    for (const char* text : {"无法连接到 example.org", "Couldn't connect to example.org", "USB 麦克风", "耳机", "3", "已连接",
                             "已复制", "abc", "7", "40", "1"}) {
        EXPECT_TRUE(english.contains(text)) << text;
    }
    for (const char* text : {"不算", "音量", "open_hifi_cable_guide", "0"}) EXPECT_FALSE(english.contains(text)) << text;
    EXPECT_FALSE(scenario.dynamic_texts(runs[0]).contains("Couldn't connect to example.org"));

    const Scenario plain{"plain", Json::parse(R"({"main": {}})")};
    // Without "each" the five basic runs remain, and the last is again the index run.
    ASSERT_EQ(plain.runs().size(), 5u);
    EXPECT_EQ(plain.runs()[4].name(), "2 light");
}

// The runner with the real tool: one scenario with two "each" values, ten runs.
TEST(WalkRunner, RunsEveryRunOfEveryScenarioAndReadsItsFiles) {
    const std::filesystem::path folder = kFixtures / "walk";
    const auto set = load_scenarios(folder);
    ASSERT_TRUE(set.problems.empty());
    ASSERT_EQ(set.scenarios.size(), 1u);
    // The process id keeps the output of test programs running at the same time apart.
    const auto out = std::filesystem::temp_directory_path() / ("orvane-walk-runner-" + std::to_string(getpid()));
    // The results point into set.scenarios, so `set` has to outlive `walked`.
    const auto walked = run_walk(orvane::build_paths::ui_shot_program, folder, set.scenarios, out, 4);
    ASSERT_EQ(walked.size(), 1u);
    ASSERT_EQ(walked[0].runs.size(), 10u);
    for (const auto& run : walked[0].runs) {
        SCOPED_TRACE(run.spec.name());
        EXPECT_EQ(run.exit_code, 0) << run.error_output;
        EXPECT_FALSE(run.texts.empty());
        EXPECT_EQ(run.loaders.size(), 24u);
    }
    // Step 0 and step 1 of the guide show different texts: the value reached the window.
    EXPECT_NE(walked[0].runs[0].texts, walked[0].runs[5].texts);
    // Looks for a shown text by its exact value; accessible names are not searched.
    auto shows = [](const RunOutput& run, const std::string& text) {
        return std::any_of(run.texts.begin(), run.texts.end(), [&](const Json& entry) { return entry["text"] == text; });
    };
    EXPECT_TRUE(shows(walked[0].runs[0], "暂时跳过"));
    EXPECT_TRUE(shows(walked[0].runs[2], "Skip for now"));
    // The window title of each run, in the run's language.
    for (const auto& run : walked[0].runs) {
        // english() is false for the index "2", so those runs are expected to carry the Chinese
        // title.
        EXPECT_EQ(run.title, run.spec.english() ? "Orvane · Meeting translation" : "Orvane · 会议翻译") << run.spec.name();
    }
    // An empty table still exercises the comparisons that need no rows: exit codes, cut shapes,
    // unnamed controls, themes and the language index.
    const auto result = check_walk(walked, {});
    std::vector<std::string> other;
    for (const auto& finding : result.findings) {
        // With no table every text is unknown; nothing else may differ.
        if (finding.what != "unknown text") other.push_back(finding.display());
    }
    EXPECT_EQ(other, std::vector<std::string>{});
    std::error_code error;
    // The overload with an error code does not throw, so a failed cleanup does not fail the test.
    std::filesystem::remove_all(out, error);
}

}  // namespace
