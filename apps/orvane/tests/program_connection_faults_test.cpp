// The real program starts a meeting while its translation service cannot be reached: nothing
// accepts the connection, or the peer accepts it and never answers TLS. The window says so in
// the interface language, the system's own words stay in the log, and the start leaves nothing
// in the history lists, while its record keeps the failed bill.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
}  // namespace orvane
