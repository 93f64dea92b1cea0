#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/engine/archive.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakeArchiveEnvironment;
using testing::kTestData;
using testing::read_bytes;
using testing::TempDir;
using testing::utc;

namespace fs = std::filesystem;

constexpr std::string_view kGoldenId = "20250601T101500.250Z-00112233445566778899aabbccddeeff";

CaptionRow caption(std::string original, std::string translation, bool mine) {
    CaptionRow row;
    row.original = std::move(original);
    row.translation = std::move(translation);
    row.mine = mine;
    return row;
}

StreamBill bill(std::string id) {
    StreamBill bill;
    bill.id = std::move(id);
    bill.direction = "speak";
    bill.model = "gpt-realtime-translate";
    bill.finalized = true;
    return bill;
}

class ArchiveTest : public ::testing::Test {
protected:
    Archive load() {
        auto archive = Archive::load(folder(), environment_);
        EXPECT_TRUE(archive.has_value()) << archive.error().display();
        return std::move(*archive);
    }
    fs::path folder() const { return temp_.path() / "sessions"; }
    fs::path file_of(std::string_view id) const { return folder() / (std::string(id) + ".json"); }
    std::string begin(Archive& archive) {
        auto id = archive.begin_meeting_session("provider", "中文 ⇄ English", "zh", "en");
        EXPECT_TRUE(id.has_value()) << id.error().display();
        return id.value_or("");
    }

    TempDir temp_;
    std::shared_ptr<FakeArchiveEnvironment> environment_ = std::make_shared<FakeArchiveEnvironment>();
};

TEST_F(ArchiveTest, LoadsGoodFixturesSkipsBadOnesWithALogLineAndLeavesThemOnDisk) {
    fs::copy(kTestData / "sessions", folder());
    // Entries that are not regular files are passed over, and a FIFO is never opened (it would
    // block the load).
    fs::create_directory(folder() / "20250120T000000.000Z-dir.json");
    ASSERT_EQ(::mkfifo((folder() / "20250121T000000.000Z-fifo.json").c_str(), 0600), 0);
    fs::create_symlink(folder() / "20250103T080000.000Z-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.json",
                       folder() / "20250122T000000.000Z-link.json");
    const auto files_before = std::distance(fs::directory_iterator(folder()), fs::directory_iterator());

    ::testing::internal::CaptureStderr();
    Archive archive = load();
    const std::string log = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> ids;
    for (const Session& session : archive.sessions()) ids.push_back(session.id);
    EXPECT_THAT(ids, ElementsAre("20250105T000000.000Z-cccccccccccccccccccccccccccccccc",
                                 "20250103T080000.000Z-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                 "20250102T030405.123Z-0123456789abcdef0123456789abcdef",
                                 "20241231T235959.999Z-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));

    // The two fixtures without an end are closed and written back.
    std::vector<std::string> skipped = {
        "ORVANE_ARCHIVE closed interrupted session 20241231T235959.999Z-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
        "ORVANE_ARCHIVE closed interrupted session 20250103T080000.000Z-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    for (const char* name : {"20250101T000000.000Z-x.json", "20250106T000000.000Z-dddddddddddddddddddddddddddddddd.json",
                             "20250107T000000.000Z-broken.json", "20250108T000000.000Z_e.json",
                             "20250109T000000.000Z-f.json"}) {
        skipped.push_back("ORVANE_ARCHIVE skipped unreadable session " + (folder() / name).string());
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, skipped);
    // The same files are listed for the history page to tell the user about.
    std::vector<std::string> listed;
    for (const fs::path& path : archive.unreadable_records()) {
        listed.push_back("ORVANE_ARCHIVE skipped unreadable session " + path.string());
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<std::string>(skipped.begin() + 2, skipped.end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), files_before);
    EXPECT_EQ(archive.active_id(), std::nullopt);
}

TEST_F(ArchiveTest, OddFixturesLoadWithTheirDefaults) {
    fs::copy(kTestData / "sessions", folder());
    ::testing::internal::CaptureStderr();
    Archive archive = load();
    ::testing::internal::GetCapturedStderr();

    const Session* minimal = archive.find("20250103T080000.000Z-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    ASSERT_NE(minimal, nullptr);
    EXPECT_EQ(minimal->mode, "");
    EXPECT_EQ(minimal->listen_source_code, "");
    // Never closed and without captions or bills: its end is its start.
    EXPECT_EQ(minimal->ended_at, utc("2025-01-03T08:00:00Z"));
    EXPECT_TRUE(minimal->bills.empty());
    EXPECT_EQ(minimal->started_at, utc("2025-01-03T08:00:00Z"));

    const Session* shuffled = archive.find("20241231T235959.999Z-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    ASSERT_NE(shuffled, nullptr);
    EXPECT_EQ(shuffled->mode, "venue");
    ASSERT_EQ(shuffled->bills.size(), 1u);
    EXPECT_FALSE(shuffled->bills[0].personal_api);
    EXPECT_EQ(shuffled->bills[0].bill.connected_ms, 60000u);

    const Session* blank_lines = archive.find("20250105T000000.000Z-cccccccccccccccccccccccccccccccc");
    ASSERT_NE(blank_lines, nullptr);
    ASSERT_EQ(blank_lines->captions.size(), 1u);
    EXPECT_EQ(blank_lines->captions[0].original, "第一行\n第二行\n第三行");
    EXPECT_EQ(blank_lines->captions[0].translation, "Line one\nLine two\u3000");
}

TEST_F(ArchiveTest, ResavingALoadedRecordWritesItsFixtureByteForByte) {
    fs::copy(kTestData / "sessions", folder());
    ::testing::internal::CaptureStderr();
    Archive archive = load();
    ::testing::internal::GetCapturedStderr();
    const std::string id = "20250102T030405.123Z-0123456789abcdef0123456789abcdef";
    const auto index = std::find_if(archive.sessions().begin(), archive.sessions().end(),
                                    [&](const Session& s) { return s.id == id; }) -
                       archive.sessions().begin();
    fs::remove(file_of(id));
    ASSERT_TRUE(archive.save_session(static_cast<std::size_t>(index)).has_value());
    EXPECT_EQ(read_bytes(file_of(id)), read_bytes(kTestData / "sessions" / (id + ".json")));
    EXPECT_FALSE(fs::exists(folder() / (id + ".json.tmp")));
}

TEST_F(ArchiveTest, ARecordedSessionMatchesTheGoldenFileByteForByte) {
    Archive archive = load();
    environment_->uuids.push_back("00112233445566778899aabbccddeeff");
    const auto id = archive.begin_meeting_session_with_pairs("gpt-realtime-translate · 个人 API",
                                                             "Chinese → English / Japanese → Chinese", "zh", "en",
                                                             "ja", "zh");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, kGoldenId);

    environment_->advance(500ms);
    const std::vector<CaptionRow> first = {caption("你好", "Hello", true)};
    ASSERT_TRUE(archive.sync_active_captions(first).has_value());
    environment_->advance(2000ms);
    const std::vector<CaptionRow> second = {caption("你好。", "Hello.", true),
                                            caption("こんにちは\n\nみなさん", "大家好", false)};
    ASSERT_TRUE(archive.sync_active_captions(second).has_value());

    StreamBill filed = bill("stream-1");
    filed.started_at_ms = 1748772900250;
    filed.ended_at_ms = 1748774700000;
    filed.connected_ms = 1799000;
    ASSERT_TRUE(archive.record_bill(*id, filed, true).has_value());
    filed.tokens = TokenUsage{};
    filed.tokens->total_tokens = 1234;
    filed.tokens->input_tokens = 12.5;
    ASSERT_TRUE(archive.record_bill(*id, filed, true).has_value());

    environment_->wall = utc("2025-06-01T10:45:00Z");
    ASSERT_TRUE(archive.finish_active().has_value());
    EXPECT_EQ(archive.active_id(), std::nullopt);

    const std::string golden = read_bytes(kTestData / "golden" / (std::string(kGoldenId) + ".json"));
    EXPECT_EQ(read_bytes(file_of(kGoldenId)), golden);
    // And it reads back as what was recorded.
    Archive reloaded = load();
    ASSERT_EQ(reloaded.sessions().size(), 1u);
    EXPECT_EQ(reloaded.sessions()[0], archive.sessions()[0]);
}

TEST_F(ArchiveTest, CaptionSavesAreThrottledToOnePerTwoSeconds) {
    Archive archive = load();
    const std::string id = begin(archive);
    const auto saved_captions = [&] {
        auto session = read_session_json(read_bytes(file_of(id)));
        EXPECT_TRUE(session.has_value());
        return session ? session->captions.size() : 0;
    };
    ASSERT_EQ(saved_captions(), 0u);

    environment_->advance(1999ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("a", "A", true)}).has_value());
    EXPECT_EQ(saved_captions(), 0u);
    EXPECT_EQ(archive.find(id)->captions.size(), 1u);  // memory is always current

    environment_->advance(1ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("a", "A", true), caption("b", "B", false)}).has_value());
    EXPECT_EQ(saved_captions(), 2u);

    environment_->advance(1s);
    const std::vector three = {caption("a", "A", true), caption("b", "B", false), caption("c", "C", true)};
    ASSERT_TRUE(archive.sync_active_captions(three).has_value());
    EXPECT_EQ(saved_captions(), 2u);
    // A bill saves at once, with the captions held in memory.
    ASSERT_TRUE(archive.record_bill(id, bill("s"), false).has_value());
    EXPECT_EQ(saved_captions(), 3u);

    environment_->advance(500ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("a", "A", true)}).has_value());
    EXPECT_EQ(saved_captions(), 3u);
    ASSERT_TRUE(archive.finish_active().has_value());
    EXPECT_EQ(saved_captions(), 1u);
}

TEST_F(ArchiveTest, APositionKeepsTheTimeItFirstReceivedARow) {
    Archive archive = load();
    const std::string id = begin(archive);
    environment_->advance(300ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("a", "", true)}).has_value());
    environment_->advance(400ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("ab", "AB", false), caption("c", "", true)}).has_value());
    environment_->advance(400ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("abc", "ABC", true)}).has_value());

    const Session* session = archive.find(id);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->captions.size(), 1u);
    EXPECT_EQ(session->captions[0], (Caption{true, "abc", "ABC", 300}));
    environment_->advance(400ms);
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("abc", "ABC", true), caption("d", "", true)}).has_value());
    EXPECT_EQ(session->captions[1].elapsed_ms, 1500u);
}

// A caption with blank lines used to reach the file as it was; whatever reads the archive back
// (the subtitle export's cue blocks above all) must never meet an empty line inside a caption.
TEST_F(ArchiveTest, StoredCaptionsNeverHoldABlankLine) {
    Archive archive = load();
    const std::string id = begin(archive);
    environment_->advance(2s);
    ASSERT_TRUE(archive
                    .sync_active_captions(std::vector{caption("one\n\ntwo\r\n \r\nthree", "\n\n", true),
                                                      caption("plain", "a\rb", false)})
                    .has_value());
    const auto stored = read_session_json(read_bytes(file_of(id)));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->captions[0].original, "one\ntwo\nthree");
    EXPECT_EQ(stored->captions[0].translation, "");
    EXPECT_EQ(stored->captions[1].translation, "a\nb");

    struct Case {
        std::string_view input;
        std::string_view stored;
    };
    const Case cases[] = {
        {"", ""},           {"no breaks", "no breaks"}, {"\n", ""},          {"a\n", "a"},
        {"\r\n\r\na", "a"}, {"a\r\rb", "a\nb"},         {"a\n\t\nb", "a\nb"}, {"a \nb", "a \nb"},
        {"a\u2028b", "a\u2028b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(without_blank_lines(c.input), c.stored);
    }
}

TEST_F(ArchiveTest, ClosingWithoutAnActiveRecordSucceedsAndWritesNothing) {
    Archive archive = load();
    ASSERT_TRUE(archive.finish_active().has_value());
    EXPECT_TRUE(fs::is_empty(folder()));
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("a", "b", true)}).has_value());
    ASSERT_TRUE(archive.record_bill("nobody", bill("s"), true).has_value());
    EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(ArchiveTest, AFailedCloseKeepsTheRecordActiveAndTheNextBeginClosesItFirst) {
    Archive archive = load();
    const std::string first = begin(archive);
    fs::remove_all(folder());

    const auto finished = archive.finish_active();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().kind, ArchiveError::Kind::Io);
    EXPECT_THAT(finished.error().display(), HasSubstr(first + ".json.tmp"));
    EXPECT_EQ(archive.active_id(), first);
    EXPECT_NE(archive.find(first)->ended_at, std::nullopt);

    // The begin fails on the close, and opens nothing.
    ASSERT_FALSE(archive.begin_meeting_session("p", "d", "zh", "en").has_value());
    EXPECT_EQ(archive.sessions().size(), 1u);

    fs::create_directories(folder());
    environment_->uuids.push_back("22222222222222222222222222222222");
    const std::string second = begin(archive);
    EXPECT_NE(second, first);
    EXPECT_EQ(archive.active_id(), second);
    EXPECT_TRUE(fs::exists(file_of(first)));
    EXPECT_TRUE(fs::exists(file_of(second)));
    EXPECT_EQ(archive.sessions()[0].id, second);
}

TEST_F(ArchiveTest, AFailedSaveOnBeginLeavesTheNewRecordOpen) {
    Archive archive = load();
    fs::remove_all(folder());
    const auto id = archive.begin_session("label", "auto → en", "venue", "auto", "en", std::nullopt);
    ASSERT_FALSE(id.has_value());
    ASSERT_EQ(archive.sessions().size(), 1u);
    EXPECT_EQ(archive.active_id(), archive.sessions()[0].id);
    EXPECT_EQ(archive.sessions()[0].mode, "venue");
}

TEST_F(ArchiveTest, DeleteRefusesTheOpenRecordAndUnknownIds) {
    Archive archive = load();
    environment_->uuids = {"11111111111111111111111111111111", "22222222222222222222222222222222",
                           "33333333333333333333333333333333"};
    const std::string closed = begin(archive);
    const std::string removed_by_hand = begin(archive);
    const std::string open = begin(archive);

    const auto active = archive.delete_session(open);
    ASSERT_FALSE(active.has_value());
    EXPECT_EQ(active.error().display(), "不能删除进行中的会话");
    const auto unknown = archive.delete_session("20250101T000000.000Z-none");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().display(), "会话不存在");

    fs::remove(file_of(removed_by_hand));
    const auto missing = archive.delete_session(removed_by_hand);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ArchiveError::Kind::Io);
    EXPECT_NE(archive.find(removed_by_hand), nullptr);

    ASSERT_TRUE(archive.delete_session(closed).has_value());
    EXPECT_EQ(archive.find(closed), nullptr);
    EXPECT_FALSE(fs::exists(file_of(closed)));
    EXPECT_TRUE(fs::exists(file_of(open)));
    EXPECT_EQ(archive.sessions().size(), 2u);
}

TEST_F(ArchiveTest, ABillFiledTwiceForOneStreamKeepsTheSecond) {
    Archive archive = load();
    const std::string id = begin(archive);
    StreamBill first = bill("stream");
    first.error = "session_interrupted";
    first.finalized = false;
    ASSERT_TRUE(archive.record_bill(id, first, false).has_value());
    ASSERT_TRUE(archive.record_bill(id, bill("other"), false).has_value());
    const StreamBill second = bill("stream");
    ASSERT_TRUE(archive.record_bill(id, second, true).has_value());

    const auto stored = read_session_json(read_bytes(file_of(id)));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->bills.size(), 2u);
    EXPECT_EQ(stored->bills[0], (ArchivedBill{second, true}));
    EXPECT_EQ(stored->bills[1].bill.id, "other");
}

TEST_F(ArchiveTest, LoadFailsOnlyWhenTheFolderCannotBeMadeOrListed) {
    { std::ofstream(temp_.path() / "file") << "x"; }
    const auto archive = Archive::load(temp_.path() / "file" / "sessions", environment_);
    ASSERT_FALSE(archive.has_value());
    EXPECT_THAT(archive.error().display(), HasSubstr("create folder"));

    const auto created = Archive::load(temp_.path() / "a" / "b" / "sessions", environment_);
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(fs::is_directory(temp_.path() / "a" / "b" / "sessions"));
}

TEST_F(ArchiveTest, RecordIdsCarryTheUtcStartAndAVersion4Uuid) {
    auto archive = Archive::load(folder());
    ASSERT_TRUE(archive.has_value());
    const auto id = archive->begin_meeting_session("p", "d", "zh", "en");
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 20u + 1u + 32u);
    EXPECT_EQ((*id)[8], 'T');
    EXPECT_EQ((*id)[19], 'Z');
    EXPECT_EQ((*id)[20], '-');
    EXPECT_EQ((*id)[21 + 12], '4');                                   // version
    EXPECT_NE(std::string_view("89ab").find((*id)[21 + 16]), std::string_view::npos);  // variant
    EXPECT_EQ(format_compact_utc_ms(archive->sessions()[0].started_at), id->substr(0, 20));
}

TEST_F(ArchiveTest, APoisonedLockIsTakenOverWithItsLogLine) {
    SharedArchive shared(load());
    try {
        SharedArchive::Guard guard = lock_archive(shared);
        begin(*guard);
        panic("worker stopped");
    } catch (const Panic&) {
    }
    ASSERT_TRUE(shared.is_poisoned());

    ::testing::internal::CaptureStderr();
    {
        SharedArchive::Guard guard = lock_archive(shared);
        EXPECT_EQ(guard->sessions().size(), 1u);
        ASSERT_TRUE(guard->finish_active().has_value());
    }
    { SharedArchive::Guard again = lock_archive(shared); }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ORVANE_ARCHIVE recovering shared history after a worker panic\n");
}

TEST_F(ArchiveTest, StreamBillsAreFiledUnderTheRecordActiveWhenTheStreamStarted) {
    SharedArchive shared(load());
    std::string first;
    {
        SharedArchive::Guard guard = lock_archive(shared);
        first = begin(*guard);
        environment_->uuids.push_back("99999999999999999999999999999999");
        begin(*guard);  // a newer record is active by the time the bill arrives
    }
    BillRoutes routes = {{"stream-a", BillRoute{first, true}}, {"stream-b", BillRoute{"gone", false}}};

    archive_stream_bill(&shared, routes, bill("stream-a"));
    archive_stream_bill(&shared, routes, bill("stream-unrouted"));
    EXPECT_EQ(routes.size(), 1u);
    archive_stream_bill(nullptr, routes, bill("stream-b"));
    EXPECT_TRUE(routes.empty());

    const auto stored = read_session_json(read_bytes(file_of(first)));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->bills.size(), 1u);
    EXPECT_TRUE(stored->bills[0].personal_api);

    // A failed save is logged, never returned.
    routes["stream-c"] = BillRoute{first, false};
    fs::remove_all(folder());
    ::testing::internal::CaptureStderr();
    archive_stream_bill(&shared, routes, bill("stream-c"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE usage save failed: "));
}

TEST_F(ArchiveTest, FinalizingHistoryLeavesAVenueRecordOpen) {
    Archive archive = load();
    ASSERT_TRUE(archive.begin_session("venue label", "auto → en", "venue", "auto", "en", std::nullopt).has_value());
    finish_active_meeting_record(archive);
    EXPECT_NE(archive.active_id(), std::nullopt);

    const std::string meeting = begin(archive);
    finish_active_meeting_record(archive);
    EXPECT_EQ(archive.active_id(), std::nullopt);
    EXPECT_NE(archive.find(meeting)->ended_at, std::nullopt);
}

TEST_F(ArchiveTest, TheEngineCaptionStepSkipsVenueRecordsAndLogsAFailedSave) {
    Archive archive = load();
    ASSERT_TRUE(archive.begin_session("venue label", "auto → en", "venue", "auto", "en", std::nullopt).has_value());
    environment_->advance(3s);
    sync_active_meeting_captions(archive, std::vector{caption("a", "A", true)});
    EXPECT_TRUE(archive.active_session()->captions.empty()) << "the venue session stores its own captions";

    const std::string meeting = begin(archive);
    environment_->advance(3s);
    sync_active_meeting_captions(archive, std::vector{caption("a", "A", true)});
    EXPECT_EQ(archive.find(meeting)->captions.size(), 1u);

    // The save fails (the folder is gone): logged, and the rows stay in memory.
    fs::remove_all(folder());
    environment_->advance(3s);
    ::testing::internal::CaptureStderr();
    sync_active_meeting_captions(archive, std::vector{caption("a", "A", true), caption("b", "B", false)});
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE update failed: "));
    EXPECT_EQ(archive.find(meeting)->captions.size(), 2u);
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Transcripts used to be written 0644 into a 0755 folder, readable by every local user.
TEST_F(ArchiveTest, RecordsAreReadableByTheirOwnerOnlyAndOlderFilesAreTightenedAtLoad) {
    fs::create_directories(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    const std::string old_id = "20250102T030405.123Z-0123456789abcdef0123456789abcdef";
    fs::copy_file(kTestData / "sessions" / (old_id + ".json"), file_of(old_id));
    ASSERT_EQ(::chmod(file_of(old_id).c_str(), 0644), 0);

    Archive archive = load();
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file_of(old_id)), 0600u);
    const std::string id = begin(archive);
    EXPECT_EQ(mode_of(file_of(id)), 0600u);
    ASSERT_TRUE(archive.finish_active().has_value());
    EXPECT_EQ(mode_of(file_of(id)), 0600u);
}

// A killed program left its record without an end, so the history showed it as still running
// and the usage list left it out.
TEST_F(ArchiveTest, ARecordLeftOpenGetsTheEndOfItsLastActivityAtLoad) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> caption_ms;
        std::optional<std::uint64_t> bill_end_unix_ms;
        const char* expected_end;
    };
    const std::vector<Case> cases = {
        {"last caption", {1000, 3000, 64'500}, std::nullopt, "2025-06-01T10:16:04.750Z"},
        {"bill ends later", {1000}, 1'748'772'930'000u /* 10:15:30Z */, "2025-06-01T10:15:30Z"},
        {"nothing recorded", {}, std::nullopt, "2025-06-01T10:15:00.250Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        std::string id;
        {
            Archive archive = load();
            const auto opened = environment_->monotonic;
            id = begin(archive);
            std::vector<CaptionRow> rows;
            for (std::size_t i = 0; i < c.caption_ms.size(); ++i) rows.push_back(caption("原文", "text", true));
            // Each row is stored at the time its position first appears.
            for (std::size_t i = 0; i < rows.size(); ++i) {
                environment_->monotonic = opened + std::chrono::milliseconds(c.caption_ms[i]);
                ASSERT_TRUE(archive.sync_active_captions(std::span(rows).first(i + 1)).has_value());
            }
            if (c.bill_end_unix_ms) {
                StreamBill running = bill("stream-1");
                running.ended_at_ms = *c.bill_end_unix_ms;
                running.finalized = false;
                running.error = "session_interrupted";
                running.interim = true;
                environment_->monotonic += 5s;
                ASSERT_TRUE(archive.record_bill(id, running, true).has_value());
            }
            environment_->monotonic += 5s;
            ASSERT_TRUE(archive.sync_active_captions(rows).has_value());
            // The program is killed here: nothing closes the record.
        }
        environment_->monotonic = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
        ::testing::internal::CaptureStderr();
        Archive reloaded = load();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, HasSubstr("ORVANE_ARCHIVE closed interrupted session " + id));
        ASSERT_NE(reloaded.find(id), nullptr);
        EXPECT_EQ(reloaded.find(id)->ended_at, utc(c.expected_end));
        EXPECT_EQ(reloaded.find(id)->bills.size(), c.bill_end_unix_ms ? 1u : 0u);
        // Written back, so the next load finds it closed.
        EXPECT_THAT(read_bytes(file_of(id)), HasSubstr(std::string("\"ended_at\": \"") + c.expected_end + "\""));
    }
}

TEST_F(ArchiveTest, AnInterimBillKeepsItsRouteAndTheFinalBillReplacesIt) {
    Archive archive = load();
    const std::string id = begin(archive);
    auto shared = std::make_shared<SharedArchive>(std::move(archive));
    BillRoutes routes{{"stream-1", BillRoute{id, true}}};
    StreamBill running = bill("stream-1");
    running.finalized = false;
    running.interim = true;
    running.connected_ms = 5000;
    archive_stream_bill(shared.get(), routes, running);
    EXPECT_EQ(routes.size(), 1u) << "the stream still runs";
    StreamBill final_bill = bill("stream-1");
    final_bill.connected_ms = 9000;
    archive_stream_bill(shared.get(), routes, final_bill);
    EXPECT_TRUE(routes.empty());
    const SharedArchive::Guard guard = lock_archive(*shared);
    ASSERT_EQ(guard->find(id)->bills.size(), 1u);
    EXPECT_EQ(guard->find(id)->bills[0].bill.connected_ms, 9000u);
    EXPECT_TRUE(guard->find(id)->bills[0].bill.finalized);
}

// A full disk at Stop used to lose the captions: the record stayed in memory until the exit.
TEST_F(ArchiveTest, ARecordThatCannotBeWrittenAtCloseIsKeptInTheSpareFolderAndTakenBackLater) {
    const fs::path spare = temp_.path() / "state" / "unsaved-sessions";
    std::string id;
    {
        Archive archive = load();
        archive.set_spare_folder(spare);
        id = begin(archive);
        // A folder in place of the record's file makes every write of it fail.
        const fs::path blocker = file_of(id);
        fs::remove(blocker);
        fs::create_directory(blocker);
        environment_->advance(3s);
        const auto synced = archive.sync_active_captions(std::vector{caption("你好", "hello", true)});
        ASSERT_FALSE(synced.has_value());
        ASSERT_TRUE(archive.save_trouble().has_value());
        EXPECT_EQ(archive.save_trouble()->cause, platform::WriteCause::Other);

        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(archive.finish_active().has_value()) << "closed into the spare folder";
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE kept session " + id));
        EXPECT_EQ(archive.active_id(), std::nullopt);
        ASSERT_EQ(archive.spare_copies().size(), 1u);
        EXPECT_EQ(archive.spare_copies().at(id), spare / (id + ".json"));
        EXPECT_EQ(mode_of(spare), 0700u);
        EXPECT_EQ(mode_of(spare / (id + ".json")), 0600u);
        // A bill filed after the close reaches the spare copy too.
        ASSERT_FALSE(archive.record_bill(id, bill("stream-1"), true).has_value());
        EXPECT_THAT(read_bytes(spare / (id + ".json")), HasSubstr("stream-1"));
        fs::remove(blocker);
    }
    {
        // The next start, with the disk writable again.
        Archive archive = load();
        archive.set_spare_folder(spare);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(archive.recover_spare_records(), 1u);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ORVANE_ARCHIVE recovered session " + id));
        ASSERT_NE(archive.find(id), nullptr);
        ASSERT_EQ(archive.find(id)->captions.size(), 1u);
        EXPECT_EQ(archive.find(id)->captions[0].original, "你好");
        EXPECT_EQ(archive.find(id)->bills.size(), 1u);
        EXPECT_NE(archive.find(id)->ended_at, std::nullopt);
        EXPECT_THAT(read_bytes(file_of(id)), HasSubstr("你好"));
        EXPECT_FALSE(fs::exists(spare / (id + ".json"))) << "taken in, so removed";
        EXPECT_TRUE(archive.spare_copies().empty());
        EXPECT_FALSE(archive.save_trouble().has_value());
    }
}

TEST_F(ArchiveTest, ASaveThatWorksAgainClearsTheTrouble) {
    Archive archive = load();
    const std::string id = begin(archive);
    fs::remove(file_of(id));
    fs::create_directory(file_of(id));
    environment_->advance(3s);
    ASSERT_FALSE(archive.sync_active_captions(std::vector{caption("一", "one", true)}).has_value());
    ASSERT_TRUE(archive.save_trouble().has_value());
    fs::remove(file_of(id));
    // The next update tries again at once.
    ASSERT_TRUE(archive.sync_active_captions(std::vector{caption("一", "one", true), caption("二", "two", true)})
                    .has_value());
    EXPECT_FALSE(archive.save_trouble().has_value());
    EXPECT_THAT(read_bytes(file_of(id)), HasSubstr("二"));
}

// Stopped while neither the folder nor the spare folder took the record: it stayed in memory
// and was written only by the next start of a session (with that start's time as its end), or
// never when the program closed first.
TEST_F(ArchiveTest, ARecordWhoseCloseWasWrittenNowhereIsWrittenAndClosedByTheRetryWithItsOwnEnd) {
    // A file where the spare folder would go: no copy can be kept aside either.
    fs::create_directories(temp_.path() / "state");
    { std::ofstream(temp_.path() / "state" / "unsaved-sessions") << "x"; }
    Archive archive = load();
    archive.set_spare_folder(temp_.path() / "state" / "unsaved-sessions");
    const std::string id = begin(archive);
    const fs::path blocker = file_of(id);
    fs::remove(blocker);
    fs::create_directory(blocker);
    environment_->advance(3s);
    ASSERT_FALSE(archive.sync_active_captions(std::vector{caption("你好", "hello", true)}).has_value());
    const UtcTime stopped = environment_->wall;
    ::testing::internal::CaptureStderr();
    ASSERT_FALSE(archive.finish_active().has_value());
    EXPECT_FALSE(archive.secure_unsaved().has_value()) << "written nowhere: its captions end with the program";
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(archive.active_id(), id) << "the close is still to be written";
    EXPECT_EQ(archive.retry_unsaved(), 1u);
    ASSERT_TRUE(archive.save_trouble().has_value());

    environment_->advance(10s);
    fs::remove(blocker);
    EXPECT_EQ(archive.retry_unsaved(), 0u);
    EXPECT_FALSE(archive.save_trouble().has_value());
    EXPECT_EQ(archive.active_id(), std::nullopt) << "closed once written";
    const std::string written = read_bytes(file_of(id));
    EXPECT_THAT(written, HasSubstr("你好"));
    EXPECT_THAT(written, HasSubstr(format_rfc3339(stopped))) << "the end is the stop's, not the retry's";
    EXPECT_EQ(archive.retry_unsaved(), 0u);
    EXPECT_TRUE(archive.secure_unsaved().has_value());
}

TEST_F(ArchiveTest, SecuringAnUnsavedRunningRecordKeepsItInTheSpareFolder) {
    const fs::path spare = temp_.path() / "state" / "unsaved-sessions";
    Archive archive = load();
    archive.set_spare_folder(spare);
    const std::string id = begin(archive);
    fs::remove(file_of(id));
    fs::create_directory(file_of(id));
    environment_->advance(3s);
    ASSERT_FALSE(archive.sync_active_captions(std::vector{caption("一", "one", true)}).has_value());
    EXPECT_TRUE(archive.secure_unsaved().has_value());
    ASSERT_EQ(archive.spare_copies().size(), 1u);
    EXPECT_THAT(read_bytes(spare / (id + ".json")), HasSubstr("一"));
    EXPECT_EQ(archive.active_id(), id) << "the session goes on";
}


// Which file a path names and when it was last written: a rewrite through the atomic replace
// gives a new file (the temporary one moved into place) and a new time.
struct FileIdentity {
    ino_t inode = 0;
    long long mtime_ns = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend void PrintTo(const FileIdentity& file, std::ostream* out) {
        *out << "inode " << file.inode << " written at " << file.mtime_ns << " ns";
    }
};

FileIdentity identity_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return FileIdentity{info.st_ino, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// With the folder unwritable, every one-second retry wrote the spare copy again (a new file
// and a sync each time), for as long as the program ran.
TEST_F(ArchiveTest, ASpareCopyIsWrittenWhenKeptAsideAndAgainOnlyWhenTheRecordChanges) {
    const fs::path spare = temp_.path() / "state" / "unsaved-sessions";
    Archive archive = load();
    archive.set_spare_folder(spare);
    const std::string id = begin(archive);
    // A folder in place of the record's file: every write to the records' folder fails.
    const fs::path blocker = file_of(id);
    fs::remove(blocker);
    fs::create_directory(blocker);
    const fs::path copy = spare / (id + ".json");
    const auto retries = [&] {
        for (int i = 0; i < 4; ++i) {
            environment_->advance(1s);
            EXPECT_EQ(archive.retry_unsaved(), 1u) << "the folder is still tried";
        }
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool writes_copy;
    };
    const std::vector<Step> steps = {
        {"the running record not written, kept aside",
         [&] {
             environment_->advance(3s);
             EXPECT_FALSE(archive.sync_active_captions(std::vector{caption("一", "one", true)}).has_value());
             EXPECT_TRUE(archive.secure_unsaved().has_value());
         },
         true},
        {"retries", retries, false},
        {"a caption",
         [&] {
             EXPECT_FALSE(archive.sync_active_captions(std::vector{caption("一", "one", true), caption("二", "two", true)})
                              .has_value());
         },
         true},
        {"retries", retries, false},
        {"the same captions again",
         [&] {
             EXPECT_FALSE(archive.sync_active_captions(std::vector{caption("一", "one", true), caption("二", "two", true)})
                              .has_value());
         },
         false},
        {"an interim bill at the captions' pace",
         [&] {
             StreamBill running = bill("stream-1");
             running.interim = true;
             running.finalized = false;
             environment_->advance(3s);
             EXPECT_FALSE(archive.record_bill(id, running, true).has_value());
         },
         true},
        {"retries", retries, false},
        {"the close", [&] { EXPECT_TRUE(archive.finish_active().has_value()) << "kept aside"; }, true},
        {"retries", retries, false},
        {"the final bill", [&] { EXPECT_FALSE(archive.record_bill(id, bill("stream-1"), true).has_value()); }, true},
        {"retries", retries, false},
    };
    std::optional<FileIdentity> last;
    ::testing::internal::CaptureStderr();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(fs::exists(copy));
        const FileIdentity now = identity_of(copy);
        if (step.writes_copy) {
            EXPECT_NE(last, now) << "written again";
        } else {
            EXPECT_EQ(last, now) << "left as it was";
        }
        last = now;
    }
    ::testing::internal::GetCapturedStderr();
    const std::string kept = read_bytes(copy);
    EXPECT_THAT(kept, HasSubstr("\"finalized\": true"));
    EXPECT_THAT(kept, HasSubstr("\"ended_at\": \""));

    // The folder writable again: the next retry writes the record and removes the copy.
    fs::remove(blocker);
    environment_->advance(1s);
    EXPECT_EQ(archive.retry_unsaved(), 0u);
    EXPECT_EQ(read_bytes(file_of(id)), kept);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(archive.spare_copies().empty());
    EXPECT_FALSE(archive.save_trouble().has_value());
}


// A spare copy removed or replaced from outside (by the user, a cleaner) was taken for written:
// nothing wrote it again, and the close asked nothing while the record was kept nowhere.
TEST_F(ArchiveTest, ASpareCopyGoneFromOutsideIsWrittenAgainOrTheRecordCountsAsUnsaved) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& spare, const fs::path& copy)> tamper;
        bool spare_folder_usable;  // a copy can still be written there
        bool by_close;             // the close is the next try, before the steady retry
    };
    const auto removed = [](const fs::path&, const fs::path& copy) { fs::remove(copy); };
    const auto removed_with_folder = [](const fs::path& spare, const fs::path&) {
        fs::remove_all(spare);
        std::ofstream(spare) << "x";  // a file where the folder was: no copy can be written
    };
    const auto replaced_by_same_size = [](const fs::path& spare, const fs::path& copy) {
        { std::ofstream(spare / "other") << std::string(fs::file_size(copy), 'x'); }
        fs::rename(spare / "other", copy);
    };
    const auto emptied = [](const fs::path&, const fs::path& copy) { std::ofstream(copy, std::ios::trunc); };
    const std::vector<Case> cases = {
        {"removed", removed, true, false},
        {"removed, then the close", removed, true, true},
        {"replaced by a file of the same size", replaced_by_same_size, true, false},
        {"emptied in place", emptied, true, false},
        {"removed with its folder, a file in the folder's place", removed_with_folder, false, false},
        {"removed with its folder, then the close", removed_with_folder, false, true},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        const fs::path root = temp_.path() / ("case-" + std::to_string(n));
        const fs::path spare = root / "unsaved-sessions";
        auto loaded = Archive::load(root / "sessions", environment_);
        ASSERT_TRUE(loaded.has_value());
        Archive archive = std::move(*loaded);
        archive.set_spare_folder(spare);
        const std::string id = begin(archive);
        // A folder in place of the record's file: every write to the records' folder fails.
        const fs::path blocker = root / "sessions" / (id + ".json");
        fs::remove(blocker);
        fs::create_directory(blocker);
        environment_->advance(3s);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(archive.sync_active_captions(std::vector{caption("你好", "hello", true)}).has_value());
        ASSERT_TRUE(archive.finish_active().has_value()) << "kept aside";
        const fs::path copy = spare / (id + ".json");
        const std::string kept = read_bytes(copy);
        ASSERT_THAT(kept, HasSubstr("你好"));
        environment_->advance(1s);
        EXPECT_EQ(archive.retry_unsaved(), 1u);
        EXPECT_TRUE(archive.secure_unsaved().has_value()) << "safe in the spare folder";

        c.tamper(spare, copy);
        environment_->advance(1s);
        if (!c.by_close) {
            EXPECT_EQ(archive.retry_unsaved(), 1u) << "the records' folder is still tried";
        }
        EXPECT_EQ(archive.secure_unsaved().has_value(), c.spare_folder_usable)
            << "the close asks while the record is kept nowhere";
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.spare_folder_usable) {
            EXPECT_EQ(read_bytes(copy), kept) << "written again";
            EXPECT_EQ(archive.spare_copies().count(id), 1u);
            // Written again once: the retries that follow leave the new copy alone.
            const FileIdentity rewritten = identity_of(copy);
            environment_->advance(1s);
            EXPECT_EQ(archive.retry_unsaved(), 1u);
            EXPECT_EQ(identity_of(copy), rewritten);
            continue;
        }
        EXPECT_THAT(log, HasSubstr("ORVANE_ARCHIVE spare copy of session " + id + " is gone"));
        EXPECT_TRUE(archive.spare_copies().empty()) << "no longer told as kept aside";
        ASSERT_TRUE(archive.save_trouble().has_value());
        EXPECT_EQ(archive.retry_unsaved(), 1u);
        // Once the spare folder can be written again, the close keeps the record there.
        fs::remove(spare);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(archive.secure_unsaved().has_value());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_bytes(copy), kept);
        EXPECT_EQ(archive.spare_copies().count(id), 1u);
    }
}


}  // namespace
}  // namespace orvane
