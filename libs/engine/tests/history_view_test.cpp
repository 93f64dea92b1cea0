/*
 * Tests how stored sessions and bills become the texts of the history pages: day labels, summary
 * lines, titles, caption rows and usage records, in Chinese and in English. history_record and
 * personal_bill build the input, each test changes the few fields it is about, and the expected
 * strings are written out in full. Where a text depends on the current time, kNow is passed in, so
 * results do not vary with the day of the run. A test that expects local times or dates creates
 * its ScopedTimeZone first, because the zone belongs to the whole process and must be set before
 * anything is formatted.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/history_view.hpp"

namespace orvane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the row's own
// namespace; inside the unnamed namespace below it would not be found. It makes a failed row
// comparison readable, with the flag shown as 0 or 1.
void PrintTo(const HistoryRow& row, std::ostream* os) {
    *os << "{" << row.date << " | " << row.id << " | " << row.summary << " | " << row.title << " | "
        << row.first_of_date << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using testing::ScopedTimeZone;
using testing::utc;

// The machine's zone for these tests: UTC+8 all year.
constexpr const char* kZone = "CST-8";
// 12:00 local on 20 March 2025.
const UtcTime kNow = utc("2025-03-20T04:00:00Z");

// Defaults that the expected strings rely on: a meeting from zh to en that lasts 12 minutes, which
// is where "12 min" in the later tests comes from. Tests that need another length, mode or
// provider overwrite the field afterwards.
Session history_record(std::string id, std::string_view started_at, std::vector<Caption> captions = {}) {
    Session session;
    session.mode = "meeting";
    session.source_code = "zh";
    session.target_code = "en";
    session.id = std::move(id);
    session.started_at = utc(started_at);
    session.ended_at = add_milliseconds(session.started_at, 12 * 60'000);
    session.provider = "千问 Live";
    session.direction = "中文 ⇄ English";
    session.captions = std::move(captions);
    return session;
}

// Without a total, the tokens stay unset, which the usage texts tell apart from a count of zero.
// With one, just the total is filled in, so the input, output and audio counts remain unreported
// until a test sets them.
ArchivedBill personal_bill(std::string direction, std::string model, std::optional<double> total,
                           std::uint64_t connected_ms = 60'000) {
    ArchivedBill archived;
    archived.bill.id = "stream";
    archived.bill.direction = std::move(direction);
    archived.bill.model = std::move(model);
    archived.bill.connected_ms = connected_ms;
    archived.bill.finalized = true;
    if (total) {
        archived.bill.tokens = TokenUsage{};
        archived.bill.tokens->total_tokens = *total;
    }
    archived.personal_api = true;
    return archived;
}

// Now is 20 March 12:00 local, so today began at 2025-03-19T16:00:00Z and yesterday 24 hours
// before that. A label depends on the local date and not on the hours elapsed: a start at
// 15:59:59Z on the 19th is little more than 12 hours old and is already "Yesterday".
TEST(HistoryTexts, DayLabelsCompareLocalCalendarDates) {
    const ScopedTimeZone zone(kZone);
    struct Case {
        std::string_view started_at;
        std::string_view zh;
        std::string_view en;
    };
    // The 2024-03-19 case has the month and day of yesterday but another year, so it must not be
    // called "Yesterday", and its label carries no year. The last case is 31 December in UTC and 1
    // January locally. English days are padded to two digits, Chinese ones are not.
    const Case cases[] = {
        {"2025-03-20T03:59:59Z", "今天", "Today"},
        {"2025-03-19T16:00:00Z", "今天", "Today"},  // local midnight
        {"2025-03-19T15:59:59Z", "昨天", "Yesterday"},
        {"2025-03-18T16:00:00Z", "昨天", "Yesterday"},
        {"2025-03-18T15:59:59Z", "3月18日", "Mar 18"},
        {"2025-03-07T01:00:00Z", "3月7日", "Mar 07"},
        {"2024-03-19T04:00:00Z", "3月19日", "Mar 19"},
        {"2024-12-31T16:00:00Z", "1月1日", "Jan 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started_at);
        const Session session = history_record("r", c.started_at);
        EXPECT_EQ(session_date_label(session, false, kNow), c.zh);
        EXPECT_EQ(session_date_label(session, true, kNow), c.en);
    }
    // Yesterday is a calendar day, also across a month boundary.
    EXPECT_EQ(session_date_label(history_record("r", "2025-02-28T12:00:00Z"), true, utc("2025-03-01T12:00:00Z")), "Yesterday");
}

// Minutes are rounded down and then raised to at least one: 119.9 seconds give 1, 120 seconds give
// 2, and 40 seconds or an end before the start give 1.
TEST(HistoryTexts, SummaryLinesCountWholeMinutesWithAtLeastOne) {
    const ScopedTimeZone zone(kZone);
    struct Case {
        std::string_view name;
        std::string_view started_at;
        std::optional<std::string_view> ended_at;
        std::string_view provider;
        std::string_view zh;
        std::string_view en;
    };
    // The time shown is the local start, so 15:58Z reads 23:58 and the three minutes run past
    // midnight. A provider name is translated only as a whole: "千问 Live" becomes "Qwen Live",
    // while "千问 Live Pro" stays as it is in both languages.
    const Case cases[] = {
        {"over midnight", "2025-03-18T15:58:00Z", "2025-03-18T16:01:00Z", "千问 Live", "23:58 · 3 分钟 · 千问 Live",
         "23:58 · 3 min · Qwen Live"},
        {"40 seconds", "2025-03-20T01:30:00Z", "2025-03-20T01:30:40Z", "豆包同声传译", "09:30 · 1 分钟 · 豆包同声传译",
         "09:30 · 1 min · Doubao Interpreter"},
        {"119.9 seconds", "2025-03-20T01:30:00Z", "2025-03-20T01:31:59.900Z", "x", "09:30 · 1 分钟 · x",
         "09:30 · 1 min · x"},
        {"120 seconds", "2025-03-20T01:30:00Z", "2025-03-20T01:32:00Z", "x", "09:30 · 2 分钟 · x",
         "09:30 · 2 min · x"},
        {"end before start", "2025-03-20T01:30:00Z", "2025-03-20T01:00:00Z", "x", "09:30 · 1 分钟 · x",
         "09:30 · 1 min · x"},
        {"never closed runs until now", "2025-03-20T03:00:00Z", std::nullopt, "千问 Live Pro",
         "11:00 · 60 分钟 · 千问 Live Pro", "11:00 · 60 min · 千问 Live Pro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = history_record("r", c.started_at);
        // With no end time the length is taken up to kNow: from 03:00Z to 04:00Z gives the 60
        // minutes of the last case.
        session.ended_at = c.ended_at ? std::optional(utc(*c.ended_at)) : std::nullopt;
        session.provider = c.provider;
        EXPECT_EQ(history_row_texts(session, false, false, kNow), c.zh);
        EXPECT_EQ(history_row_texts(session, true, false, kNow), c.en);
    }
    // With the third argument true, the line gains the day label in front and the direction at the
    // end, and the stored ⇄ is shown as ↔. With false, as above, both are left out.
    const Session today = history_record("r", "2025-03-20T01:30:00Z");
    EXPECT_EQ(history_row_texts(today, false, true, kNow), "今天 09:30 · 12 分钟 · 千问 Live · 中文 ↔ English");
    EXPECT_EQ(history_row_texts(today, true, true, kNow), "Today 09:30 · 12 min · Qwen Live · 中文 ↔ English");
}

// The English history page showed "个人 API" on every record made on the user's own key: the
// label the program itself stores. The list row then cut that label ("… · Doubao AST 2.0 · Your
// ow…"): the row names the service, the opened record the model.
TEST(HistoryTexts, TheServiceAndQwenDirectionTheProgramWroteAreShownInTheInterfaceLanguage) {
    const ScopedTimeZone zone(kZone);
    // Pins the exact text stored for a personal key and for the service account. The cases below
    // use the same wording as their input, and a label has to match it exactly to be translated.
    EXPECT_EQ(session_service_label(ProviderKind::DoubaoAst, true), "Doubao AST 2.0 · 个人 API");
    EXPECT_EQ(session_service_label(ProviderKind::QwenLiveTranslate, false),
              "qwen3.8-livetranslate-flash-realtime · Orvane 服务");
    struct Case {
        std::string_view provider;
        std::string_view row_zh;
        std::string_view row_en;
        std::string_view detail_en;  // the opened record's Chinese summary shows the record's own text
    };
    // The row shortens the model to its service name, while the English detail keeps the model and
    // translates just the part after the dot. Matching is strict: another model version, one
    // trailing space or the account part alone leaves the whole text untouched, trailing space
    // included.
    const Case cases[] = {
        {"Doubao AST 2.0 · 个人 API", "豆包 · 个人 API", "Doubao · Your own API", "Doubao AST 2.0 · Your own API"},
        {"Doubao AST 2.0 · Orvane 服务", "豆包 · Orvane 服务", "Doubao · Orvane service",
         "Doubao AST 2.0 · Orvane service"},
        {"gpt-realtime-translate · 个人 API", "OpenAI · 个人 API", "OpenAI · Your own API",
         "gpt-realtime-translate · Your own API"},
        {"gemini-3.5-live-translate-preview · Orvane 服务", "Gemini · Orvane 服务", "Gemini · Orvane service",
         "gemini-3.5-live-translate-preview · Orvane service"},
        {"qwen3.8-livetranslate-flash-realtime · Orvane 服务", "千问 · Orvane 服务", "Qwen · Orvane service",
         "qwen3.8-livetranslate-flash-realtime · Orvane service"},
        // Texts the program did not write stay as stored.
        {"Doubao AST 3.0 · 个人 API", "Doubao AST 3.0 · 个人 API", "Doubao AST 3.0 · 个人 API",
         "Doubao AST 3.0 · 个人 API"},
        {"Doubao AST 2.0 · 个人 API ", "Doubao AST 2.0 · 个人 API ", "Doubao AST 2.0 · 个人 API ",
         "Doubao AST 2.0 · 个人 API "},
        {"个人 API", "个人 API", "个人 API", "个人 API"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        Session session = history_record("r", "2025-03-20T01:30:00Z");
        session.provider = c.provider;
        // The string_view is turned into a string first because a literal and a string_view cannot
        // be joined with +.
        EXPECT_EQ(history_row_texts(session, false, false, kNow), "09:30 · 12 分钟 · " + std::string(c.row_zh));
        EXPECT_EQ(history_row_texts(session, true, false, kNow), "09:30 · 12 min · " + std::string(c.row_en));
        EXPECT_EQ(history_row_texts(session, false, true, kNow),
                  "今天 09:30 · 12 分钟 · " + std::string(c.provider) + " · 中文 ↔ English");
        EXPECT_EQ(history_row_texts(session, true, true, kNow),
                  "Today 09:30 · 12 min · " + std::string(c.detail_en) + " · 中文 ↔ English");
        // Translation happens for display alone; the stored provider keeps its wording.
        EXPECT_EQ(session.provider, c.provider);
    }

    // A Qwen record names its two pairs in the interface language of its start; each page shows
    // them in its own language. A direction the program did not write from those codes stays.
    Session qwen = history_record("q", "2025-03-20T01:30:00Z");
    // The stored provider is the label for a personal key, and the listen codes give the record a
    // second pair, ja to zh, beside its own zh to en. The expected directions are built from these
    // same four codes.
    qwen.provider = session_service_label(ProviderKind::QwenLiveTranslate, true);
    qwen.listen_source_code = "ja";
    qwen.listen_target_code = "zh";
    const std::string chinese = qwen_direction_label("zh", "en", "ja", "zh", false);
    const std::string english = qwen_direction_label("zh", "en", "ja", "zh", true);
    EXPECT_EQ(english, "Chinese → English / Japanese → Chinese");
    // Each stored wording is tried against both pages, so a record started in one interface
    // language has to be recognised and shown in the other.
    for (const std::string& stored : {chinese, english}) {
        SCOPED_TRACE(stored);
        qwen.direction = stored;
        EXPECT_EQ(history_row_texts(qwen, false, true, kNow),
                  "今天 09:30 · 12 分钟 · qwen3.8-livetranslate-flash-realtime · 个人 API · " + chinese);
        EXPECT_EQ(history_row_texts(qwen, true, true, kNow),
                  "Today 09:30 · 12 min · qwen3.8-livetranslate-flash-realtime · Your own API · " + english);
    }
    // Names a single pair, so it is not the text these four codes produce, and the English page
    // leaves it in Chinese.
    qwen.direction = "中文 → 英语";
    EXPECT_EQ(history_row_texts(qwen, true, true, kNow),
              "Today 09:30 · 12 min · qwen3.8-livetranslate-flash-realtime · Your own API · 中文 → 英语");
}

// The title is the first original with visible text, whichever side spoke it, with whitespace runs
// joined into one space and the result cut to 36 characters. A translation never stands in for a
// blank original: the "x" in the second case is ignored.
TEST(HistoryTexts, TitlesComeFromTheFirstOriginalThatIsNotBlank) {
    const std::string fifty = "Fifty characters of speech that go on and on......";
    const std::string kForty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    // The text must be longer than 36 characters, or the case built from it would not test the
    // cut. Cut there, it ends in the middle of a word: "...that go o".
    ASSERT_EQ(fifty.size(), 50u);
    struct Case {
        std::string_view name;
        std::string mode;
        std::vector<Caption> captions;
        std::string zh;
        std::string en;
    };
    // The limit counts characters, not bytes: each Chinese character here takes three bytes in
    // UTF-8, hence substr(0, 36 * 3). In the case cut on a space, character 36 is the space after
    // "words.", so trimming after the cut leaves 35. The ideographic space U+3000 counts as blank.
    // Venue records get a prefix in front of the title, also when they are untitled.
    const Case cases[] = {
        {"no captions", "meeting", {}, "未命名会话", "Untitled session"},
        {"blank originals only", "meeting", {{true, " \u3000", "x", 0}}, "未命名会话", "Untitled session"},
        {"first non-blank, trimmed", "meeting", {{true, "  ", "x", 0}, {false, "  你好 世界 ", "", 0}}, "你好 世界",
         "你好 世界"},
        {"36 characters, no ellipsis", "meeting", {{true, fifty, "", 0}}, fifty.substr(0, 36), fifty.substr(0, 36)},
        {"36 Chinese characters", "meeting", {{true, kForty, "", 0}}, kForty.substr(0, 36 * 3), kForty.substr(0, 36 * 3)},
        // A caption's spaces as a user would write a name: none at the end, one between words.
        {"a trailing space of the caption", "meeting", {{true, "fake doubao heard 5 ", "", 0}}, "fake doubao heard 5",
         "fake doubao heard 5"},
        {"the cut falls on a space", "meeting", {{true, "fake doubao heard 5 and more words. Then more", "", 0}},
         "fake doubao heard 5 and more words.", "fake doubao heard 5 and more words."},
        {"runs of spaces and line breaks", "meeting", {{true, "heard \u3000 5\n\nthen  6", "", 0}}, "heard 5 then 6",
         "heard 5 then 6"},
        {"venue", "venue", {{true, "会议开始", "", 0}}, "会场口译 · 会议开始", "Venue interpretation · 会议开始"},
        {"untitled venue", "venue", {}, "会场口译 · 未命名会话", "Venue interpretation · Untitled session"},
        // A record file's text with control characters and a direction override.
        {"controls and override cleaned", "meeting", {{true, "\n\x1B\u202E你好\a世界\u2028", "", 0}}, "你好世界",
         "你好世界"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = history_record("r", "2025-03-20T01:00:00Z", c.captions);
        session.mode = c.mode;
        EXPECT_EQ(session_title(session, false), c.zh);
        EXPECT_EQ(session_title(session, true), c.en);
    }
}

TEST(HistoryList, ListsRecordsWithCaptionsOrBillsThatMatchTheSearch) {
    const ScopedTimeZone zone(kZone);
    std::vector<Session> sessions;
    sessions.push_back(history_record("today-1", "2025-03-20T02:00:00Z", {{true, "Hello there", "你好", 0}}));
    sessions.push_back(history_record("today-2", "2025-03-20T01:00:00Z", {{false, "会议", "The MEETING", 0}}));
    // Has neither captions nor bills, so it must not appear in any result below.
    sessions.push_back(history_record("empty", "2025-03-19T10:00:00Z"));
    // One bill is enough to be listed even without captions; such a record shows the untitled text
    // and can be found by it.
    Session billed = history_record("billed", "2025-03-19T09:00:00Z");
    billed.bills.push_back(personal_bill("speak", "qwen", 10.0));
    sessions.push_back(billed);
    // A start that never reached its service: an empty 0-minute record with its failed bill.
    Session never_connected = history_record("never-connected", "2025-03-19T08:00:00Z");
    // No tokens and no connected time, so this bill, unlike the one above, does not bring its
    // record into the list.
    never_connected.bills.push_back(personal_bill("speak", "qwen", std::nullopt, 0));
    never_connected.bills.back().bill.finalized = false;
    never_connected.bills.back().bill.error = "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。";
    sessions.push_back(never_connected);
    sessions.push_back(history_record("march-7", "2025-03-07T01:00:00Z", {{true, "世界和平", "World peace", 0}}));

    // Comparing the ids as a vector checks the order of the rows as well as which ones were found.
    const auto ids = [](const std::vector<HistoryRow>& rows) {
        std::vector<std::string> out;
        for (const HistoryRow& row : rows) out.push_back(row.id);
        return out;
    };
    struct Case {
        std::string_view search;
        bool english;
        std::vector<std::string> ids;
    };
    // The search text is trimmed, ignores case and looks in originals, translations and the title
    // as displayed. "untitled" therefore finds the billed record on the English page only, and
    // "未命名" finds it on the Chinese one. "meeting" finds just the record whose translation holds
    // it, although every record has that word as its mode.
    const Case cases[] = {
        {"", false, {"today-1", "today-2", "billed", "march-7"}},
        {"   ", true, {"today-1", "today-2", "billed", "march-7"}},
        {"HELLO", false, {"today-1"}},
        {"meeting", true, {"today-2"}},
        {" 世界 ", false, {"march-7"}},
        {"untitled", true, {"billed"}},
        {"untitled", false, {}},
        {"未命名", false, {"billed"}},
        {"nothing like it", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ids(history_rows(sessions, c.search, c.english, kNow)), c.ids);
    }

    // first_of_date is worked out on the rows that remain. The empty record is earlier in
    // yesterday's part of the list, but it is left out, so the billed one carries the flag.
    EXPECT_THAT(history_rows(sessions, "", true, kNow),
                ElementsAre(HistoryRow{"Today", "today-1", "10:00 · 12 min · Qwen Live", "Hello there", true},
                            HistoryRow{"Today", "today-2", "09:00 · 12 min · Qwen Live", "会议", false},
                            HistoryRow{"Yesterday", "billed", "17:00 · 12 min · Qwen Live", "Untitled session", true},
                            HistoryRow{"Mar 07", "march-7", "09:00 · 12 min · Qwen Live", "世界和平", true}));
}

TEST(HistoryList, LowerCasesBeyondAscii) {
    const ScopedTimeZone zone(kZone);
    const std::vector<Session> sessions = {history_record("r", "2025-03-20T01:00:00Z", {{true, "ÄRGER über ΣΟΦΙΑ", "", 0}})};
    // Both sides are lowered: the first search is lower case against an upper-case text, and the
    // second has a capital sigma of its own.
    EXPECT_EQ(history_rows(sessions, "ärger", false, kNow).size(), 1u);
    EXPECT_EQ(history_rows(sessions, "Σοφια", false, kNow).size(), 1u);
}

// Each figure is summed by itself over the bills that report it: total 1200 + 300.5, input 1000 +
// 0.5, output 200 from the first bill alone. The total is not derived from the other two. A figure
// that no bill reports reads "Not reported" rather than 0. Connected time is 60 + 30 seconds,
// shown as 1.50 minutes.
TEST(UsageRecords, SumTheGroupAndSayHowCompleteItIs) {
    const ScopedTimeZone zone(kZone);
    Session session = history_record("r", "2025-03-20T01:30:00Z");
    ArchivedBill first = personal_bill("speak", "qwen3.8-livetranslate-flash-realtime", 1200.0, 60'000);
    first.bill.tokens->input_tokens = 1000;
    first.bill.tokens->output_tokens = 200;
    first.bill.tokens->input_audio_tokens = 900;
    ArchivedBill second = personal_bill("speak", "qwen3.8-livetranslate-flash-realtime", 300.5, 30'000);
    second.bill.tokens->input_tokens = 0.5;
    // Holds pointers to the local bills, which must outlive the call.
    const std::vector<const ArchivedBill*> group = {&first, &second};

    EXPECT_EQ(usage_record(group, session, false),
              (UsageRecord{"1500.5 Token",
                           "qwen3.8-livetranslate-flash-realtime · 1.50 分钟 · 服务商已确认 · 2 段连接\n"
                           "输入: 1000.5 · 输出: 200\n输入音频: 900 / 文本: 未返回 · 输出音频: 未返回 / 文本: 未返回",
                           "2025-03-20 09:30:00 · 我说", "千问 · 1.50 分钟 · 服务商已确认"}));
    EXPECT_EQ(usage_record(group, session, true),
              (UsageRecord{"1500.5 Token",
                           "qwen3.8-livetranslate-flash-realtime · 1.50 minutes · Provider confirmed · 2 connections\n"
                           "Input: 1000.5 · Output: 200\nInput audio: 900 / text: Not reported · Output audio: Not "
                           "reported / text: Not reported",
                           "2025-03-20 09:30:00 · Speak", "Qwen · 1.50 minutes · Provider confirmed"}));

    struct Case {
        std::string_view name;
        std::vector<ArchivedBill> bills;
        std::string_view tokens;
        std::string_view title;
    };
    ArchivedBill no_tokens = personal_bill("listen", "Doubao AST 2.0", std::nullopt, 90'000);
    ArchivedBill unfinished = personal_bill("listen", "Doubao AST 2.0", 5.0, 0);
    unfinished.bill.finalized = false;
    ArchivedBill with_error = personal_bill("listen", "Doubao AST 2.0", 5.0, 0);
    with_error.bill.error = "usage_confirmation_timeout";
    ArchivedBill with_tokens = personal_bill("listen", "Doubao AST 2.0", 5.0, 0);
    ArchivedBill other_model = personal_bill("listen", "gpt-realtime-translate", std::nullopt, 0);
    // A group counts as confirmed only if each bill has tokens, is finalized and carries no error.
    // If none has tokens, the title says that nothing was returned; if just some do, those are
    // summed and the usage is called partial. The title shortens the Doubao model to its service
    // name but keeps gpt-realtime-translate, which the history row shows as OpenAI.
    const Case cases[] = {
        {"one bill without tokens", {no_tokens}, "未返回 Token", "豆包 · 1.50 分钟 · 服务商未返回 Token 用量"},
        {"a bill without tokens beside one with", {no_tokens, with_tokens}, "5 Token", "豆包 · 1.50 分钟 · 部分用量，未取得完整确认"},
        {"not finalized", {unfinished}, "5 Token", "豆包 · 0.00 分钟 · 部分用量，未取得完整确认"},
        {"with an error", {with_error}, "5 Token", "豆包 · 0.00 分钟 · 部分用量，未取得完整确认"},
        {"another service keeps its model text", {other_model}, "未返回 Token",
         "gpt-realtime-translate · 0.00 分钟 · 服务商未返回 Token 用量"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const ArchivedBill*> bills;
        for (const ArchivedBill& b : c.bills) bills.push_back(&b);
        const UsageRecord usage = usage_record(bills, session, false);
        EXPECT_EQ(usage.tokens, c.tokens);
        EXPECT_EQ(usage.title, c.title);
        // The direction "listen" closes the line after the local date and time.
        EXPECT_TRUE(usage.when.ends_with("我听"));
    }

    // Connected time sums saturate instead of wrapping.
    ArchivedBill huge = personal_bill("speak", "qwen", 1.0, std::numeric_limits<std::uint64_t>::max());
    const std::vector<const ArchivedBill*> saturated = {&huge, &huge};
    // The largest count divided by 60,000 is about 307445734561825.86. Doubles of this size lie
    // 1/16 apart, so the nearest one ends in .875 and prints as .88. The leading colons are needed
    // because plain testing means orvane::testing here.
    EXPECT_THAT(usage_record(saturated, session, true).title, ::testing::HasSubstr("307445734561825.88 minutes"));
}

TEST(UsageRecords, ComeFromPersonalBillsOfTheNewest100Records) {
    const ScopedTimeZone zone(kZone);
    std::vector<Session> sessions;
    for (int i = 0; i < 150; ++i) {
        Session session = history_record("r" + std::to_string(i), "2025-03-20T01:00:00Z");
        session.bills.push_back(personal_bill("speak", "qwen", static_cast<double>(i)));
        sessions.push_back(session);
    }
    // In one record: grouped by direction and model, in order of the first bill of each group;
    // bills on the service's account are left out.
    Session& first = sessions[0];
    first.bills.clear();
    first.bills.push_back(personal_bill("listen", "Doubao AST 2.0", 1.0));
    first.bills.push_back(personal_bill("speak", "qwen", 2.0));
    // Shares direction and model with the bills around it, so only its account flag keeps its 100
    // tokens out of their sum.
    ArchivedBill managed = personal_bill("listen", "Doubao AST 2.0", 100.0);
    managed.personal_api = false;
    first.bills.push_back(managed);
    first.bills.push_back(personal_bill("listen", "Doubao AST 2.0", 3.0));
    // Tokens without connected time are usage all the same.
    first.bills.push_back(personal_bill("listen", "Doubao AST 2.0", 5.0, 0));
    // A start that never reached its service (no caption, nothing connected or counted) is no
    // usage; a record with captions keeps its bills whatever they hold (a killed run's first
    // figures).
    Session& never_connected = sessions[1];
    never_connected.bills.front() = personal_bill("speak", "gpt-realtime-translate", std::nullopt, 0);
    Session& killed = sessions[2];
    killed.captions.push_back({true, "开始", "Begin", 0});
    killed.bills.front() = personal_bill("speak", "Doubao AST 2.0", std::nullopt, 0);

    const std::vector<UsageRecord> records = usage_records(sessions, false);
    // Record 0 gives two groups, record 1 none, record 2 one, and records 3 to 99 one each: 2 + 0
    // + 1 + 97.
    ASSERT_EQ(records.size(), 2u + 98u);
    // The listen bills 1 + 3 + 5 form one group although a speak bill stands between them; it
    // comes first because its first bill does.
    EXPECT_EQ(records[0].tokens, "9 Token");
    EXPECT_TRUE(records[0].when.ends_with("我听"));
    EXPECT_EQ(records[1].tokens, "2 Token");
    EXPECT_EQ(records[2].title, "豆包 · 0.00 分钟 · 服务商未返回 Token 用量");
    EXPECT_EQ(records[3].tokens, "3 Token");
    // The limit counts records before the unused ones are dropped. Record 1 still takes one of the
    // 100 places, so the last row comes from record 99 and not from record 100.
    EXPECT_EQ(records.back().tokens, "99 Token");
}

TEST(HistoryCaptions, LanguagesTimesAndFlagsOfEachCaption) {
    const ScopedTimeZone zone(kZone);
    // 23:59:30Z is 07:59:30 local on the next day, and an offset of 45,000 ms gives 08:00:15.
    Session meeting = history_record("m", "2025-01-01T23:59:30Z");
    meeting.captions = {{true, "我", "I", 45'000}, {false, "You", "你", 0}};
    // A caption flagged true runs from the record's source to its target language. One flagged
    // false runs the other way, unless the listen codes say otherwise.
    EXPECT_THAT(caption_rows_for_history(meeting),
                ElementsAre(HistoryCaption{"我", "zh", "en", "08:00:15", "I", true, false},
                            HistoryCaption{"You", "en", "zh", "07:59:30", "你", false, false}));

    // Each listen code replaces its own side alone: with just the target set, the source is still
    // the reversed "en".
    meeting.listen_target_code = "ja";
    EXPECT_THAT(caption_rows_for_history(meeting)[1], (HistoryCaption{"You", "en", "ja", "07:59:30", "你", false, false}));
    meeting.listen_source_code = "fr";
    EXPECT_THAT(caption_rows_for_history(meeting)[1], (HistoryCaption{"You", "fr", "ja", "07:59:30", "你", false, false}));

    // The copy keeps the fr and ja listen codes, so the loop shows that a venue record ignores
    // them and uses its main pair for each caption, whatever the caption's flag.
    Session venue = meeting;
    venue.mode = "venue";
    for (const HistoryCaption& row : caption_rows_for_history(venue)) {
        EXPECT_EQ(row.source_code, "zh");
        EXPECT_EQ(row.target_code, "en");
        EXPECT_TRUE(row.venue);
    }
    // A record of several outputs stored with a missing translation as the mark alone shows no
    // translation; one output's text in brackets is its translation.
    venue.target_code = "en / fr";
    // With two outputs, "[en] " and "[fr]" hold nothing but the mark and show as empty. "[fr] La
    // seconde." has text after the mark and is kept whole, mark included.
    venue.captions = {{true, "第一句话。", "[en] ", 1000, 0}, {true, "第一句话。", "[fr]", 1000, 1},
                      {true, "第二句话。", "[fr] La seconde.", 2000, 1}};
    EXPECT_THAT(caption_rows_for_history(venue),
                ElementsAre(Field(&HistoryCaption::translation, ""), Field(&HistoryCaption::translation, ""),
                            Field(&HistoryCaption::translation, "[fr] La seconde.")));
    // With a single target language brackets are ordinary text, so "[music]" must survive.
    venue.target_code = "en";
    venue.captions = {{true, "(music)", "[music]", 1000}};
    EXPECT_EQ(caption_rows_for_history(venue)[0].translation, "[music]");

    // The mode is compared with case: "Meeting" is not a meeting, so the second caption is not
    // reversed and keeps zh as its source, and it is not a venue either.
    Session other_case = meeting;
    other_case.mode = "Meeting";
    EXPECT_EQ(caption_rows_for_history(other_case)[1].source_code, "zh");
    EXPECT_FALSE(caption_rows_for_history(other_case)[1].venue);
}

TEST(HistoryView, ARecordFilesTextsAreShownWithoutControlCharactersOrDirectionOverrides) {
    const ScopedTimeZone zone(kZone);
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
    // and b is one. Controls and direction marks vanish without leaving a gap, while the line
    // break \r\n becomes one space.
    Session session = history_record("r", "2025-03-20T01:00:00Z", {{true, "a\x07" "b", "c\u2066d\r\ne", 0}});
    session.provider = "Evil\u202E Live";
    session.direction = "中文\n⇄ English";
    const std::vector<HistoryCaption> rows = caption_rows_for_history(session);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].original, "ab");
    EXPECT_EQ(rows[0].translation, "cd e");
    EXPECT_EQ(history_row_texts(session, true, true, kNow), "Today 09:00 · 12 min · Evil Live · 中文 ↔ English");
}

TEST(HistoryCaptions, TimesDropFractionsAndFallBackToTheStart) {
    const ScopedTimeZone zone("UTC0");
    Session session = history_record("r", "2025-03-20T12:00:00.600Z");
    // The offset is added to the start before the fraction is dropped: .600 + 399 ms is .999 and
    // stays in the same second, while + 500 ms reaches 1.100 and shows the next one. The last
    // offset fits a signed 64-bit number but lies some 292 million years ahead.
    session.captions = {{true, "", "", 399},
                        {true, "", "", 500},
                        {true, "", "", std::uint64_t{1} << 63},
                        {true, "", "", (std::uint64_t{1} << 63) - 1}};
    const auto rows = caption_rows_for_history(session);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].time, "12:00:00");
    EXPECT_EQ(rows[1].time, "12:00:01");
    EXPECT_EQ(rows[2].time, "12:00:00");  // past the signed range: counts as 0
    EXPECT_EQ(rows[3].time, "12:00:00");  // past the year 9999: the start
}

TEST(HistoryView, ListsAndOneRecordForTheWindow) {
    const ScopedTimeZone zone(kZone);
    std::vector<Session> sessions;
    for (int i = 0; i < 7; ++i) {
        sessions.push_back(history_record("r" + std::to_string(i), "2025-03-20T01:00:00Z", {{true, "hello " + std::to_string(i), "", 0}}));
    }
    sessions[6].bills.push_back(personal_bill("speak", "qwen", 1.0));
    // The search narrows only the main rows. The recent rows are the first five records whatever
    // is searched, and the usage comes from r6, which neither matches the search nor is among
    // those five.
    const HistoryLists lists = history_lists(sessions, "hello 3", true, kNow);
    EXPECT_EQ(lists.recent_rows.size(), 5u);
    EXPECT_EQ(lists.recent_rows.back().id, "r4");
    ASSERT_EQ(lists.rows.size(), 1u);
    EXPECT_EQ(lists.rows[0].id, "r3");
    // r3 is the fourth record of its day in the full list, but the first one among the matches, so
    // it gets the flag.
    EXPECT_TRUE(lists.rows[0].first_of_date);
    ASSERT_EQ(lists.records.size(), 1u);

    // An id that no record has gives an empty optional rather than an empty view.
    EXPECT_EQ(history_session_view(sessions, "unknown", true, kNow), std::nullopt);
    sessions[2].direction = "English ⇄ 中文";
    const auto view = history_session_view(sessions, "r2", true, kNow);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->id, "r2");
    EXPECT_EQ(view->title, "hello 2");
    EXPECT_EQ(view->summary, "Today 09:00 · 12 min · Qwen Live · English ↔ 中文");
    EXPECT_TRUE(view->english);
    ASSERT_EQ(view->captions.size(), 1u);
    EXPECT_EQ(view->captions[0].time, "09:00:00");

    struct Case {
        std::string_view direction;
        bool english;
    };
    // The copies differ in direction alone, and their source code stays "zh", so the stored text
    // decides. What stands first counts, and the name is matched with case: "English → 日本語" is
    // English, "english ⇄ 中文" is not.
    for (const Case& c : {Case{"en-zh", true}, Case{"English → 日本語", true}, Case{"zh-en", false},
                          Case{"english ⇄ 中文", false}, Case{"中文 ⇄ English", false}}) {
        SCOPED_TRACE(c.direction);
        Session session = sessions[0];
        session.direction = c.direction;
        EXPECT_EQ(session_is_english(session), c.english);
    }
}

}  // namespace
}  // namespace orvane
