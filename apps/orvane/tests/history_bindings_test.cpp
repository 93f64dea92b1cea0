// The history page on the headless main window: what the lists and the opened record show,
// and the handlers that open a record and finish the running one, over a real archive folder.
#include "bindings/history/history.hpp"

#include <stdlib.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/history/archive_notices.hpp"
#include "bindings/history/unsaved_records.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "process_test_support.hpp"
#include "window_access.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ui::CallbackId;
using ui::MainWindow;
using ui::Prop;
using ui::WindowAccess;

// Record starts are written in UTC and shown in local time: every test runs in UTC.
class UtcZone {
public:
    // The last argument makes setenv replace a TZ that is already set, and tzset makes the C
    // library read it again. Without this, expected texts such as "09:00" would depend on the
    // machine's own zone.
    UtcZone() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// Returns a value, so it can't use ASSERT_TRUE, which needs a void function. Text that doesn't
// parse marks the test as failed and goes on with a default UtcTime.
UtcTime at(std::string_view rfc3339) {
    const auto time = parse_rfc3339(rfc3339);
    EXPECT_TRUE(time.has_value()) << rfc3339;
    return time.value_or(UtcTime{});
}

// Time stands still; new record ids come from a counter.
class FixedArchiveEnvironment final : public ArchiveEnvironment {
public:
    // The two clocks are separate fields and move only when a test changes them. Caption times
    // follow the monotonic one and a record's end follows the wall one, so a test that needs both
    // has to step both.
    std::chrono::steady_clock::time_point monotonic_now() override { return monotonic; }
    UtcTime utc_now() override { return wall; }
    // The counter goes up before it is formatted, so the first id is 31 zeros and a 1, in
    // hexadecimal. Ids stay the same from run to run.
    std::string uuid_v4_hex() override { return fmt::format("{:032x}", ++ids); }

    std::chrono::steady_clock::time_point monotonic = std::chrono::steady_clock::time_point(std::chrono::hours(10));
    UtcTime wall = at("2025-06-10T12:00:00Z");
    unsigned ids = 0;
};

// Captions are given as mine, original, translation and milliseconds from the record's start. With
// neither captions nor bills the record is valid, but the history list leaves it out.
Session record(std::string id, std::string_view started, std::vector<Caption> captions,
               std::vector<ArchivedBill> bills = {}) {
    Session session;
    session.mode = "meeting";
    session.source_code = "zh";
    session.target_code = "en";
    session.id = std::move(id);
    session.started_at = at(started);
    // 5 * 60 * 1000 is 300,000 ms; this is where the "5 min" and "5 分钟" in the expected summaries
    // come from.
    session.ended_at = add_milliseconds(session.started_at, 5 * 60 * 1000);
    session.provider = "豆包同声传译";
    session.direction = "中文 ⇄ English";
    session.captions = std::move(captions);
    session.bills = std::move(bills);
    return session;
}

// Bills made here share direction and model and differ only in id, tokens and connected time, so
// several on one record can be added up into a single usage row.
ArchivedBill personal_bill(std::string id, double total, std::uint64_t connected_ms) {
    StreamBill bill;
    bill.id = std::move(id);
    bill.direction = "speak";
    bill.model = "doubao-ast";
    bill.connected_ms = connected_ms;
    TokenUsage tokens;
    tokens.total_tokens = total;
    bill.tokens = tokens;
    bill.finalized = true;
    return ArchivedBill{bill, true};
}

// Reads a cell by role name and gives it as text, so booleans compare as "true" and "false". An
// unknown role gives a negative index and fails the test, with the role named in the message.
std::string cell(const std::shared_ptr<ui::ListModel>& model, int row, const char* role) {
    const int index = model->role_index(QString::fromLatin1(role));
    EXPECT_GE(index, 0) << role;
    return model->cell(row, index).toString().toStdString();
}

// Collects one role from top to bottom, so a single comparison checks the rows and their order. A
// list the window doesn't have yet reads as empty instead of being dereferenced.
std::vector<std::string> column(const std::shared_ptr<ui::ListModel>& model, const char* role) {
    std::vector<std::string> values;
    if (!model) return values;
    for (int row = 0; row < model->count(); ++row) values.push_back(cell(model, row, role));
    return values;
}

class HistoryBindings : public ::testing::Test {
protected:
    // mkdtemp writes the generated name over the X's in place, so it needs a writable string, and
    // root_ may be set only after it. folder() is built from root_, so the sessions folder comes
    // last. ASSERT macros can't be used in a constructor, hence ADD_FAILURE.
    HistoryBindings() {
        std::string pattern = (fs::temp_directory_path() / "orvane-history-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        fs::create_directories(folder());
    }
    // The error_code overload reports a failure without throwing; an exception leaving a
    // destructor would end the whole test program.
    ~HistoryBindings() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // One level below root_, which leaves room beside it for a spare folder or a blocking file,
    // and lets a test treat root_ as the home folder.
    fs::path folder() const { return root_ / "sessions"; }

    // The file is named after the record's id; a record under another name counts as unreadable.
    // The stream is a temporary, so it is flushed and closed by the end of the statement, before a
    // later open() reads the folder.
    void write(const Session& session) const {
        std::ofstream(folder() / (session.id + ".json"), std::ios::binary) << session_json(session);
    }

    // Reads the records that are in the folder at this moment, so tests write their files first.
    // The archive shares environment_ with the fixture, which lets a test move the clocks while it
    // is open.
    std::shared_ptr<SharedArchive> open() { return open_history_archive(*window_, folder(), environment_); }

    std::shared_ptr<ui::ListModel> model(Prop prop) const { return WindowAccess::model(*window_, prop); }
    std::string text(Prop prop) const { return WindowAccess::text(*window_, prop); }

    // The window raises finalize_history_session when a translation stops.
    void stop_translating() {
        // Going to true first gives a real change back to false, so a second call raises the
        // handler again even though nothing is being translated.
        window_->set_translating(true);
        window_->set_translating(false);
    }

    // Members are built in this order, before the constructor's body: the zone is set before the
    // clocks and the window exist. root_ stays empty until the body fills it.
    UtcZone zone_;
    fs::path root_;
    std::shared_ptr<FixedArchiveEnvironment> environment_ = std::make_shared<FixedArchiveEnvironment>();
    std::shared_ptr<MainWindow> window_ = MainWindow::create_headless();
};

// The same day as the first record in the list test and one day after the second, which is what
// makes their labels "Today" and "Yesterday".
const UtcTime kNow = at("2025-06-10T12:00:00Z");

// Eight records are written and seven are listed. They cover a record with captions, one with
// bills only, one with neither, and several on one day.
TEST_F(HistoryBindings, ListsReachTheWindowNewestFirstWithDayLabelsAndUsageRows) {
    write(record("20250610T090000.000Z-a", "2025-06-10T09:00:00Z", {{true, "hello there", "你好", 0}}));
    write(record("20250609T090000.000Z-b", "2025-06-09T09:00:00Z", {{false, "第二", "second", 0}}));
    // The two bills become one usage row: 1200 + 300.5 gives 1500.5 tokens, and 60,000 + 30,000 ms
    // is 90,000 ms, shown as 1.50 minutes over 2 connections.
    write(record("20250307T090000.000Z-c", "2025-03-07T09:00:00Z", {},
                 {personal_bill("s1", 1200.0, 60'000), personal_bill("s2", 300.5, 30'000)}));
    write(record("20250301T090000.000Z-d", "2025-03-01T09:00:00Z", {}));  // nothing to show
    // Four records one second apart on one day. They show that newest first also holds within a
    // day, and they bring the list to seven, past the five that the recent list takes.
    for (int i = 0; i < 4; ++i) {
        write(record(fmt::format("20250201T09000{}.000Z-e", i), fmt::format("2025-02-01T09:00:0{}Z", i),
                     {{true, fmt::format("old {}", i), "", 0}}));
    }
    window_->set_english_ui(true);
    const auto archive = open();
    ASSERT_TRUE(archive);
    {
        // The block ends the guard as soon as the page is filled, so the archive isn't held during
        // the checks or when it is locked again further down.
        SharedArchive::Guard guard = lock_archive(*archive);
        show_history_in_ui(*window_, *guard, "", kNow);
    }

    const auto rows = model(Prop::history_rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(column(rows, "id"),
              (std::vector<std::string>{"20250610T090000.000Z-a", "20250609T090000.000Z-b", "20250307T090000.000Z-c",
                                        "20250201T090003.000Z-e", "20250201T090002.000Z-e", "20250201T090001.000Z-e",
                                        "20250201T090000.000Z-e"}));
    EXPECT_EQ(column(rows, "date"), (std::vector<std::string>{"Today", "Yesterday", "Mar 07", "Feb 01", "Feb 01",
                                                               "Feb 01", "Feb 01"}));
    // True where the date differs from the row above. The four "Feb 01" rows give true, false,
    // false, false, so the day's label is marked once.
    EXPECT_EQ(column(rows, "first_of_date"),
              (std::vector<std::string>{"true", "true", "true", "true", "false", "false", "false"}));
    EXPECT_EQ(cell(rows, 0, "title"), "hello there");
    // The record stores the provider as "豆包同声传译"; with the English interface the page shows it
    // under an English name, and the stored text doesn't change.
    EXPECT_EQ(cell(rows, 0, "summary"), "09:00 · 5 min · Doubao Interpreter");
    EXPECT_EQ(cell(rows, 2, "title"), "Untitled session") << "bills without captions still list the record";

    // The first five of the seven rows above, in the same order.
    EXPECT_EQ(column(model(Prop::history_extra_rows), "id"),
              (std::vector<std::string>{"20250610T090000.000Z-a", "20250609T090000.000Z-b", "20250307T090000.000Z-c",
                                        "20250201T090003.000Z-e", "20250201T090002.000Z-e"}));

    const auto usage = model(Prop::history_records);
    ASSERT_TRUE(usage);
    // Only the March record has bills, and its two are alike in direction and model, so one row is
    // left.
    ASSERT_EQ(usage->count(), 1);
    EXPECT_EQ(cell(usage, 0, "tokens"), "1500.5 Token");
    EXPECT_EQ(cell(usage, 0, "title"), "Doubao · 1.50 minutes · Provider confirmed");
    EXPECT_EQ(cell(usage, 0, "when"), "2025-03-07 09:00:00 · Speak");
    EXPECT_THAT(cell(usage, 0, "detail"), HasSubstr("doubao-ast · 1.50 minutes · Provider confirmed · 2 connections"));

    // Chinese, and a search that ignores case and surrounding spaces.
    window_->set_english_ui(false);
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        // The search is trimmed and compared without case, so "  HELLO " finds "hello there" and
        // nothing else.
        show_history_in_ui(*window_, *guard, "  HELLO ", kNow);
    }
    EXPECT_EQ(column(model(Prop::history_rows), "id"), std::vector<std::string>{"20250610T090000.000Z-a"});
    EXPECT_EQ(column(model(Prop::history_rows), "date"), std::vector<std::string>{"今天"});
    EXPECT_EQ(model(Prop::history_extra_rows)->count(), 5) << "the recent list ignores the search";
    // The only bills belong to a record that doesn't match the search, yet their row is still
    // there: the usage list isn't filtered either. Its words follow the interface language.
    EXPECT_EQ(cell(model(Prop::history_records), 0, "title"), "豆包 · 1.50 分钟 · 服务商已确认");
}

TEST_F(HistoryBindings, OpeningARecordShowsItAndAnUnknownIdChangesNothing) {
    // The second caption has an empty original, so the title has to come from the first one, and
    // the row count of 2 shows that such a caption is still listed.
    Session venue = record("20250610T090000.000Z-v", "2025-06-10T09:00:00Z",
                           {{true, "会议开始", "The meeting begins", 1500}, {true, "", "x", 2000}});
    venue.mode = "venue";
    venue.direction = "auto → en";
    write(venue);
    Session listen = record("20250609T090000.000Z-l", "2025-06-09T09:00:00Z", {{false, "Hi", "嗨", 0}});
    listen.direction = "English → 中文 / 中文 → English";
    // The record's own pair stays zh to en from record(). This second pair is the opposite way
    // round, so a caption that took the wrong one would show at once.
    listen.listen_source_code = "en";
    listen.listen_target_code = "zh";
    write(listen);
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);
    // Puts a notice up beforehand; otherwise the check that opening a record clears it would pass
    // on a text that was empty from the start.
    window_->set_history_notice_text("已删除这条记录");

    WindowAccess::raise(*window_, CallbackId::open_history_session, {QStringLiteral("20250610T090000.000Z-v")});
    EXPECT_EQ(window_->get_history_session_id(), "20250610T090000.000Z-v");
    EXPECT_EQ(text(Prop::history_session_title), "会场口译 · 会议开始");
    EXPECT_THAT(text(Prop::history_session_summary), HasSubstr("09:00 · 5 分钟 · 豆包同声传译 · auto → en"));
    EXPECT_FALSE(WindowAccess::flag(*window_, Prop::history_session_english));
    EXPECT_EQ(window_->get_history_notice_text(), "") << "opening a record clears the notice";
    const auto captions = model(Prop::history_session_captions);
    ASSERT_TRUE(captions);
    ASSERT_EQ(captions->count(), 2);
    EXPECT_EQ(cell(captions, 0, "original"), "会议开始");
    EXPECT_EQ(cell(captions, 0, "translation"), "The meeting begins");
    // 1500 ms after 09:00:00 is shown as 09:00:01: the part below a second is cut off, not rounded
    // up.
    EXPECT_EQ(cell(captions, 0, "time"), "09:00:01");
    // This caption is marked as mine, so it takes the record's own languages, zh to en.
    EXPECT_EQ(cell(captions, 0, "source_code"), "zh");
    EXPECT_EQ(cell(captions, 0, "venue"), "true");
    EXPECT_EQ(cell(captions, 0, "mine"), "true");

    WindowAccess::raise(*window_, CallbackId::open_history_session, {QStringLiteral("20250609T090000.000Z-l")});
    EXPECT_TRUE(WindowAccess::flag(*window_, Prop::history_session_english));
    const auto other = model(Prop::history_session_captions);
    EXPECT_EQ(cell(other, 0, "source_code"), "en") << "the other side's caption uses the listen pair";
    EXPECT_EQ(cell(other, 0, "target_code"), "zh");
    EXPECT_EQ(cell(other, 0, "mine"), "false");

    // The previous record must stay open. The next checks compare its id and the list pointer
    // itself, so a list rebuilt with equal rows would fail too.
    WindowAccess::raise(*window_, CallbackId::open_history_session, {QStringLiteral("no-such-record")});
    EXPECT_EQ(window_->get_history_session_id(), "20250609T090000.000Z-l");
    EXPECT_EQ(model(Prop::history_session_captions), other) << "the same list, untouched";
}

// A venue record keeps each output's rows one output after the other, each output from the
// start: its transcript used to read 12:00:01 … 12:00:40, then 12:00:01 again, once per language.
TEST_F(HistoryBindings, AVenueRecordsTranscriptReadsInTheOrderItWasSaid) {
    const std::vector<std::string> codes = {"en", "fr", "de"};
    const std::vector<std::string> said = {"Welcome to the hall.", "The first talk begins.", "Questions come last."};
    std::string id;
    {
        // Stored as the venue page stores it: each output's rows at the moments they came.
        auto recording = Archive::load(folder(), environment_);
        // A separate Archive that lives only in this block. The page's archive is opened after it
        // is gone, so the transcript is built from what was written to disk.
        ASSERT_TRUE(recording.has_value()) << recording.error().display();
        id = recording->begin_session("venue", "en → en / fr / de", "venue", "en", "en / fr / de", std::nullopt).value();
        // Moments counted from the record's start, while the clock moves by differences: 1000,
        // then 19,000, then 20,000 ms. The wall clock stays at 12:00:00, which gives the times
        // 12:00:01, 12:00:20 and 12:00:40.
        const std::vector<std::uint64_t> said_ms = {1000, 20'000, 40'000};
        for (std::size_t moment = 0; moment < said_ms.size(); ++moment) {
            environment_->monotonic += std::chrono::milliseconds(said_ms[moment] - (moment > 0 ? said_ms[moment - 1] : 0));
            std::vector<std::vector<CaptionRow>> outputs(codes.size());
            for (std::size_t k = 0; k < codes.size(); ++k) {
                // Each sync hands over the output's full list so far, not only the new row: at the
                // second moment every output has rows 1 and 2. The earlier row must keep the time
                // it first came at.
                for (std::size_t j = 0; j <= moment; ++j) {
                    CaptionRow row;
                    row.original = said[j];
                    // The text carries the output and the row's number, for example "[fr] fr 2",
                    // so a row in the wrong place can be recognised in the expected lists.
                    row.translation = fmt::format("[{}] {} {}", codes[k], codes[k], j + 1);
                    row.mine = true;
                    outputs[k].push_back(row);
                }
            }
            // The spans only point into outputs, so it must stay alive and unchanged until the
            // sync returns.
            const std::vector<std::span<const CaptionRow>> spans(outputs.begin(), outputs.end());
            ASSERT_TRUE(recording->sync_active_venue_captions(spans).has_value());
        }
        ASSERT_TRUE(recording->finish_active().has_value());
        // The stored record still has the first output's rows next to each other. This proves that
        // the order checked below is made when the record is opened, not when it is saved.
        ASSERT_EQ(recording->find(id)->captions.front().translation, "[en] en 1") << "stored output by output";
        ASSERT_EQ(recording->find(id)->captions[1].translation, "[en] en 2");
    }
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);
    WindowAccess::raise(*window_, CallbackId::open_history_session, {QString::fromStdString(id)});
    const auto captions = model(Prop::history_session_captions);
    ASSERT_TRUE(captions);
    // Rows are ordered by time, and those with equal times keep the order of the outputs: en, fr,
    // de at each of the three moments.
    EXPECT_EQ(column(captions, "time"),
              (std::vector<std::string>{"12:00:01", "12:00:01", "12:00:01", "12:00:20", "12:00:20", "12:00:20",
                                        "12:00:40", "12:00:40", "12:00:40"}));
    EXPECT_EQ(column(captions, "translation"),
              (std::vector<std::string>{"[en] en 1", "[fr] fr 1", "[de] de 1", "[en] en 2", "[fr] fr 2", "[de] de 2",
                                        "[en] en 3", "[fr] fr 3", "[de] de 3"}));
    // Each row keeps what it shows: its speech, the record's languages, the venue's label.
    EXPECT_EQ(column(captions, "original"),
              (std::vector<std::string>{said[0], said[0], said[0], said[1], said[1], said[1], said[2], said[2], said[2]}));
    // Moving a row must not mix up its other cells, so the languages and both flags are checked on
    // each of the nine rows.
    for (int row = 0; row < captions->count(); ++row) {
        EXPECT_EQ(cell(captions, row, "source_code"), "en");
        EXPECT_EQ(cell(captions, row, "target_code"), "en / fr / de");
        EXPECT_EQ(cell(captions, row, "venue"), "true");
        EXPECT_EQ(cell(captions, row, "mine"), "true");
    }
}

TEST_F(HistoryBindings, FilteringFromTheWindowListsTheMatchesAndAnEmptyTextListsEverything) {
    write(record("20250610T090000.000Z-a", "2025-06-10T09:00:00Z", {{true, "quarterly review", "季度回顾", 0}}));
    write(record("20250609T090000.000Z-b", "2025-06-09T09:00:00Z", {{false, "budget", "预算", 0}}));
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);

    struct Case {
        const char* search;
        std::vector<std::string> ids;
    };
    // The cases run in order on one window. They match part of a word in an original, match a
    // translation, and match nothing; the empty text then has to bring back both rows after the
    // list was emptied.
    const Case cases[] = {
        {"quarter", {"20250610T090000.000Z-a"}},
        {"预算", {"20250609T090000.000Z-b"}},
        {"zz", {}},
        {"", {"20250610T090000.000Z-a", "20250609T090000.000Z-b"}},
    };
    for (const Case& c : cases) {
        // Names the search in a failure message, since the checks in the loop are the same lines
        // for each case.
        SCOPED_TRACE(c.search);
        // Goes through the window's callback, so this also covers the wiring done by
        // install_history_handlers. The search may hold Chinese, hence the conversion from UTF-8.
        WindowAccess::raise(*window_, CallbackId::filter_history, {QString::fromUtf8(c.search)});
        EXPECT_EQ(column(model(Prop::history_rows), "id"), c.ids);
        EXPECT_EQ(model(Prop::history_extra_rows)->count(), 2) << "the recent list ignores the search";
    }
}

TEST_F(HistoryBindings, FinalizingFromTheWindowStopsAudioEndsTheRecordAndRefreshesThePage) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);
    std::string id;
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        id = guard->begin_meeting_session("doubao-ast · 个人 API", "中文 ⇄ English", "zh", "en").value();
        CaptionRow row;
        row.original = "开始了";
        row.translation = "It began";
        row.mine = true;
        // Only the monotonic clock moves, so the caption falls three seconds into the record while
        // its start stays at 12:00:00.
        environment_->monotonic += std::chrono::seconds(3);
        ASSERT_TRUE(guard->sync_active_captions(std::vector{row}).has_value());
    }
    std::vector<std::string> calls;
    // Takes the place of the handler that install_history_handlers registered for the same
    // callback. The callback locks the archive to note whether the record is still open when the
    // audio is told to stop, which makes the order of the two steps visible.
    install_finalize_history_handler(*window_, archive, [&] {
        SharedArchive::Guard guard = lock_archive(*archive);
        calls.push_back(guard->active_id() ? "stop audio, record open" : "stop audio, record closed");
    });

    // The end of a record is read from the wall clock when it is closed, so seven minutes must
    // pass before the stop for the end to differ from the start.
    environment_->wall = at("2025-06-10T12:07:00Z");
    stop_translating();
    EXPECT_EQ(calls, std::vector<std::string>{"stop audio, record open"}) << "audio stops before the record ends";
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        EXPECT_EQ(guard->active_id(), std::nullopt);
        EXPECT_EQ(guard->find(id)->ended_at, at("2025-06-10T12:07:00Z"));
    }
    // Reads the file as well as the archive in memory: the close must have reached the disk by the
    // time the handler returns.
    std::ifstream file(folder() / (id + ".json"));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(saved, HasSubstr("\"ended_at\": \"2025-06-10T12:07:00Z\""));
    EXPECT_EQ(column(model(Prop::history_rows), "id"), std::vector<std::string>{id}) << "the page was refreshed";

    // A finalize after the session ended changes and writes nothing, and still refreshes.
    fs::remove(folder() / (id + ".json"));
    // With the list taken away, finding the row again below can only come from a new refresh. The
    // deleted file shows in the same way that nothing was written.
    window_->set_history_rows(nullptr);
    stop_translating();
    // The audio callback runs on each stop, also when no record is open.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(fs::exists(folder() / (id + ".json")));
    EXPECT_EQ(column(model(Prop::history_rows), "id"), std::vector<std::string>{id});
}

TEST_F(HistoryBindings, AVenueRecordStaysOpenAndAFailedCloseIsLogged) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        // A record of the venue kind is not ended by the meeting window's stop, so the handler
        // must leave it active.
        ASSERT_TRUE(guard->begin_session("venue", "auto → en", "venue", "auto", "en", std::nullopt).has_value());
    }
    stop_translating();
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        EXPECT_NE(guard->active_id(), std::nullopt) << "the venue session closes its own record";
        // Closes the venue record by hand, so that the meeting record begun next is the active one
        // when its close fails.
        ASSERT_TRUE(guard->finish_active().has_value());
        ASSERT_TRUE(guard->begin_meeting_session("p", "d", "zh", "en").has_value());
    }
    // Without its folder the record can't be written, so the close fails. The handler has to log
    // that and return normally.
    fs::remove_all(folder());
    ::testing::internal::CaptureStderr();
    stop_translating();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE session finish failed: "));
    SharedArchive::Guard guard = lock_archive(*archive);
    EXPECT_NE(guard->active_id(), std::nullopt) << "kept active, so the next begin closes it first";
}

TEST_F(HistoryBindings, APanicHoldingTheArchiveIsRecoveredByTheNextFinalizeAndLoggedOnce) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    install_history_handlers(*window_, archive);
    std::string id;
    // A worker stops on a violated assumption while it holds the archive.
    orvane::test::BoundedThread worker([&] {
        try {
            SharedArchive::Guard guard = lock_archive(*archive);
            id = guard->begin_meeting_session("p", "d", "zh", "en").value();
            // The exception leaves while the guard is held, and unwinding the guard is what marks
            // the archive as poisoned. It is caught inside the thread, because an exception that
            // escapes a thread's function ends the program.
            panic("worker stopped");
        } catch (const Panic&) {
        }
    });
    worker.join();
    ASSERT_TRUE(archive->is_poisoned());

    ::testing::internal::CaptureStderr();
    stop_translating();  // recover_archive_after_panic is the handler until the audio one exists
    stop_translating();
    // An exact comparison, not a search: two stops give one line, since the first recovers the
    // archive and the second finds nothing to recover.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ORVANE_ARCHIVE recovering shared history after a worker panic\n");
    EXPECT_FALSE(archive->is_poisoned());
    SharedArchive::Guard guard = lock_archive(*archive);
    EXPECT_EQ(guard->active_id(), std::nullopt);
    // Recovery also closes the record the worker had begun, so it is kept in the archive with an
    // end time.
    EXPECT_NE(guard->find(id)->ended_at, std::nullopt);
}

TEST_F(HistoryBindings, AnArchiveFolderThatCannotBeCreatedLeavesTheProgramWithoutHistory) {
    { std::ofstream(root_ / "file") << "x"; }
    ::testing::internal::CaptureStderr();
    // "file" is a regular file, so no folder can be created below it. This fails whatever rights
    // the tests run with.
    const auto archive = open_history_archive(*window_, root_ / "file" / "sessions", environment_);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(archive, nullptr);
    EXPECT_THAT(logged, HasSubstr("ORVANE_ARCHIVE unavailable: "));
    const std::string notice = window_->get_history_notice_text();
    EXPECT_THAT(notice, ::testing::StartsWith("会话记录不可用："));
    // Cuts the prefix from both texts and compares the rest. The log line also ends in a newline,
    // which the - 1 leaves out.
    EXPECT_EQ(notice.substr(std::string("会话记录不可用：").size()),
              logged.substr(std::string("ORVANE_ARCHIVE unavailable: ").size(),
                            logged.size() - std::string("ORVANE_ARCHIVE unavailable: ").size() - 1))
        << "the same error in both";

    // The handlers are registered anyway and do nothing but stop the audio.
    install_history_handlers(*window_, nullptr);
    int stops = 0;
    // With no archive there is no record to close, but a stop must still reach the audio, so the
    // callback is counted.
    install_finalize_history_handler(*window_, nullptr, [&] { ++stops; });
    WindowAccess::raise(*window_, CallbackId::open_history_session, {QStringLiteral("x")});
    stop_translating();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(window_->get_history_session_id(), "");
}

// Records that could not be read were passed over with a log line only: the user never knew.
TEST_F(HistoryBindings, RecordsThatCannotBeReadAreCountedInTheNoticeInBothLanguagesAndLeftAsTheyAre) {
    write(record("20250610T090000.000Z-a", "2025-06-10T09:00:00Z", {{true, "hello", "你好", 0}}));
    // Three ways to be unreadable: bytes that aren't JSON, JSON whose captions have the wrong
    // type, and a valid record whose id differs from its file name. The length 14 takes in the
    // literal's closing zero byte.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"20250611T000000.000Z-garbage.json", std::string("\x01\xff{{ not json", 14)},
        {"20250612T000000.000Z-types.json", R"({"id":"20250612T000000.000Z-types","captions":"none"})"},
        {"20250613T000000.000Z-other.json", session_json(record("20250610T090000.000Z-b", "2025-06-10T09:00:00Z", {}))},
    };
    for (const auto& [name, bytes] : damaged) std::ofstream(folder() / name, std::ios::binary) << bytes;
    ::testing::internal::CaptureStderr();
    const auto archive = open();
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(archive);
    // The guard is a temporary that lives to the end of this statement, so the lock covers the
    // call and the reading of its result.
    EXPECT_EQ(lock_archive(*archive)->sessions().size(), 1u) << "the readable record is listed";
    const std::string notice = window_->get_history_notice_text();
    EXPECT_EQ(notice, "无法读取的会话记录：3 条，已原样保留在 " + folder().string());
    for (const auto& [name, bytes] : damaged) {
        // Compared byte by byte: an unreadable file must be neither repaired, moved nor rewritten.
        std::ifstream in(folder() / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << name;
    }
    // The window shows it in the interface language.
    EXPECT_EQ(ui::localize_runtime_text(notice, true, 0),
              "Session records that could not be read: 3, left as they are in " + folder().string());
    // Below the home folder, as on a user's machine, the folder is written from it.
    {
        // Only for this block, the test's root is the home folder, so root_/sessions is written as
        // "~/sessions". The notice above was made without this and holds the full path.
        const platform::test::ScopedEnv home("HOME", root_.c_str());
        EXPECT_EQ(unreadable_records_notice(3, folder()),
                  "无法读取的会话记录：3 条，已原样保留在 ~/" + fs::relative(folder(), root_).string());
    }
    // Opening a record clears it; nothing brings it back during this run.
    install_history_handlers(*window_, archive);
    WindowAccess::raise(*window_, CallbackId::open_history_session, {QStringLiteral("20250610T090000.000Z-a")});
    // An empty search refreshes the lists. The count of unreadable records must not return with
    // them.
    WindowAccess::raise(*window_, CallbackId::filter_history, {QStringLiteral("")});
    EXPECT_EQ(window_->get_history_notice_text(), "");
}

TEST_F(HistoryBindings, RecoveredAndUnreadableRecordsAreToldTogether) {
    std::ofstream(folder() / "20250611T000000.000Z-garbage.json", std::ios::binary) << "garbage";
    const fs::path spare = root_ / "spare";
    fs::create_directories(spare);
    const Session kept = record("20250610T100000.000Z-c", "2025-06-10T10:00:00Z", {{true, "kept", "留下", 0}});
    // Lies only in the spare folder, so the archive can learn of it only through the fourth
    // argument below.
    std::ofstream(spare / (kept.id + ".json"), std::ios::binary) << session_json(kept);
    ::testing::internal::CaptureStderr();
    const auto archive = open_history_archive(*window_, folder(), environment_, spare);
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(archive);
    const std::string notice = window_->get_history_notice_text();
    // One notice carries both messages, the recovered records first, joined by " · ".
    EXPECT_EQ(notice, "已恢复 1 条暂存的会话记录 · 无法读取的会话记录：1 条，已原样保留在 " + folder().string());
    // Both parts are translated although they arrive as one string, and a count of 1 gives the
    // singular "1 session record".
    EXPECT_EQ(ui::localize_runtime_text(notice, true, 0),
              "Recovered 1 session record that was kept aside · Session records that could not be read: 1, left as "
              "they are in " + folder().string());
}

TEST_F(HistoryBindings, AStartWithOnlyReadableRecordsSaysNothing) {
    write(record("20250610T090000.000Z-a", "2025-06-10T09:00:00Z", {{true, "hello", "你好", 0}}));
    const auto archive = open();
    ASSERT_TRUE(archive);
    EXPECT_EQ(window_->get_history_notice_text(), "");
}

// A record stopped while it could not be written (no spare folder to keep it in): its file in
// place of a folder makes every write fail. Returns the record's id and the folder in its way.
std::pair<std::string, fs::path> stopped_unwritable(Archive& archive, FixedArchiveEnvironment& environment,
                                                    const fs::path& folder) {
    auto id = archive.begin_meeting_session("p", "中文 ⇄ English", "zh", "en");
    EXPECT_TRUE(id.has_value());
    const fs::path blocker = folder / (id.value_or("") + ".json");
    // A file already at this path has to go first, since create_directory can't put a folder where
    // a file stands.
    fs::remove(blocker);
    fs::create_directory(blocker);
    environment.monotonic += std::chrono::seconds(3);
    CaptionRow row;
    row.original = "你好";
    row.translation = "hello";
    row.mine = true;
    // The sync reports the failed write, but the caption stays in memory, which is what lets a
    // later retry still save it.
    EXPECT_FALSE(archive.sync_active_captions(std::vector{row}).has_value());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(archive.finish_active().has_value());
    ::testing::internal::GetCapturedStderr();
    return {id.value_or(""), blocker};
}

// After Stop the record was tried again only when a session fed the engine: once the disk took
// it again, the notice still said it was not saved, and nothing was written until the exit.
TEST_F(HistoryBindings, AnUnsavedRecordIsWrittenByTheRetryWithoutASessionAndTheNoticeGoes) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    const std::string unsaved = "会话记录暂未保存：无法写入文件；字幕保留在内存中，会自动重试";
    std::string id;
    fs::path blocker;
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        // Fills the two variables declared outside the block, since the path is needed after the
        // guard is gone, to unblock the file.
        std::tie(id, blocker) = stopped_unwritable(*guard, *environment_, folder());
        show_archive_save_state(*window_, *guard, false);
    }
    ASSERT_EQ(text(Prop::notice_text), unsaved);
    // The blocker is still there, so this retry fails and the same notice must stay.
    retry_unsaved_records(*window_, *archive);
    EXPECT_EQ(text(Prop::notice_text), unsaved);
    // A notice put up meanwhile is not written over by every failed retry.
    window_->set_notice_text("声音服务不可用");
    retry_unsaved_records(*window_, *archive);
    EXPECT_EQ(text(Prop::notice_text), "声音服务不可用");
    // The record's notice up again, as the saves' next change puts it: once the record is
    // written it goes, and the notice that stood before it shows again.
    show_archive_save_state(*window_, *lock_archive(*archive), true);
    ASSERT_EQ(text(Prop::notice_text), unsaved);

    // From here the file can be written. No session feeds the archive, so the next retry alone has
    // to save the record.
    fs::remove(blocker);
    retry_unsaved_records(*window_, *archive);
    EXPECT_EQ(text(Prop::notice_text), "声音服务不可用");
    EXPECT_EQ(text(Prop::history_notice_text), "");
    std::ifstream file(folder() / (id + ".json"));
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(written, HasSubstr("你好"));
    // The end is 12:00:00 because the wall clock never moved; the three seconds in
    // stopped_unwritable went only to the monotonic clock.
    EXPECT_THAT(written, HasSubstr("\"ended_at\": \"2025-06-10T12:00:00Z\""));
    SharedArchive::Guard guard = lock_archive(*archive);
    EXPECT_EQ(guard->active_id(), std::nullopt) << "the stop's close is done";
    // The failure itself must be cleared too, not only the text in the window.
    EXPECT_FALSE(guard->save_trouble().has_value());
}

// The close of the title bar while a record could be written nowhere asked nothing.
TEST_F(HistoryBindings, TheDesktopsCloseAsksWhileARecordWouldBeLostAndClosesAsBeforeOnceItIsWritten) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    // The handler holds its own shared pointer to the archive, so the archive lives as long as the
    // window may ask about closing.
    window_->on_window_close_requested([this, archive] { (void)hold_close_for_unsaved_records(*window_, *archive); });
    fs::path blocker;
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        blocker = stopped_unwritable(*guard, *environment_, folder()).second;
    }
    ::testing::internal::CaptureStderr();
    window_->request_close();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE close held: "));
    EXPECT_TRUE(window_->get_unsaved_close_dialog_open());
    EXPECT_EQ(text(Prop::unsaved_close_reason_text), "无法写入文件");
    EXPECT_TRUE(window_->presence().visible) << "kept open";
    EXPECT_TRUE(window_->escape_enabled());
    // Escape answers the question with staying: it takes the dialog away and leaves the window
    // open.
    window_->escape_pressed();
    EXPECT_FALSE(window_->get_unsaved_close_dialog_open());
    EXPECT_TRUE(window_->presence().visible);

    // Written again: the desktop's close closes at once, as it always did.
    fs::remove(blocker);
    // No retry is called after the blocker is gone, so the close itself has to find that the
    // record can be written now.
    window_->request_close();
    EXPECT_FALSE(window_->get_unsaved_close_dialog_open());
    EXPECT_FALSE(window_->presence().visible);
}

TEST_F(HistoryBindings, CloseAnywayEndsTheQuestionAndClosesWithoutAskingAgain) {
    const auto archive = open();
    ASSERT_TRUE(archive);
    int asked = 0;
    // Counts how often the window passes a close on to the handler; the log line of a held close
    // is captured to keep the test's output quiet.
    window_->on_window_close_requested([&, archive] {
        ++asked;
        ::testing::internal::CaptureStderr();
        (void)hold_close_for_unsaved_records(*window_, *archive);
        ::testing::internal::GetCapturedStderr();
    });
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        (void)stopped_unwritable(*guard, *environment_, folder());
    }
    window_->request_close();
    window_->request_close();  // the question already shows: nothing new
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(window_->get_unsaved_close_dialog_open());
    // Invokes the window's own function by name, as the dialog's choice. It must not go through
    // the close handler again, or the same question would come back; the count staying at 1 proves
    // that.
    WindowAccess::call_window(*window_, QStringLiteral("close_without_saving"), {});
    EXPECT_FALSE(window_->get_unsaved_close_dialog_open());
    EXPECT_FALSE(window_->presence().visible);
    EXPECT_EQ(asked, 1);
}

TEST_F(HistoryBindings, HandlersDoNothingOffTheUiThreadOrOnceTheWindowIsGone) {
    write(record("20250610T090000.000Z-a", "2025-06-10T09:00:00Z", {{true, "hello", "你好", 0}}));
    const auto archive = open();
    ASSERT_TRUE(archive);
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        // Gives the finalize and the recovery a record they could end, so its staying active means
        // they really did nothing.
        ASSERT_TRUE(guard->begin_meeting_session("p", "d", "zh", "en").has_value());
    }
    // Holds the window weakly, so a handler that outlives the window can notice it. The same
    // binding serves the three situations below.
    const HistoryBinding binding{ui::WeakWindow(window_), archive};
    int stops = 0;
    orvane::test::BoundedThread other([&] {
        on_open_history_session(binding, "20250610T090000.000Z-a");
        on_finalize_history_session(binding, [&] { ++stops; });
        recover_archive_after_panic(binding);
    });
    // The checks may start only after the other thread has finished; it uses stops and the window
    // without a lock.
    other.join();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(window_->get_history_session_id(), "");
    {
        SharedArchive::Guard guard = lock_archive(*archive);
        EXPECT_NE(guard->active_id(), std::nullopt);
    }

    // The same call with the same binding works on the test's own thread, so the thread was the
    // only thing that held it back before.
    on_open_history_session(binding, "20250610T090000.000Z-a");
    EXPECT_EQ(window_->get_history_session_id(), "20250610T090000.000Z-a");

    // Drops the fixture's reference, so the weak one in the binding finds no window. Even the
    // audio callback must not run then, and the record stays open.
    window_.reset();
    on_finalize_history_session(binding, [&] { ++stops; });
    EXPECT_EQ(stops, 0);
    SharedArchive::Guard guard = lock_archive(*archive);
    EXPECT_NE(guard->active_id(), std::nullopt);
}

}  // namespace
}  // namespace orvane
