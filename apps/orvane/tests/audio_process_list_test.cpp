// The list run of the audio host against the fake host: size limits while running and after
// the exit, the time limit, exit codes, and what may follow the array.
#include "workers/audio_process_list.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "fake_audio_host_support.hpp"

namespace orvane::workers {
namespace {

using namespace std::chrono_literals;

TEST(ProcessListRun, OutcomesOfTheHostTable) {
    struct Case {
        const char* name;
        const char* script;
        std::optional<std::size_t> rows;  // none: an error
        const char* error;                // exact text, or "" for any JSON reader message
    };
    const Case cases[] = {
        {"exactly 1 MiB", "list-bytes 1048576\n", 1, nullptr},
        {"one byte more after the exit", "list-bytes 1048577\n", std::nullopt, "audio process list exceeds size limit"},
        {"one byte more while running", "list-bytes 1048577\nsleep 20000\n", std::nullopt,
         "audio process list exceeds size limit"},
        {"exit code 3", "list-bytes 200\nexit 3\n", std::nullopt, "audio process list exited exit status: 3"},
        {"array then a line feed", "stdout []\\n\n", 0, nullptr},
        {"array then white space of every kind", "stdout []\\x20\\t\\r\\n\n", 0, nullptr},
        {"array then x", "stdout []x\n", std::nullopt, ""},
        {"not an array", "stdout {}\n", std::nullopt, ""},
        {"no output", "", std::nullopt, ""},
        {"standard error is not read", "stderr [1,2\nstdout []\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAudioHost host;
        host.script(c.script);
        const auto started = std::chrono::steady_clock::now();
        const auto result = run_audio_process_list(test::FakeAudioHost::program());
        // No case waits for the host's 20 s sleep (the error texts tell a refusal from the list's
        // own time limit); the bound leaves a busy machine room.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
        if (c.rows) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(result->size(), *c.rows);
        } else {
            ASSERT_FALSE(result);
            if (*c.error != '\0') {
                EXPECT_EQ(result.error(), c.error);
            } else {
                EXPECT_FALSE(result.error().empty());
            }
        }
        const auto runs = host.runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].argv, std::vector<std::string>{"--list"});
        EXPECT_TRUE(test::FakeAudioHost::gone(runs[0].pid));
    }
}

TEST(ProcessListRun, SleepingHostTimesOutAfterFiveSecondsAndIsGone) {
    test::FakeAudioHost host;
    host.script("list-bytes 100\nsleep 60000\n");
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_audio_process_list(test::FakeAudioHost::program());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "audio process list timed out");
    EXPECT_GE(elapsed, 5s);
    // Well before the host's own minute, with room for a busy machine's kill and reap.
    EXPECT_LT(elapsed, 20s);
    const auto runs = host.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(test::FakeAudioHost::gone(runs[0].pid));
}

TEST(ProcessListRun, TimeLimitCountsWholeSeconds) {
    EXPECT_FALSE(process_list_timed_out(4900ms, 5s));
    EXPECT_FALSE(process_list_timed_out(4999ms, 5s));
    EXPECT_TRUE(process_list_timed_out(5000ms, 5s));
}

TEST(ProcessListRun, MissingHostGivesTheSystemText) {
    const auto result = run_audio_process_list("/nonexistent/orvane-audio-host");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory");
}

TEST(ProcessRows, ReadsEveryFieldAndRefusesBadRows) {
    const auto rows = parse_process_rows(
        R"([{"id":"pid:7","label":"Meet","exe":"/opt/meet/meet","start_time":133000000000000000,"active":true},)"
        R"({"id":"pid:8","label":"Other","exe":"/x","start_time":null,"active":false}])");
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], (ProcessRow{"pid:7", "Meet", "/opt/meet/meet", 133000000000000000ull, true}));
    EXPECT_EQ((*rows)[1], (ProcessRow{"pid:8", "Other", "/x", std::nullopt, false}));
}

// One row among the list's other members, each case with the error it fails with (empty: reads).
TEST(ProcessRows, SkipUnknownKeysAndRefuseWrongValues) {
    const auto row = [](std::string extra) {
        return R"([{"id":"pid:7","label":"Meet","exe":"/m",)" + extra + R"("active":true}])";
    };
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        const char* name;
        std::string json;
        std::string error;
    };
    const Case cases[] = {
        {"active as text", R"([{"id":"pid:7","label":"Meet","exe":"/m","active":"yes"}])", "invalid type"},
        {"no id", R"([{"label":"Meet","exe":"/m","active":true}])", "missing field `id`"},
        {"negative start time", row(R"("start_time":-1,)"), "invalid value"},
        {"start time with a fraction", row(R"("start_time":1.0,)"), "invalid type"},
        {"start time with an exponent", row(R"("start_time":1e3,)"), "invalid type"},
        {"a second array after the list", "[] []", "trailing characters"},
        {"white space after the list", "[]\r\n\t ", ""},
        {"an unknown key of each kind", row(R"("a":{"b":[1,2.5]},"c":null,"d":"x","e":-1,)"), ""},
        // A repeated unknown key used to empty the whole list.
        {"an unknown key twice", row(R"("later":1,"later":{"x":2},)"), ""},
        {"a key twice inside an unknown value", row(R"("later":{"x":1,"x":2},)"), ""},
        {"a known key twice", row(R"("exe":"/n",)"), "duplicate field `exe`"},
        // The list and the row take two of the 127 levels.
        {"an unknown value 125 levels deep", row(R"("deep":)" + nested(125) + ","), ""},
        {"an unknown value 126 levels deep", row(R"("deep":)" + nested(126) + ","), "recursion limit exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = parse_process_rows(c.json);
        if (c.error.empty()) {
            EXPECT_TRUE(rows) << rows.error();
        } else {
            ASSERT_FALSE(rows);
            EXPECT_NE(rows.error().find(c.error), std::string::npos) << rows.error();
        }
    }
}

}  // namespace
}  // namespace orvane::workers
