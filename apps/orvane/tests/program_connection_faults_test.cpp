// The real program starts a meeting while its translation service cannot be reached: nothing
// accepts the connection, or the peer accepts it and never answers TLS. The window says so in
// the interface language, the system's own words stay in the log, and the start leaves nothing
// in the history lists, while its record keeps the failed bill.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvane/core/display_text.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/test/dead_port.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using test::DeadPort;
namespace fs = std::filesystem;

constexpr char kDoubaoHost[] = "openspeech.bytedance.com";

std::vector<nlohmann::json> records_in(const fs::path& folder) {
    std::vector<nlohmann::json> records;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        if (entry.path().extension() == ".json") records.push_back(nlohmann::json::parse(read_file(entry.path())));
    }
    return records;
}

// The start showed the system's English in the Chinese interface ("connect failed: Connection
// refused", "TLS handshake timed out") and left an empty 0-minute session in the history list
// and a 0-minute entry in the usage list.
TEST_F(ProgramSessionFixture, AServiceThatCannotBeReachedIsToldInTheUsersWordsAndLeavesNoEmptySession) {
    struct Case {
        const char* name;
        bool listening;
        const char* logged;  // the cause the log line names
    };
    const Case cases[] = {
        {"nothing accepts the connection", false, "error=\"connect failed: Connection refused\""},
        {"the peer never answers TLS", true, "error=\"TLS handshake timed out"},
    };
    const std::string fake_resolve = fake->value_of("ORVANE_TEST_RESOLVE");
    const fs::path sessions = config / "Orvane" / "sessions";
    std::size_t runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeadPort dead(c.listening);
        ::setenv("ORVANE_TEST_RESOLVE", resolve_host_to(fake_resolve, kDoubaoHost, dead.port()).c_str(), 1);
        const fs::path chinese = daemon->folder() / ("zh-" + std::to_string(runs));
        const fs::path english = daemon->folder() / ("en-" + std::to_string(runs));

        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        // An earlier run's failed start is not listed after a restart either.
        control("wait signed_in true 30000\nprint history_rows\nprint history_records\n" + press_start() +
                "wait status_text 连接失败 60000\nprint status_text\nprint notice_text\nprint translating\n"
                "print history_rows\nprint history_extra_rows\nprint history_records\n" +
                switch_language_to(false) + "dump " + chinese.string() + "\n" + switch_language_to(true) + "dump " +
                english.string() + "\nquit\n");
        ASSERT_TRUE(run.expect_end(90s));
        ++runs;
        const std::string out = run.out();

        EXPECT_EQ(printed(out, "status_text"), "连接失败") << out;
        EXPECT_EQ(printed(out, "notice_text"), "我说：网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。");
        EXPECT_EQ(printed(out, "translating"), "false");
        EXPECT_EQ(count_of(out, "ORVANE_TEST history_rows=[]\n"), 2u) << out;
        EXPECT_EQ(printed(out, "history_extra_rows"), "[]");
        EXPECT_EQ(count_of(out, "ORVANE_TEST history_records=[]\n"), 2u) << out;
        // The cause is in the log, for whoever reads it.
        EXPECT_NE(run.err().find(std::string("ORVANE_NET service_unreachable host=") + kDoubaoHost + " " + c.logged),
                  std::string::npos)
            << run.err();

        // What the user sees: the banner and the notice in the interface language, nothing of
        // the system's own words.
        for (const auto& [folder, english_ui] : {std::pair{chinese, false}, std::pair{english, true}}) {
            SCOPED_TRACE(english_ui ? "English" : "Chinese");
            const std::vector<std::string> texts = shown_texts(folder);
            EXPECT_TRUE(any_contains(texts, english_ui ? "Couldn't connect to" : "无法连接到")) << nlohmann::json(texts);
            EXPECT_TRUE(any_contains(texts, english_ui ? "The network dropped or the service is unavailable"
                                                       : "网络中断或服务暂时不可用"));
            for (const char* raw : {"connect failed", "Connection refused", "TLS", "handshake", "timed out"}) {
                EXPECT_FALSE(any_contains(texts, raw)) << raw;
            }
        }

        // On disk: the record of each start, closed, with its one bill marked failed and no usage.
        const std::vector<nlohmann::json> records = records_in(sessions);
        ASSERT_EQ(records.size(), runs);
        for (const nlohmann::json& record : records) {
            EXPECT_TRUE(record.at("captions").empty());
            EXPECT_FALSE(record.at("ended_at").is_null());
            ASSERT_EQ(record.at("bills").size(), 1u) << record.dump(2);
            const nlohmann::json& bill = record.at("bills")[0];
            EXPECT_EQ(bill.at("connected_ms"), 0);
            EXPECT_TRUE(bill.at("tokens").is_null());
            EXPECT_EQ(bill.at("finalized"), false);
            EXPECT_EQ(bill.at("error"), "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。");
        }
        EXPECT_EQ(fake->out().find("FAKE doubao start"), std::string::npos) << "the service was never reached";
    }
}

// The program, its Doubao key `key`, meets a service that repeats it: in the upgrade's refusal
// (whose body is `refusal_body`), in the failure answering the start and in the running
// session's failure (each saying `says`). None of `marks` is seen in what the window shows, in
// the program's output, in the log or in the history's records, read as a reader sees them
// (visible_text: nothing a display draws as nothing between their characters).
void expect_a_repeating_doubao_never_shows(ProgramSessionFixture& f, const std::string& key,
                                           const std::vector<std::string>& marks, const std::string& says,
                                           const std::string& refusal_body) {
    const auto seen_in = [](const std::string& text, const std::string& mark) {
        return visible_text(text).find(mark) != std::string::npos || text.find(mark) != std::string::npos;
    };
    ::setenv("ORVANE_DOUBAO_API_KEY", key.c_str(), 1);
    const auto ca = fakes::TestCa::open_or_create(f.daemon->folder() / "fake");
    const auto cert = ca.issue("repeating-doubao", fakes::CertRequest{.common_name = "fake doubao",
                                                                      .dns_names = {kDoubaoHost},
                                                                      .ip_addresses = {"127.0.0.1"},
                                                                      .expired = false});
    enum class Path { Refusal, Handshake, Session };
    struct Case {
        const char* name;
        Path path;
    };
    const Case cases[] = {
        {"the upgrade refused with a body that repeats it", Path::Refusal},
        {"the start answered with a failure that repeats it", Path::Handshake},
        {"the running session failed with a text that repeats it", Path::Session},
    };
    const std::string fake_resolve = f.fake->value_of("ORVANE_TEST_RESOLVE");
    const fs::path sessions = f.config / "Orvane" / "sessions";
    int run_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeServer server{fakes::FakeServerOptions{.tls = cert, .behaviour = {}}};
        fakes::FakeDoubaoOptions options;
        if (c.path == Path::Handshake) {
            options.on_start = {fakes::WsAction::binary(fakes::doubao_replies::session_failed(45000001, says))};
        }
        fakes::FakeDoubao doubao(server, options);
        if (c.path == Path::Refusal) doubao.service().refuse_upgrades(401, refusal_body);
        ::setenv("ORVANE_TEST_RESOLVE", resolve_host_to(fake_resolve, kDoubaoHost, server.port()).c_str(), 1);
        const fs::path chinese = f.daemon->folder() / ("repeating-zh-" + std::to_string(run_number));
        const fs::path english = f.daemon->folder() / ("repeating-en-" + std::to_string(run_number));
        ++run_number;

        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        f.control("wait signed_in true 30000\n" + press_start());
        if (c.path == Path::Session) {
            f.control("wait status_text 会话已开始 60000\nprint status_text\n");
            ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=会话已开始\n")) << run.out() << run.err();
            ASSERT_TRUE(doubao.send(fakes::doubao_replies::session_failed(55000000, says)));
        }
        f.control("wait translating false 60000\nprint translating\nprint notice_text\nprint status_text\n" +
                  switch_language_to(false) + "dump " + chinese.string() + "\n" + switch_language_to(true) + "dump " +
                  english.string() + "\nquit\n");
        ASSERT_TRUE(run.expect_end(90s));
        const std::string out = run.out();
        EXPECT_EQ(printed(out, "translating"), "false") << out;
        // The service's words reach the user, without the key.
        const std::string notice = printed(out, "notice_text");
        EXPECT_NE(notice.find("<redacted>"), std::string::npos) << notice;
        for (const std::string& mark : marks) {
            SCOPED_TRACE(mark);
            EXPECT_FALSE(seen_in(out, mark)) << out;
            EXPECT_FALSE(seen_in(run.err(), mark)) << run.err();
            for (const fs::path& folder : {chinese, english}) {
                for (const std::string& text : shown_texts(folder)) EXPECT_FALSE(seen_in(text, mark)) << text;
            }
            for (const nlohmann::json& record : records_in(sessions)) {
                EXPECT_FALSE(seen_in(record.dump(), mark)) << record.dump(2);
            }
        }
    }
}

// A Doubao service that refused the upgrade with a body repeating the personal key had the key
// shown in the error card ("Speaking: WebSocket upgrade refused (status 401): {"error":"invalid
// key A=... B=..."}"). Neither there, nor in the handshake's or the running session's failure,
// nor in the log or the history's record does any part of the key appear now.
TEST_F(ProgramSessionFixture, ADoubaoServiceThatRepeatsThePersonalKeyNeverShowsIt) {
    const std::string key = "A=first-doubao-key B=second-doubao-key";
    const std::string says = "invalid key " + key + " (app first-doubao-key)";
    expect_a_repeating_doubao_never_shows(*this, key, {"first-doubao-key", "second-doubao-key"}, says,
                                          nlohmann::json{{"error", says}}.dump());
}

// A service's text repeated the key whole and again split by DEL characters: the whole one was
// taken out, then the cleaning for display dropped the DELs and the user read the other. The
// key, and each part of it, split by each character the cleaning drops or replaces or a display
// draws as nothing, is seen nowhere: not on screen, in the log or in the record.
TEST_F(ProgramSessionFixture, ADoubaoServiceThatRepeatsThePersonalKeySplitByHiddenCharactersNeverShowsIt) {
    const std::string key = "A=first-doubao-key B=second-doubao-key";
    // The protobuf message of a failure is UTF-8 or is not read; the refusal's body is any bytes.
    const auto says = [&key](bool with_invalid_bytes) {
        std::vector<std::string> splitters = {"\x7F", std::string(80, '\x7F'), "\x1B", "\u200B", "\u00AD", "\u2060",
                                              "\u202E", "\r\n"};
        if (with_invalid_bytes) splitters.push_back("\xFF");
        std::string text = "invalid key " + key + ";";
        for (const std::string& form : {key, std::string("A=first-doubao-key"), std::string("second-doubao-key")}) {
            for (const std::string& splitter : splitters) {
                text += " " + form.substr(0, form.size() / 2) + splitter + form.substr(form.size() / 2) + ";";
            }
        }
        return text;
    };
    expect_a_repeating_doubao_never_shows(*this, key, {"first-doubao-key", "second-doubao-key"}, says(false),
                                          "\xC3{\"error\":\"" + says(true) + "\"}\xFF");
}

// A key without parts of its own, split by a CR LF, by an invalid byte or by a replacement mark,
// was read across the mark ("sk-doubao-7Q9wE3rT 5yU1", "sk-doubao-7Q9\uFFFDwE3rT5yU1"), and a value
// written as key="…" was shown whole. None of it is seen on screen, in the log or in the record.
TEST_F(ProgramSessionFixture, ADoubaoServiceThatRepeatsThePersonalKeyAcrossABreakOrAnInvalidByteNeverShowsIt) {
    const std::string key = "sk-doubao-7Q9wE3rT5yU1";
    const std::string says = "invalid api key sk-doubao-7Q9wE3rT\r\n5yU1; sk-doubao-7Q9\uFFFDwE3rT5yU1; "
                             "key=\"quoted-secret-value 9\"";
    expect_a_repeating_doubao_never_shows(*this, key, {"7Q9wE3rT", "wE3rT5yU1", "5yU1", "quoted-secret-value"}, says,
                                          "{\"error\":{\"message\":\"k sk-doubao-7Q9wE3rT\r\n5yU1 and sk-doubao-7Q9\xFF"
                                          "wE3rT5yU1 and key=\\\"quoted-secret-value 9\\\"\"}}");
}

// A meeting whose connection was reset after the service had answered read "Speaking: socket
// read failed", in English in both languages, under "Couldn't connect to" and "Check service and
// key". It is told as the connection that broke, in the interface language, until the next start.
TEST_F(ProgramSessionFixture, AConnectionResetAfterTheServiceAnsweredIsToldAsABrokenConnection) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    ASSERT_TRUE(fake->tell("reset"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE reset sessions=1\n"); }, 30s)) << fake->out();
    const fs::path chinese = daemon->folder() / "reset-zh";
    const fs::path english = daemon->folder() / "reset-en";
    control("wait status_text 连接失败 60000\nprint status_text\nprint notice_text\n" + switch_language_to(false) +
            "dump " + chinese.string() + "\n" + switch_language_to(true) + "dump " + english.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + english.string() + "\n")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "status_text"), "连接失败");
    EXPECT_EQ(printed(run.out(), "notice_text"), "我说：翻译服务连接已中断");
    // The session's own words stay in the log.
    EXPECT_NE(run.err().find("ORVANE_ENGINE direction_failed direction=Speak error="), std::string::npos) << run.err();

    expect_shown_texts(chinese, {"与 豆包同声传译 的连接已中断", "我说：翻译服务连接已中断", "连接已中断"},
                       {"无法连接到", "检查服务与密钥", "socket read failed", "Speaking"});
    expect_shown_texts(english,
                       {"The connection to Doubao Interpreter was interrupted",
                        "Speaking: The connection to the translation service was interrupted", "Connection lost"},
                       {"Couldn't connect", "Check service and key", "socket read failed", "我说"});

    // The next start takes the banner down.
    const fs::path again = daemon->folder() / "reset-again";
    control(press_start("Start again") + "wait status_text 会话已开始 60000\ndump " + again.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + again.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(again, {}, {"was interrupted", "Connection lost"});
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(60s));
}

// The caption texts drawn inside the caption list, by text, with their tops, from a dump. The
// list is the list node that holds the newest caption.
std::map<std::string, double> drawn_captions(const fs::path& folder, const std::string& newest) {
    const auto texts = nlohmann::json::parse(read_file(folder / "texts.json"));
    const auto inside = [](const nlohmann::json& entry, const std::array<double, 4>& box) {
        const double x = entry.at("x").get<double>();
        const double y = entry.at("y").get<double>();
        return x >= box[0] && y >= box[1] && x + entry.at("w").get<double>() <= box[0] + box[2] &&
               y + entry.at("h").get<double>() <= box[1] + box[3];
    };
    std::optional<std::array<double, 4>> list;
    for (const auto& node : nlohmann::json::parse(read_file(folder / "a11y.json"))) {
        if (node.at("role") != "list") continue;
        const std::array<double, 4> box{node.at("x"), node.at("y"), node.at("w"), node.at("h")};
        if (std::any_of(texts.begin(), texts.end(), [&](const auto& e) { return e.at("text") == newest && inside(e, box); })) {
            list = box;
        }
    }
    std::map<std::string, double> drawn;
    if (!list) return drawn;
    for (const auto& entry : texts) {
        const std::string text = entry.at("text");
        if (text.starts_with("Caption ") && inside(entry, *list)) drawn[text] = entry.at("y").get<double>();
    }
    return drawn;
}

// A meeting following its live captions at the newest of 200, the connection reset by the
// service: the view jumped to the first of them, its scroll bar at the top (the failure, written
// as the session no longer running and then failed, emptied the rows between its steps, and the
// caption list was built anew at its top). The captions read stay where they stood, in Chinese
// and in English.
TEST_F(ProgramSessionFixture, TheCaptionsBeingReadStayWhereTheyStoodWhenTheConnectionIsReset) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    // The meeting has gone on a while: 200 captions in the window, as the engine writes them.
    nlohmann::json rows = nlohmann::json::array();
    nlohmann::json times = nlohmann::json::array();
    for (int i = 0; i < 200; ++i) {
        rows.push_back({{"mine", i % 2 == 0},
                        {"original", "Caption " + std::to_string(i) + " of the meeting, said by one side of the call."},
                        {"time", "10:00"},
                        {"translation", "会议的第 " + std::to_string(i) + " 条字幕。"}});
        times.push_back("10:00");
    }
    const std::string newest = "Caption 199 of the meeting, said by one side of the call.";
    const std::string first = "Caption 0 of the meeting, said by one side of the call.";
    std::map<bool, fs::path> before;
    std::map<bool, fs::path> after;
    for (const bool english : {false, true}) {
        before[english] = daemon->folder() / (english ? "reading-en" : "reading-zh");
        after[english] = daemon->folder() / (english ? "reset-en" : "reset-zh");
    }
    control("set chat_rows " + rows.dump() + "\nset chat_view_rows " + times.dump() + "\n" + switch_language_to(false) +
            "dump " + before[false].string() + "\n" + switch_language_to(true) + "dump " + before[true].string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + before[true].string() + "\n")) << run.out() << run.err();
    ASSERT_TRUE(fake->tell("reset"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE reset sessions=1\n"); }, 30s)) << fake->out();
    control("wait status_text 连接失败 60000\n" + switch_language_to(false) + "dump " + after[false].string() + "\n" +
            switch_language_to(true) + "dump " + after[true].string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + after[true].string() + "\n")) << run.out() << run.err();
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        const auto reading = drawn_captions(before[english], newest);
        ASSERT_TRUE(reading.contains(newest)) << "the view follows the newest caption\n" << read_file(before[english] / "texts.json");
        ASSERT_GE(reading.size(), 3u);
        const auto kept = drawn_captions(after[english], newest);
        EXPECT_FALSE(kept.contains(first)) << "the view went to the first caption";
        for (const auto& [text, top] : reading) {
            SCOPED_TRACE(text);
            const auto found = kept.find(text);
            ASSERT_NE(found, kept.end()) << "no longer in view; shown: " << nlohmann::json(kept).dump();
            EXPECT_NEAR(found->second, top, 2);
        }
        // The failure is told by the chip and the line; the banner stands in the list's first row,
        // far above what the user reads, and a row scrolled away is not built.
        expect_shown_texts(after[english],
                           {english ? "Connection lost" : "连接已中断",
                            english ? "Speaking: The connection to the translation service was interrupted"
                                    : "我说：翻译服务连接已中断"},
                           {english ? "Connection failed" : "连接失败"});
    }
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));
}

}  // namespace
}  // namespace orvane
