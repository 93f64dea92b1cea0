// The real program meeting damaged or unwritable files: a bad settings file, a damaged login,
// session files from earlier versions, a run killed mid-session, a disk that fills during a
// session and a configuration folder that turns read-only. Each checks what the window says and
// what is on disk afterwards.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvane/engine/utc_time.hpp"
#include "orvane/fakes/virtual_display.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/user_seal.hpp"
#include "process_test_support.hpp"
#include "program_meeting_support.hpp"
#include "program_mount_support.hpp"
#include "program_run_support.hpp"
#include "settings/credentials.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The first file in `folder` whose name starts with `prefix`.
std::optional<fs::path> file_starting(const fs::path& folder, std::string_view prefix) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (entry.path().filename().string().starts_with(prefix)) return entry.path();
    }
    return std::nullopt;
}

// The only "*.json" record in `folder`.
std::optional<fs::path> only_record(const fs::path& folder) {
    std::vector<fs::path> records;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (entry.path().extension() == ".json") records.push_back(entry.path());
    }
    if (records.size() != 1) return std::nullopt;
    return records[0];
}

// Runs the program until it quits after `commands`; its standard output.
std::string run_commands(ProgramFixture& fixture, const std::string& commands) {
    const std::string fifo = fixture.control_fifo();
    ProgramRun run({});
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    fixture.control->send(commands + "quit\n");
    run.expect_end(60s);
    fixture.control.reset();
    fs::remove(fifo);
    return run.out();
}

using ProgramBadFiles = ProgramFixture;

// A bad settings file was kept aside, but the user was never told that the defaults replaced it.
TEST_F(ProgramBadFiles, ABadSettingsFileIsKeptAsideAndTheStartSaysWhereOnce) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder stands where the file should be
    };
    const std::vector<Case> cases = {
        {"garbage", std::string("\x01\xff\xfe not toml ==== [[", 20)},
        {"wrong type", "speaker_volume = \"loud\"\n"},
        {"truncated", "listen_source = \"off\"\nprovider = \"dou"},
        {"unreadable", ""},
    };
    const fs::path folder = config / "Orvane";
    const fs::path file = folder / "settings.toml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("settings.toml.unreadable-")) fs::remove_all(entry.path());
        }
        if (c.bytes.empty()) {
            fs::create_directory(file);
        } else {
            std::ofstream(file, std::ios::binary) << c.bytes;
        }
        const std::string out = run_commands(*this, "print notice_text\n");
        const auto kept = file_starting(folder, "settings.toml.unreadable-");
        ASSERT_TRUE(kept) << "kept aside";
        EXPECT_EQ(printed(out, "notice_text"), "设置文件无法读取，已改用默认设置；原文件已保存为 " + kept->string());
        if (c.bytes.empty()) {
            EXPECT_TRUE(fs::is_directory(*kept));
        } else {
            EXPECT_EQ(read_file(*kept), c.bytes) << "the old file is kept as it was";
        }
        EXPECT_EQ(printed(out, "notice_text").find("Permission"), std::string::npos);
    }
    // Told once: the next start finds no bad file and says nothing about it.
    const std::string again = run_commands(*this, "print notice_text\n");
    EXPECT_EQ(printed(again, "notice_text").find("设置文件"), std::string::npos) << again;
}

// Session files were written 0644 into a 0755 folder: meeting transcripts readable by every
// local user. A record left open by a killed run had no end, so it stayed out of the usage list.
TEST_F(ProgramBadFiles, SessionFilesAreTightenedAndAnOpenRecordIsClosedAtStart) {
    const fs::path sessions = config / "Orvane" / "sessions";
    fs::create_directories(sessions);
    ASSERT_EQ(::chmod(sessions.c_str(), 0755), 0);
    const std::string id = "20250601T101500.250Z-00112233445566778899aabbccddeeff";
    const fs::path record = sessions / (id + ".json");
    nlohmann::ordered_json bill = {{"id", "stream-1"},          {"direction", "speak"},
                                   {"model", "Doubao AST 2.0"}, {"started_at_ms", 1748772901000ull},
                                   {"ended_at_ms", 1748772910000ull}, {"connected_ms", 8000},
                                   {"tokens", nullptr},         {"finalized", false},
                                   {"error", "session_interrupted"}, {"personal_api", true}};
    nlohmann::ordered_json open_record = {
        {"mode", "meeting"},   {"source_code", "zh"}, {"target_code", "en"}, {"id", id},
        {"started_at", "2025-06-01T10:15:00.250Z"},  {"ended_at", nullptr},
        {"provider", "Doubao AST 2.0 · 个人 API"},    {"direction", "中文 ⇄ English"},
        {"captions", {{{"mine", true}, {"original", "大家好"}, {"translation", "Hello everyone"}, {"elapsed_ms", 2000}},
                      {{"mine", true}, {"original", "开始吧"}, {"translation", "Let's begin"}, {"elapsed_ms", 14750}}}},
        {"bills", {bill}}};
    std::ofstream(record) << open_record.dump(2);
    ASSERT_EQ(::chmod(record.c_str(), 0644), 0);

    const std::string out = run_commands(*this, "print history_records\n");
    EXPECT_EQ(mode_of(sessions), 0700u);
    EXPECT_EQ(mode_of(record), 0600u);
    const auto stored = nlohmann::json::parse(read_file(record));
    // The end is its last caption's time (10:15:15.000), later than its bill's last end.
    EXPECT_EQ(stored.at("ended_at"), "2025-06-01T10:15:15Z") << stored.dump(2);
    // Listed among the usage records with the 8 s its stream ran.
    EXPECT_NE(printed(out, "history_records").find("\"detail\":\"Doubao AST 2.0 · 0.13 "), std::string::npos) << out;
}

TEST_F(ProgramBadFiles, ADamagedKeyStoreSaysWhichFileAndHowToStartOver) {
    const fs::path file = config / "Orvane" / "credentials.dpapi";
    std::ofstream(file, std::ios::binary) << "not a sealed record \x01\x02";
    const std::string out = run_commands(*this, "print notice_text\n");
    EXPECT_EQ(printed(out, "notice_text"),
              "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：" + file.string() +
                  "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥");
    {
        // Below the home folder, as on a user's machine, the path is written from it, so its end
        // (the file's name) fits the window's status row.
        const platform::test::ScopedEnv home("HOME", daemon->folder().c_str());
        const std::string below_home = run_commands(*this, "print notice_text\n");
        EXPECT_EQ(printed(below_home, "notice_text"),
                  "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：~/config/Orvane/credentials.dpapi"
                  "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥");
    }
}

// A meeting against the fake services, with the spoken sentence answered once.
struct ProgramSessionFaults : MeetingProgramFixture {
    // Starts the meeting and waits until the service has answered the sentence.
    void translate_one_sentence(ProgramRun& run) {
        control(press_start());
        ASSERT_TRUE(run.wait_out("ORVANE_CMD Speak DoubaoAst route=Live\n")) << run.out() << run.err();
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
            << fake->out() << run.err();
        speak();
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out();
    }
    fs::path sessions() const { return config / "Orvane" / "sessions"; }
};

// Starting over as the damaged key store's notice says: with the file moved aside and Orvane
// started again, the user saves a key through the key dialog, and a new sealed store holds it.
TEST_F(ProgramSessionFaults, WithTheDamagedKeyStoreMovedAsideTheDialogSavesTheKeyAgain) {
    const fs::path file = config / "Orvane" / "credentials.dpapi";
    const std::string damaged = "not a sealed record \x01\x02";
    std::ofstream(config / "Orvane" / "credentials.dpapi.old", std::ios::binary) << damaged;
    const ProgramRun& run = run_commands_to_quit("wait signed_in true 30000\n" +
                                                 save_key_in_dialog("typed-key-after-start-over") +
                                                 "print api_key_save_state\nprint notice_text\nquit\n");
    expect_every_step_taken(run);
    EXPECT_EQ(printed(run.out(), "api_key_save_state"), "1") << run.out();
    ASSERT_TRUE(fs::exists(file));
    const std::string sealed = read_file(file);
    EXPECT_NE(sealed, damaged);
    EXPECT_EQ(sealed.find("typed-key-after-start-over"), std::string::npos) << "sealed, not in the clear";
}

// Records that could not be read (garbage, too large, wrong types) were passed over with a line
// on standard error only: the user never learnt that part of the history was missing.
TEST_F(ProgramSessionFaults, RecordsThatCannotBeReadAreToldOnceWithWhereTheyAreAndLeftAlone) {
    fs::create_directories(sessions());
    const std::string id = "20250601T101500.250Z-00112233445566778899aabbccddeeff";
    const nlohmann::ordered_json good = {
        {"mode", "meeting"}, {"source_code", "zh"}, {"target_code", "en"}, {"id", id},
        {"started_at", "2025-06-01T10:15:00.250Z"}, {"ended_at", "2025-06-01T10:20:00Z"},
        {"provider", "Doubao AST 2.0 · 个人 API"}, {"direction", "中文 ⇄ English"},
        {"captions", {{{"mine", true}, {"original", "大家好"}, {"translation", "Hello everyone"}, {"elapsed_ms", 2000}}}},
        {"bills", nlohmann::json::array()}};
    std::ofstream(sessions() / (id + ".json")) << good.dump(2);
    nlohmann::ordered_json wrong_types = good;
    wrong_types["id"] = "20250602T101500.250Z-00112233445566778899aabbccddeef0";
    wrong_types["captions"] = "none";
    wrong_types["started_at"] = 17;
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"20250603T000000.000Z-garbage.json", std::string("\x01\xff\xfe{{ not json")},
        {"20250602T101500.250Z-00112233445566778899aabbccddeef0.json", wrong_types.dump()},
    };
    for (const auto& [name, bytes] : damaged) std::ofstream(sessions() / name, std::ios::binary) << bytes;
    // One byte over the largest record the archive reads.
    const fs::path large = sessions() / "20250604T000000.000Z-00112233445566778899aabbccddeef1.json";
    {
        std::ofstream out(large, std::ios::binary);
        out << "{\"captions\":\"";
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) out << block;
        out << "\"}";
    }
    const auto large_size = fs::file_size(large);
    const auto large_time = fs::last_write_time(large);

    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    const std::string notice = "无法读取的会话记录：3 条，已原样保留在 " + sessions().string();
    const fs::path shown = daemon->folder() / "shown";
    // The history page as the user opens it, in the interface language (English here).
    control("wait signed_in true 30000\nprint history_notice_text\n" + press("History") +
            "wait active_mode 1 10000\ndump " + shown.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "history_notice_text"), notice);
    EXPECT_TRUE(any_contains(shown_texts(shown),
                             "Session records that could not be read: 3, left as they are in " + sessions().string()))
        << read_file(shown / "texts.json");
    // The readable record is listed; the user opens it.
    std::string row;
    for (const auto& node : nlohmann::json::parse(read_file(shown / "a11y.json"))) {
        const std::string name = node.at("name").get<std::string>();
        const bool titled = name.find("Hello everyone") != std::string::npos || name.find("大家好") != std::string::npos;
        if (node.at("role") == "button" && titled) row = name;
    }
    ASSERT_FALSE(row.empty()) << read_file(shown / "a11y.json");
    control(press(row) + "wait history_session_id " + id + " 10000\nprint history_session_id\n" +
            press("History") + "print history_notice_text\nquit\n");
    ASSERT_TRUE(run.expect_end(30s));
    const std::string out = run.out();
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    EXPECT_EQ(printed(out, "history_session_id"), id);
    // Told once: gone once the user moved on, and not told again during this run.
    EXPECT_EQ(printed(out, "history_notice_text"), "") << out;
    EXPECT_EQ(count_of(out, notice), 1u) << out;
    EXPECT_EQ(count_of(run.err(), "ORVANE_ARCHIVE skipped unreadable session "), 3u) << run.err();
    // Left as they were.
    for (const auto& [name, bytes] : damaged) EXPECT_EQ(read_file(sessions() / name), bytes) << name;
    EXPECT_EQ(fs::file_size(large), large_size);
    EXPECT_EQ(fs::last_write_time(large), large_time);
}

bool has_caption(const nlohmann::json& record) {
    for (const auto& caption : record.at("captions")) {
        if (caption.value("original", "") == "fake doubao heard 1") return true;
    }
    return false;
}

std::optional<nlohmann::json> parsed(const fs::path& file) {
    auto record = nlohmann::json::parse(read_file(file), nullptr, false);
    if (record.is_discarded()) return std::nullopt;
    return record;
}

// Killed mid-session, the record kept its captions but no end and no usage: it was missing from
// the usage list.
TEST_F(ProgramSessionFaults, ASessionKilledMidWayComesBackWithItsEndAndUsage) {
    fs::path file;
    {
        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        translate_one_sentence(run);
        // The caption and the running stream's figures reach the disk while the session runs.
        ASSERT_TRUE(test::wait_until(
            [&] {
                const auto found = only_record(sessions());
                if (!found) return false;
                file = *found;
                const auto record = parsed(file);
                return record && has_caption(*record) && !record->at("bills").empty();
            },
            60s))
            << run.err();
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_EQ(mode_of(sessions()), 0700u);
        run.kill();
    }
    ASSERT_TRUE(parsed(file)->at("ended_at").is_null()) << "the kill left it open";

    ProgramRun again({});
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_out("ORVANE_ENGINE loop=running\n", 2)) << again.out() << again.err();
    control("print history_records\nprint history_rows\nquit\n");
    ASSERT_TRUE(again.expect_end(60s));
    EXPECT_NE(again.err().find("ORVANE_ARCHIVE closed interrupted session "), std::string::npos) << again.err();

    const auto record = parsed(file);
    ASSERT_TRUE(record);
    EXPECT_TRUE(has_caption(*record)) << record->dump(2);
    ASSERT_TRUE(record->at("ended_at").is_string()) << record->dump(2);
    EXPECT_GT(record->at("ended_at").get<std::string>(), record->at("started_at").get<std::string>());
    const auto& bill = record->at("bills").at(0);
    EXPECT_TRUE(bill.at("personal_api").get<bool>());
    EXPECT_FALSE(bill.at("finalized").get<bool>());
    EXPECT_EQ(bill.at("error"), "session_interrupted");
    EXPECT_NE(printed(again.out(), "history_records").find("Doubao AST 2.0"), std::string::npos) << again.out();
    EXPECT_NE(printed(again.out(), "history_rows").find("fake doubao heard 1"), std::string::npos) << again.out();
}

// A disk that filled during a session: every save failed unseen until Stop, and a disk still
// full at Stop lost the captions for good.
TEST_F(ProgramSessionFaults, ADiskThatFillsDuringASessionLosesNoCaption) {
    const fs::path state = daemon->folder() / "state";
    auto disk = PrivateMount::tmpfs(sessions(), 256);
    if (!disk) GTEST_SKIP() << disk.error();
    std::string id;
    {
        ProgramRun run({}, (*disk)->launcher());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        control(press_start());
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
            << fake->out() << run.err();
        // The record is on the small disk; then the disk fills.
        ASSERT_TRUE(test::wait_until([&] { return only_record((*disk)->inside(sessions())).has_value(); }, 30s));
        id = only_record((*disk)->inside(sessions()))->stem().string();
        ASSERT_TRUE((*disk)->fill());
        speak();
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out();
        control("wait notice_text 会话记录暂未保存：磁盘空间不足；字幕保留在内存中，会自动重试 30000\n"
                "print notice_text\nprint history_notice_text\n" +
                press_stop() + "print notice_text\nquit\n");
        ASSERT_TRUE(run.expect_end(30s));
        const std::string out = run.out();
        EXPECT_NE(out.find("ORVANE_TEST notice_text=会话记录暂未保存：磁盘空间不足；字幕保留在内存中，会自动重试\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("ORVANE_TEST history_notice_text=会话记录不可用：磁盘空间不足\n"), std::string::npos) << out;
        const fs::path spare = state / "Orvane" / "unsaved-sessions" / (id + ".json");
        EXPECT_EQ(printed(out, "notice_text"), "会话记录已暂存到 " + spare.string() + "，下次启动时会恢复到历史记录");
        const auto kept = parsed(spare);
        ASSERT_TRUE(kept) << "kept in the second place";
        EXPECT_TRUE(has_caption(*kept)) << kept->dump(2);
        EXPECT_FALSE(kept->at("ended_at").is_null());
        EXPECT_EQ(mode_of(spare), 0600u);
        EXPECT_EQ(out.find("No space left"), std::string::npos) << "no system text in the window";
    }

    // Space again, and the next start takes the record back into history.
    (*disk)->free_space();
    ProgramRun again({}, (*disk)->launcher());
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_out("ORVANE_ENGINE loop=running\n", 2)) << again.out() << again.err();
    control("print history_rows\nprint history_notice_text\nquit\n");
    ASSERT_TRUE(again.expect_end(60s));
    EXPECT_NE(printed(again.out(), "history_rows").find("fake doubao heard 1"), std::string::npos) << again.out();
    EXPECT_EQ(printed(again.out(), "history_notice_text"), "已恢复 1 条暂存的会话记录");
    const auto record = parsed((*disk)->inside(sessions()) / (id + ".json"));
    ASSERT_TRUE(record) << "written where it belongs";
    EXPECT_TRUE(has_caption(*record)) << record->dump(2);
    EXPECT_FALSE(record->at("ended_at").is_null());
    EXPECT_FALSE(fs::exists(state / "Orvane" / "unsaved-sessions" / (id + ".json")));
}

// Which file a path names and when it was written; none while there is no such file.
std::optional<std::pair<ino_t, std::int64_t>> file_identity(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return std::pair(info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec);
}

// A record whose bills are all final (the session's end and its final usage).
bool closed_with_final_usage(const nlohmann::json& record) {
    if (!record.at("ended_at").is_string() || record.at("bills").empty()) return false;
    for (const auto& bill : record.at("bills")) {
        if (!bill.at("finalized").get<bool>()) return false;
    }
    return true;
}

// A meeting whose record, with its caption, reached the records' folder (mounted privately on
// sessions()), stopped once that folder turned read-only: the record is kept aside at Stop and
// brought up to date once when the stream's final usage comes.
struct KeptAside {
    std::unique_ptr<PrivateMount> folder;  // none when the mount cannot be made here
    std::string no_mount;                  // why not
    std::unique_ptr<ProgramRun> run;
    fs::path file;   // the record's own
    fs::path spare;  // its spare copy; empty when a step failed
};

KeptAside kept_aside_at_stop(ProgramSessionFaults& fixture) {
    KeptAside kept;
    auto folder = PrivateMount::bound(fixture.sessions());
    if (!folder) {
        kept.no_mount = folder.error();
        return kept;
    }
    kept.folder = std::move(*folder);
    kept.run = std::make_unique<ProgramRun>(std::vector<std::string>{}, kept.folder->launcher());
    ProgramRun& run = *kept.run;
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    fixture.translate_one_sentence(run);
    const bool recorded = test::wait_until(
        [&] {
            const auto found = only_record(kept.folder->inside(fixture.sessions()));
            if (!found) return false;
            kept.file = *found;
            const auto record = parsed(kept.file);
            return record && has_caption(*record);
        },
        60s, "the record with its caption in the records' folder");
    EXPECT_TRUE(recorded) << run.err();
    if (!recorded) return kept;
    const Status<std::string> read_only = kept.folder->set_read_only(true);
    EXPECT_TRUE(read_only.has_value()) << "the remount: " << (read_only ? "" : read_only.error());
    if (!read_only) return kept;
    fixture.control(press_stop());
    const fs::path spare =
        fixture.daemon->folder() / "state" / "Orvane" / "unsaved-sessions" / (kept.file.stem().string() + ".json");
    const bool kept_aside = test::wait_until(
        [&] {
            const auto copy = parsed(spare);
            return copy && has_caption(*copy) && closed_with_final_usage(*copy);
        },
        30s, "the record closed with its final usage in the spare folder");
    EXPECT_TRUE(kept_aside) << run.err();
    if (kept_aside) kept.spare = spare;
    return kept;
}

// With the records' folder read-only once the record was on it, the record kept aside at Stop
// was written again (a new file, synced) with every one-second retry, for as long as the
// program ran.
TEST_F(ProgramSessionFaults, ARecordKeptAsideIsWrittenOnceWhileTheFolderStaysReadOnly) {
    const KeptAside kept_aside = kept_aside_at_stop(*this);
    if (!kept_aside.folder) GTEST_SKIP() << kept_aside.no_mount;
    ASSERT_FALSE(kept_aside.spare.empty());
    ProgramRun& run = *kept_aside.run;
    const fs::path& file = kept_aside.file;
    const fs::path& spare = kept_aside.spare;
    const auto written = file_identity(spare);
    ASSERT_TRUE(written);
    // The folder is tried again once a second meanwhile; the copy stays the file it was.
    const auto watched_until = std::chrono::steady_clock::now() + test::scaled(4500ms);
    while (std::chrono::steady_clock::now() < watched_until && file_identity(spare) == written) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(file_identity(spare), written) << "the spare copy was written again with nothing changed";
    const std::string kept = read_file(spare);

    // Writable again: the record is written where it belongs and the copy removed.
    ASSERT_TRUE(kept_aside.folder->set_read_only(false));
    ASSERT_TRUE(test::wait_until([&] { return !fs::exists(spare); }, 30s, "the spare copy removed")) << run.err();
    EXPECT_EQ(read_file(file), kept);
    // The notice goes once the window learns of the write (the engine's write of the final usage
    // tells it through the UI loop).
    control("wait notice_text  30000\nprint notice_text\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), "") << run.out();
}

// A copy kept aside and then removed from outside (by the user, a cleaner) was taken for written:
// nothing wrote it again, and the close asked nothing while the record was kept nowhere.
TEST_F(ProgramSessionFaults, ARecordKeptAsideIsWrittenAgainWhenItsCopyIsRemovedAndTheCloseAsksWhenItCannotBe) {
    const KeptAside kept_aside = kept_aside_at_stop(*this);
    if (!kept_aside.folder) GTEST_SKIP() << kept_aside.no_mount;
    ASSERT_FALSE(kept_aside.spare.empty());
    ProgramRun& run = *kept_aside.run;
    const fs::path& spare = kept_aside.spare;
    const std::string kept = read_file(spare);
    fs::remove(spare);
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(spare) && read_file(spare) == kept; }, 30s,
                                 "the removed spare copy written again"))
        << run.err();

    // Removed again, with its folder, and a file in the folder's place: no copy can be kept. The
    // two change places in one step, so that no retry recreates the folder in between.
    const fs::path spares = spare.parent_path();
    const fs::path in_place = spares.parent_path() / "not-a-folder";
    std::ofstream(in_place) << "not a folder";
    ASSERT_EQ(::renameat2(AT_FDCWD, in_place.c_str(), AT_FDCWD, spares.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
    fs::remove_all(in_place);
    control("window close\nprint unsaved_close_dialog_open\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST unsaved_close_dialog_open=")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "unsaved_close_dialog_open"), "true") << run.out() << run.err();
    ASSERT_TRUE(run.expect_running("after the close was held"));
    control(press("Close anyway"));
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_NE(run.err().find("ORVANE_ARCHIVE spare copy of session " + kept_aside.file.stem().string() + " is gone"),
              std::string::npos)
        << run.err();
}

// The records' folder and the state folder (where records are kept aside) on one small disk:
// the state folder's files move onto it, and the program finds it there.
struct ProgramFullDisk : ProgramSessionFaults {
    Result<std::unique_ptr<PrivateMount>, std::string> records_and_state_on_a_small_disk() {
        auto disk = PrivateMount::tmpfs(sessions(), 256);
        if (!disk) return disk;
        const fs::path before = daemon->folder() / "state";
        const fs::path state = sessions() / "state";
        fs::create_directories((*disk)->inside(state));
        if (fs::exists(before)) fs::copy(before, (*disk)->inside(state), fs::copy_options::recursive);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        return disk;
    }

    // A session on the disk, which fills once the record is on it; stopped while it is full.
    // The record's id.
    std::string stopped_on_a_full_disk(ProgramRun& run, PrivateMount& disk) {
        EXPECT_TRUE(run.started());
        EXPECT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        control(press_start());
        EXPECT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
            << fake->out() << run.err();
        EXPECT_TRUE(test::wait_until([&] { return only_record(disk.inside(sessions())).has_value(); }, 30s));
        const auto record = only_record(disk.inside(sessions()));
        if (!record) return {};
        EXPECT_TRUE(disk.fill());
        speak();
        EXPECT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out();
        control("wait notice_text 会话记录暂未保存：磁盘空间不足；字幕保留在内存中，会自动重试 30000\n" + press_stop() +
                "print notice_text\n");
        EXPECT_TRUE(run.wait_out("ORVANE_TEST notice_text=会话记录暂未保存：磁盘空间不足；字幕保留在内存中，会自动重试\n"))
            << run.out() << run.err();
        return record->stem().string();
    }
};

// Stopped with the disk full: the retry ran only while a session fed the engine, so the record
// reached the disk at the exit or with the next session's start, and a crash meanwhile lost it.
TEST_F(ProgramFullDisk, ARecordNotSavedAtStopIsSavedOnceSpaceReturns) {
    auto disk = records_and_state_on_a_small_disk();
    if (!disk) GTEST_SKIP() << disk.error();
    ProgramRun run({}, (*disk)->launcher());
    const std::string id = stopped_on_a_full_disk(run, **disk);
    ASSERT_FALSE(id.empty());
    const fs::path file = (*disk)->inside(sessions()) / (id + ".json");
    (*disk)->free_space();
    const auto closed = [&] {
        const auto record = parsed(file);
        return record && has_caption(*record) && record->at("ended_at").is_string();
    };
    ASSERT_TRUE(test::wait_until(closed, 30s)) << "the record written, closed, with no session running: "
                                               << read_file(file) << run.err();
    // The record may be written by the engine's filing of the final usage, which tells the
    // window through the UI loop: the notice goes a moment after the file is whole.
    control("wait notice_text  30000\nprint notice_text\nprint history_notice_text\nprint history_rows\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), "") << run.out();
    EXPECT_EQ(printed(run.out(), "history_notice_text"), "") << run.out();
    EXPECT_NE(printed(run.out(), "history_rows").find("fake doubao heard 1"), std::string::npos) << run.out();
    EXPECT_EQ(run.err().find("finish on exit failed"), std::string::npos) << run.err();
}

// The close with the disk still full asked nothing: the record went with the program and the
// next start showed an empty History.
TEST_F(ProgramFullDisk, TheTitleBarsCloseAsksBeforeARecordThatCannotBeWrittenIsLost) {
    auto disk = records_and_state_on_a_small_disk();
    if (!disk) GTEST_SKIP() << disk.error();
    ProgramRun run({}, (*disk)->launcher());
    ASSERT_FALSE(stopped_on_a_full_disk(run, **disk).empty());
    // The title bar's close; then Escape, and "Keep open", each keep the window.
    control("window close\nprint unsaved_close_dialog_open\nprint unsaved_close_reason_text\nwindow\n"
            "key Escape\nprint unsaved_close_dialog_open\nwindow\n"
            "window close\npress Keep open\nprint unsaved_close_dialog_open\nwindow\n"
            "window close\nprint unsaved_close_dialog_open\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST unsaved_close_dialog_open=true\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(run.expect_running("after the close was held"));
    const std::string out = run.out();
    EXPECT_EQ(printed(out, "unsaved_close_reason_text"), "磁盘空间不足") << out;
    std::vector<std::string> shown;
    for (std::size_t at = out.find("ORVANE_TEST "); at != std::string::npos; at = out.find("ORVANE_TEST ", at + 1)) {
        const std::string line = out.substr(at + 12, out.find('\n', at) - at - 12);
        if (line.starts_with("unsaved_close_dialog_open=")) shown.push_back(line);
        if (line.starts_with("window ")) shown.push_back(line.substr(0, line.find(" minimized")));
    }
    // `window close` answers how the window then shows, as `window` does.
    const std::vector<std::string> expected = {
        "window visible=true", "unsaved_close_dialog_open=true",  "window visible=true",
        "unsaved_close_dialog_open=false", "window visible=true", "window visible=true",
        "unsaved_close_dialog_open=false", "window visible=true", "window visible=true",
        "unsaved_close_dialog_open=true"};
    EXPECT_EQ(shown, expected) << out;
    // "Close anyway" ends the program as a close always did.
    control(press("Close anyway"));
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_NE(run.err().find("ORVANE_ARCHIVE finish on exit failed: "), std::string::npos) << run.err();
}

// A desktop on the test's own display: Xvfb with Debian's openbox as its window manager, which
// minimises, stacks and activates windows as a desktop does, and the taskbar's steps as its
// tools take them (wmctrl: a taskbar's close asks the window manager, which sends the window
// WM_DELETE_WINDOW; xmessage: another program's window over this one).
class ManagedDisplay {
public:
    static Result<std::unique_ptr<ManagedDisplay>, std::string> start(const fs::path& folder) {
        auto display = fakes::VirtualDisplay::start(folder);
        if (!display) return std::unexpected(display.error());
        std::unique_ptr<ManagedDisplay> desktop(new ManagedDisplay(std::move(*display)));
        auto manager = desktop->spawn("openbox", {"--sm-disable"});
        if (!manager) return std::unexpected("openbox did not start: " + manager.error());
        desktop->manager_ = std::move(*manager);
        // wmctrl -m answers once a window manager serves the display.
        if (!test::wait_until([&] { return desktop->tool("wmctrl", {"-m"}).has_value(); }, 60s)) {
            return std::unexpected(std::string("openbox never served the display"));
        }
        return desktop;
    }
    ~ManagedDisplay() {
        for (auto* child : {&cover_, &manager_}) {
            if (*child) (void)(*child)->kill();
        }
    }

    std::vector<std::pair<std::string, std::string>> program_environment() const {
        return display_->program_environment();
    }

    // The id of the managed window whose title starts with `title`, as wmctrl lists it.
    std::optional<std::string> window_titled(const std::string& title) {
        const auto listed = tool("wmctrl", {"-l"});
        if (!listed) return std::nullopt;
        std::istringstream lines(*listed);
        for (std::string line; std::getline(lines, line);) {
            // "0x00400003  0 host Title": the id, the desktop, the machine, the title.
            std::istringstream fields(line);
            std::string id;
            std::string desktop_number;
            std::string machine;
            fields >> id >> desktop_number >> machine;
            std::string rest;
            std::getline(fields, rest);
            if (rest.find_first_not_of(' ') != std::string::npos && rest.substr(rest.find_first_not_of(' ')).starts_with(title)) {
                return id;
            }
        }
        return std::nullopt;
    }
    // The taskbar's close of the window.
    bool close(const std::string& id) { return tool("wmctrl", {"-i", "-c", id}).has_value(); }
    // Another program's window over the whole screen, which the window manager makes the active
    // one; gone with `uncover`.
    bool cover() {
        auto child = spawn("xmessage", {"-geometry", "1400x1000+0+0", "another program"});
        if (!child) return false;
        cover_ = std::move(*child);
        return true;
    }
    void uncover() {
        if (cover_) (void)cover_->kill();
        cover_.reset();
    }

private:
    explicit ManagedDisplay(std::unique_ptr<fakes::VirtualDisplay> display) : display_(std::move(display)) {}

    Result<std::unique_ptr<platform::ChildProcess>, std::string> spawn(const std::string& program,
                                                                        std::vector<std::string> arguments,
                                                                        bool output_piped = false) {
        platform::ChildSpec spec;
        spec.program = program;
        spec.arguments = std::move(arguments);
        spec.environment = environment_with({{"DISPLAY", display_->name()}});
        if (output_piped) spec.stdout_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) return std::unexpected(child.error().display());
        return std::move(*child);
    }
    // Runs a tool on the display to its end (within 30 s); its output when it exited with 0.
    std::optional<std::string> tool(const std::string& program, std::vector<std::string> arguments) {
        auto child = spawn(program, std::move(arguments), true);
        if (!child) return std::nullopt;
        std::mutex mutex;
        std::string output;
        std::optional<test::PipeReader> reader;
        reader.emplace((*child)->take_stdout().release(), [&](std::string_view got) {
            std::lock_guard lock(mutex);
            output.append(got);
        }, "the output of " + program);
        auto status = (*child)->wait_for(30s);
        if (!status || !*status) {
            (void)(*child)->kill();
            return std::nullopt;
        }
        (void)reader->wait_end(10s);
        reader.reset();
        if (!(**status == platform::ExitStatus::exited(0))) return std::nullopt;
        return output;
    }

    std::unique_ptr<fakes::VirtualDisplay> display_;
    std::unique_ptr<platform::ChildProcess> manager_;
    std::unique_ptr<platform::ChildProcess> cover_;
};

// The close question opened inside a window that the user could not see: a close from the
// taskbar while the window was minimised, or behind another program's window, left it there,
// inactive, and a second close did nothing. The question now brings the window to the front,
// with the keyboard in the question, and every further close while it shows does so again.
TEST_F(ProgramFullDisk, TheCloseQuestionComesToTheFrontOfAWindowMinimisedOrCovered) {
    auto disk = records_and_state_on_a_small_disk();
    if (!disk) GTEST_SKIP() << disk.error();
    auto desktop = ManagedDisplay::start(daemon->folder());
    ASSERT_TRUE(desktop) << desktop.error();
    ProgramRun run({}, (*disk)->launcher(), (*desktop)->program_environment());
    ASSERT_FALSE(stopped_on_a_full_disk(run, **disk).empty());
    std::optional<std::string> id;
    ASSERT_TRUE(test::wait_until([&] { return (id = (*desktop)->window_titled("Orvane")).has_value(); }, 30s))
        << "the program's window among the managed ones";

    std::size_t asked = 0;
    // The window as the desktop shows it, once it shows `wanted` (within 30 s); the last answer.
    const auto window_becomes = [&](const std::string& wanted) {
        std::string last;
        (void)test::wait_until([&] {
            ++asked;
            control("window\n");
            if (!run.wait_out("ORVANE_TEST window ", asked)) return false;
            const std::string out = run.out();
            const auto at = out.rfind("ORVANE_TEST window ");
            last = out.substr(at + 19, out.find('\n', at) - at - 19);
            return last == wanted;
        }, 30s);
        return last;
    };
    int dumps = 0;
    // Where the keyboard focus is, as the window's dump tells it.
    const auto focus = [&] {
        const fs::path folder = daemon->folder() / ("focus-" + std::to_string(++dumps));
        control("dump " + folder.string() + "\n");
        EXPECT_TRUE(run.wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run.out();
        return nlohmann::json::parse(read_file(folder / "focus.json"));
    };
    const std::string question = "Close and lose the unsaved session record?";
    const std::string in_front = "visible=true minimized=false active=true";

    struct Hidden {
        const char* how;
        std::function<bool()> hide;
        const char* hidden;  // how the window then shows
    };
    const std::vector<Hidden> cases = {
        {"minimized",
         [&] {
             // Answered as `window` is.
             control("window minimize\n");
             ++asked;
             return true;
         },
         "visible=true minimized=true active=false"},
        {"covered", [&] { return (*desktop)->cover(); }, "visible=true minimized=false active=false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(window_becomes(in_front), in_front) << "the window is the active one to begin with";
        // The first close opens the question; a further close while it shows, with the window
        // hidden again, brings it back.
        for (int close = 1; close <= 2; ++close) {
            SCOPED_TRACE("close " + std::to_string(close));
            ASSERT_TRUE(c.hide());
            ASSERT_EQ(window_becomes(c.hidden), c.hidden);
            ASSERT_TRUE((*desktop)->close(*id));
            EXPECT_EQ(window_becomes(in_front), in_front) << "the question brings the window to the front";
            control("print unsaved_close_dialog_open\n");
            ASSERT_TRUE(run.wait_out("ORVANE_TEST unsaved_close_dialog_open=true\n", static_cast<std::size_t>(dumps) + 1))
                << run.out();
            EXPECT_EQ(focus()["name"], question) << "the keyboard is in the question";
            (*desktop)->uncover();
        }
        // Escape answers the question and keeps the window.
        control("key Escape\nprint unsaved_close_dialog_open\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST unsaved_close_dialog_open=false\n", static_cast<std::size_t>(&c - cases.data()) + 1))
            << run.out();
        EXPECT_EQ(window_becomes(in_front), in_front);
    }
    ASSERT_TRUE(run.expect_running("after the questions were answered"));
    // "Close anyway" ends the program as a close always did.
    ASSERT_TRUE((*desktop)->close(*id));
    control(press("Close anyway"));
    ASSERT_TRUE(run.expect_end(60s));
}

// The disk filled after the running session's last good write and the title bar closed the
// window: nothing was asked, the record kept the end of its last write and its usage was never
// final.
TEST_F(ProgramFullDisk, AClosingDuringASessionOnADiskFullSinceItsLastWriteAsksAndKeepsTheCloseAsItsEnd) {
    auto disk = records_and_state_on_a_small_disk();
    if (!disk) GTEST_SKIP() << disk.error();
    ProgramRun run({}, (*disk)->launcher());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    translate_one_sentence(run);
    fs::path file;
    ASSERT_TRUE(test::wait_until(
        [&] {
            const auto found = only_record((*disk)->inside(sessions()));
            if (!found) return false;
            file = *found;
            const auto record = parsed(file);
            return record && has_caption(*record) && !record->at("bills").empty();
        },
        60s, "the running record with its caption and usage on the disk"))
        << run.err();
    ASSERT_TRUE((*disk)->fill());
    const UtcTime before = UtcTime::now();
    control("window close\nprint unsaved_close_dialog_open\nprint unsaved_close_reason_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST unsaved_close_reason_text=")) << run.out() << run.err();
    const UtcTime after = UtcTime::now();
    ASSERT_TRUE(run.expect_running("after the close was held"));
    EXPECT_EQ(printed(run.out(), "unsaved_close_dialog_open"), "true") << run.out();
    EXPECT_EQ(printed(run.out(), "unsaved_close_reason_text"), "磁盘空间不足") << run.out();
    control("press Keep open\nprint unsaved_close_dialog_open\nprint session_started\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST session_started=")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "unsaved_close_dialog_open"), "false") << run.out();
    EXPECT_EQ(printed(run.out(), "session_started"), "false") << "the close ended the session";

    // Space again: the record is written, closed at the close and with its final usage.
    (*disk)->free_space();
    std::optional<nlohmann::json> record;
    ASSERT_TRUE(test::wait_until(
        [&] {
            record = parsed(file);
            return record && closed_with_final_usage(*record);
        },
        30s, "the record closed with its final usage"))
        << read_file(file) << run.err();
    const auto ended = parse_rfc3339(record->at("ended_at").get<std::string>());
    ASSERT_TRUE(ended) << record->dump(2);
    EXPECT_GE(*ended, before) << record->dump(2);
    EXPECT_LE(*ended, after) << record->dump(2);
    EXPECT_TRUE(has_caption(*record)) << record->dump(2);
    EXPECT_TRUE(record->at("bills").at(0).at("error").is_null()) << record->dump(2);
    // The notice goes once the window learns of the write (the engine's write of the final usage
    // tells it through the UI loop).
    control("wait notice_text  30000\nprint notice_text\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), "") << run.out();
    EXPECT_EQ(run.err().find("finish on exit failed"), std::string::npos) << run.err();
}

// A disk full at start: the save of the detected cable routes into settings.toml failed, the
// routes were then not installed either, and the virtual microphone read as not ready, so the
// first Start was refused with "请选择至少一路可用音频来源，并检查输出设备" though every device was
// there (the second one worked).
TEST_F(ProgramSessionFaults, ADiskFullAtStartKeepsTheCableRoutesForTheRunAndTheFirstStartWorks) {
    const fs::path folder = config / "Orvane";
    const std::string settings_before = read_file(folder / "settings.toml");
    ASSERT_EQ(settings_before.find("[windows_audio]"), std::string::npos) << "the start has routes to save";
    auto disk = PrivateMount::tmpfs(folder, 256);
    if (!disk) GTEST_SKIP() << disk.error();
    // The folder's files on the small disk, then the disk fills.
    fs::copy(folder, (*disk)->inside(folder), fs::copy_options::recursive);
    ASSERT_TRUE((*disk)->fill());

    ProgramRun run({}, (*disk)->launcher());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return run.err().find("ORVANE_SETTINGS save failed: ") != std::string::npos; }, 30s))
        << run.err();
    // Both failed saves are told: the rotated sign-in's and the settings'.
    control("wait signed_in true 30000\n"
            "wait notice_text 登录状态无法保存到本机，仅本次运行有效 · 保存设置失败：磁盘空间不足 30000\n"
            "print notice_text\nprint virtual_devices_missing\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST virtual_devices_missing=")) << run.out();
    EXPECT_EQ(printed(run.out(), "virtual_devices_missing"), "false") << run.err();
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "notice_text"), "登录状态无法保存到本机，仅本次运行有效 · 保存设置失败：磁盘空间不足");
    EXPECT_EQ(run.err().find("ORVANE_ROUTES"), std::string::npos) << "the routes were installed\n" << run.err();

    // The first Start works.
    translate_one_sentence(run);
    control("print notice_text\n" + press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_EQ(run.out().find("请选择至少一路可用音频来源"), std::string::npos) << run.out();
    EXPECT_EQ(run.out().find("No space left"), std::string::npos) << "no system text in the window";
    EXPECT_EQ(read_file((*disk)->inside(folder) / "settings.toml"), settings_before) << "nothing half written";
}

// A configuration folder that refused the rotated login at start signed the user out, and a
// personal key could not translate either.
TEST_F(ProgramSessionFaults, AReadOnlyConfigurationFolderKeepsTheSignInForThisRun) {
    {
        // A first run stores the cable routes and rotates the login: the next start has nothing
        // to write but the login.
        ProgramRun first({});
        ASSERT_TRUE(first.wait_out("ORVANE_ENGINE loop=running\n", 2)) << first.out() << first.err();
        control("wait signed_in true 30000\nquit\n");
        ASSERT_TRUE(first.expect_end(30s));
    }
    const auto login = file_starting(config / "Orvane", "auth-");
    ASSERT_TRUE(login);
    const std::string stored = read_file(*login);
    auto folder = PrivateMount::read_only(config / "Orvane");
    if (!folder) GTEST_SKIP() << folder.error();
    ProgramRun run({}, (*folder)->launcher());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\nprint signed_in\nprint notice_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "signed_in"), "true");
    EXPECT_EQ(printed(run.out(), "notice_text"), "登录状态无法保存到本机，仅本次运行有效");
    EXPECT_NE(run.err().find("ORVANE_ACCOUNT login kept in memory only: "), std::string::npos) << run.err();
    translate_one_sentence(run);
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_EQ(read_file(*login), stored) << "the store was never touched";
}

// A meeting program whose account service also signs in by SMS.
struct ProgramDamagedLogin : ProgramSessionFaults {
    // The landing page's SMS sign-in as the user goes through it, up to the signed-in window.
    static std::string sign_in_by_sms() {
        return "wait sms_sign_in_offered true 30000\n" + type_into("Phone number", "13800138000") + press("Send code") +
               "wait sms_status_text 验证码已发送至 138****8000，5 分钟内有效 30000\n" +
               type_into("Verification code", "123456") + press("Sign in") + "wait signed_in true 30000\n";
    }
    std::string fake_account_routes() const override {
        return R"({
          "GET /v1/auth/capabilities": [{"status": 200, "json": {"google": false, "sms": true}}],
          "POST /v1/auth/sms/send": [{"status": 200, "json": {"challenge_id": "c-1", "phone_masked": "138****8000",
              "expires_in_seconds": 300, "resend_after_seconds": 60, "send_state": "sent"}}],
          "POST /v1/auth/sms/verify": [{"status": 200, "json": {"access_token": "new-access",
              "refresh_token": "new-refresh", "expires_in_seconds": 3600}}]
        })";
    }
};

// A damaged login file signed the user out without a word.
TEST_F(ProgramDamagedLogin, ADamagedLoginSaysWhyAndSigningInAgainFixesIt) {
    const auto login = file_starting(config / "Orvane", "auth-");
    ASSERT_TRUE(login);
    std::ofstream(*login, std::ios::binary | std::ios::trunc) << "damaged \x01\x02\x03 not sealed";
    {
        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        const fs::path shown = daemon->folder() / "lost-sign-in-page";
        control("wait notice_text 账户令牌存储损坏；登录已失效，请重新登录 30000\nprint notice_text\nprint signed_in\n"
                "dump " + shown.string() + "\n" + sign_in_by_sms() + "print signed_in\nquit\n");
        ASSERT_TRUE(run.expect_end(30s));
        const std::string out = run.out();
        EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
        EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
        EXPECT_NE(out.find("ORVANE_TEST notice_text=账户令牌存储损坏；登录已失效，请重新登录\n"
                           "ORVANE_TEST signed_in=false\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(printed(out, "signed_in"), "true");
        EXPECT_EQ(out.find("sealed data"), std::string::npos) << "no system text in the window";
        // The account status and the notice both hold the sentence; the sign-in page says it once.
        std::size_t said = 0;
        for (const std::string& text : shown_texts(shown)) {
            said += count_of(text, "Stored account token is corrupted.") + count_of(text, "账户令牌存储损坏");
        }
        EXPECT_EQ(said, 1u) << nlohmann::json(shown_texts(shown));
    }
    // The new sign-in replaced the damaged file and survives a restart.
    ProgramRun again({});
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_out("ORVANE_ENGINE loop=running\n", 2)) << again.out() << again.err();
    control("wait signed_in true 30000\nprint signed_in\nprint notice_text\nquit\n");
    ASSERT_TRUE(again.expect_end(30s));
    EXPECT_EQ(printed(again.out(), "signed_in"), "true") << again.out();
    EXPECT_EQ(printed(again.out(), "notice_text").find("账户令牌"), std::string::npos);
}

// A sealing key damaged at the right length (32 other bytes) opens nothing it sealed, and reads
// like a damaged key store: nothing tells the two apart, so the notice names both files, and
// starting over moves both aside.
TEST_F(ProgramDamagedLogin, AKeyStoreThatDoesNotOpenUnderItsKeyNamesTheStoreAndTheKey) {
    ::unsetenv("ORVANE_DOUBAO_API_KEY");
    const fs::path key = daemon->folder() / "data" / "orvane-seal" / "key";
    const fs::path store = config / "Orvane" / "credentials.dpapi";
    expect_every_step_taken(run_commands_to_quit("wait signed_in true 30000\n" +
                                                 save_key_in_dialog("typed-key-before-the-damage", "Set key") +
                                                 "print api_key_save_state\nquit\n"));
    ASSERT_EQ(printed(last_run->out(), "api_key_save_state"), "1") << last_run->out();
    ASSERT_TRUE(fs::exists(key));
    std::string other_key = read_file(key);
    ASSERT_EQ(other_key.size(), 32u);
    for (char& byte : other_key) byte = static_cast<char>(~byte);
    std::ofstream(key, std::ios::binary | std::ios::trunc) << other_key;

    const fs::path shown = daemon->folder() / "sign-in-page";
    const ProgramRun& run = run_commands_to_quit("wait account_status_text 账户令牌存储损坏；登录已失效，请重新登录 30000\n"
                                                 "print notice_text\ndump " + shown.string() + "\nquit\n");
    expect_every_step_taken(run);
    // The sign-in page covers the window's notice line: it shows both the lost sign-in and the
    // key store's notice (only the first was there).
    const std::vector<std::string> texts = shown_texts(shown);
    EXPECT_TRUE(any_contains(texts, "The local credentials file cannot be read.")) << nlohmann::json(texts);
    EXPECT_TRUE(any_contains(texts, "Stored account token is corrupted.")) << nlohmann::json(texts);
    EXPECT_EQ(printed(run.out(), "notice_text"),
              "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：" + platform::shown_path(store) +
                  "，或其密封密钥 " + platform::shown_path(key) +
                  "；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥")
        << run.out();
    EXPECT_NE(run.err().find("ORVANE_CREDENTIALS file unreadable: sealed data was not sealed for this user or is damaged"),
              std::string::npos)
        << run.err();
    EXPECT_EQ(read_file(key), other_key) << "left as it was";
}

// A damaged sealing key lost the saved API key without a word: the notice named the key store
// (or, once the sign-in it had sealed failed too, only the sign-in), the refusal named no file,
// and moving the store aside as told left the key as broken as before.
TEST_F(ProgramDamagedLogin, ADamagedSealingKeyIsNamedAndStartingOverAsToldSavesTheKeyAgain) {
    ::unsetenv("ORVANE_DOUBAO_API_KEY");
    const fs::path key = daemon->folder() / "data" / "orvane-seal" / "key";
    const fs::path store = config / "Orvane" / "credentials.dpapi";
    const std::string lost_sign_in = "账户令牌存储损坏；登录已失效，请重新登录";
    expect_every_step_taken(run_commands_to_quit("wait signed_in true 30000\n" +
                                                 save_key_in_dialog("typed-key-before-the-damage", "Set key") +
                                                 "print api_key_save_state\nquit\n"));
    ASSERT_EQ(printed(last_run->out(), "api_key_save_state"), "1") << last_run->out();
    ASSERT_TRUE(fs::exists(key));
    const std::string damaged_key = "torn key";
    std::ofstream(key, std::ios::binary | std::ios::trunc) << damaged_key;
    const std::string sealed_store = read_file(store);
    {
        SCOPED_TRACE("the damaged key");
        const ProgramRun& run = run_commands_to_quit("wait account_status_text " + lost_sign_in + " 30000\nprint notice_text\n" +
                                                     sign_in_by_sms() + save_key_in_dialog("typed-key-while-damaged", "Set key") +
                                                     "print api_key_save_state\nprint notice_text\nquit\n");
        expect_every_step_taken(run);
        const std::string key_shown = platform::shown_path(key);
        const std::string start_over = "；如需重新开始，请移走该文件和 " + platform::shown_path(store) +
                                       " 后重启 Orvane，再重新登录并保存 API 密钥";
        EXPECT_NE(run.out().find("ORVANE_TEST notice_text=本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：" +
                                 key_shown + start_over + "\n"),
                  std::string::npos)
            << "told at the start, and the lost sign-in does not take its place\n"
            << run.out();
        EXPECT_EQ(printed(run.out(), "api_key_save_state"), "3");
        EXPECT_EQ(printed(run.out(), "notice_text"),
                  "凭据文件读取失败，未写入新密钥。密封密钥无法使用：" + key_shown + start_over);
        EXPECT_NE(run.err().find("ORVANE_CREDENTIALS file unreadable: sealing key " + key.string() + " refused"),
                  std::string::npos)
            << run.err();
        EXPECT_EQ(read_file(key), damaged_key);
        EXPECT_EQ(read_file(store), sealed_store);
    }
    // As the notice says: both files moved aside, never removed.
    fs::rename(key, daemon->folder() / "data" / "orvane-seal" / "key.damaged");
    fs::rename(store, config / "Orvane" / "credentials.dpapi.damaged");
    {
        // A clean start: signed out, and nothing reported damaged (the sign-in the old key
        // sealed said "账户令牌存储损坏" here), then signed in and the key saved again.
        SCOPED_TRACE("started over");
        const ProgramRun& run = run_commands_to_quit("wait sms_sign_in_offered true 30000\nprint signed_in\n"
                                                     "print account_status_text\nprint notice_text\n" + sign_in_by_sms() +
                                                     save_key_in_dialog("typed-key-after-start-over", "Set key") +
                                                     "print api_key_save_state\nprint notice_text\nquit\n");
        expect_every_step_taken(run);
        EXPECT_NE(run.out().find("ORVANE_TEST signed_in=false\n"), std::string::npos) << run.out();
        EXPECT_EQ(run.out().find("账户令牌存储损坏"), std::string::npos) << run.out();
        EXPECT_EQ(run.out().find("无法读取"), std::string::npos) << run.out();
        EXPECT_EQ(run.out().find("密封密钥无法使用"), std::string::npos) << run.out();
        EXPECT_EQ(printed(run.out(), "api_key_save_state"), "1") << run.out();
        EXPECT_EQ(printed(run.out(), "notice_text").find("密钥"), std::string::npos) << run.out();
    }
    // The new key and the new sign-in hold after a restart.
    const ProgramRun& again = run_commands_to_quit("wait signed_in true 30000\nprint notice_text\nquit\n");
    expect_every_step_taken(again);
    EXPECT_NE(again.out().find("ORVANE_CREDENTIALS doubao=true "), std::string::npos) << again.out();
    EXPECT_EQ(again.err().find("ORVANE_CREDENTIALS file unreadable"), std::string::npos) << again.err();
    EXPECT_EQ(printed(again.out(), "notice_text").find("密钥"), std::string::npos) << again.out();
    const auto stored = load_credentials_from(store, platform::CurrentUserSealer());
    ASSERT_TRUE(stored) << stored.error().display();
    EXPECT_EQ(stored->doubao, std::optional<std::string>("typed-key-after-start-over"));
    EXPECT_EQ(read_file(daemon->folder() / "data" / "orvane-seal" / "key.damaged"), damaged_key);
    EXPECT_EQ(read_file(config / "Orvane" / "credentials.dpapi.damaged"), sealed_store);
}

}  // namespace
}  // namespace orvane
