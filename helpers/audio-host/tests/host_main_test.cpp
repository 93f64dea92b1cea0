/*
 * Checks the audio host's argument parsing, exit codes and JSON output inside the test process,
 * without starting the program. The parsers are called directly and compared by value. Whole runs
 * go through host_main with services taken from a CaptureRig, whose out and err then hold what the
 * run wrote, so both streams can be compared to the byte.
 */
#include "host_main.hpp"

#include <gtest/gtest.h>

#include "capture_rig.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;

TEST(ParseHostArguments, ReadsEachCommand) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(*parse_host_arguments(Args{"--list"}), HostCommand{ListCommand{}});
    EXPECT_EQ(*parse_host_arguments(Args{"--help"}), HostCommand{HelpCommand{}});
    EXPECT_EQ(*parse_host_arguments(Args{"-h"}), HostCommand{HelpCommand{}});
    EXPECT_EQ(parse_host_arguments(Args{"--help", "--list"}).error().message, "unknown or duplicate argument")
        << "help is asked for alone";
    // The options may come in either order. The number keeps its value without the plus sign and
    // leading zeros, so "+0042" gives 42.
    EXPECT_EQ(*parse_host_arguments(Args{"--exclude-pids", "+0042", "--target", "system"}),
              HostCommand(CaptureCommand{SystemTarget{}, 42}));
    // The word after --expected-exe is its value even when it looks like a command, so "--list"
    // here is a path. Both numbers are the largest their types hold, 2^32 - 1 and 2^64 - 1.
    EXPECT_EQ(*parse_host_arguments(Args{"--expected-start", "18446744073709551615", "--expected-exe", "--list",
                                         "--target", "pid:4294967295", "--exclude-pids", "7"}),
              HostCommand(CaptureCommand{ProcessTarget{4294967295u, "--list", 18446744073709551615ull}, 7}));
    // The expected path is taken as written, spaces and case included.
    EXPECT_EQ(*parse_host_arguments(Args{"--target", "pid:9", "--exclude-pids", "7", "--expected-exe",
                                         " C:\\Program Files\\App.EXE ", "--expected-start", "1"}),
              HostCommand(CaptureCommand{ProcessTarget{9, " C:\\Program Files\\App.EXE ", 1}, 7}));
}

TEST(ParseU32Argument, FollowsTheNumberRules) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // One plus sign and leading zeros are accepted; a minus sign, blanks and other characters are
    // not. 4294967296 is 2^32, which must be refused, not wrapped to 0.
    const Case cases[] = {
        {"7", 7u},
        {"+7", 7u},
        {"007", 7u},
        {"+007", 7u},
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-5", std::nullopt},
        {"++5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5,6", std::nullopt},
        {"0x10", std::nullopt},
        {"\xEF\xBC\x95", std::nullopt},  // a full-width digit
    };
    for (const Case& c : cases) {
        // All cases share one expectation, so the trace tells which text failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_u32_argument(c.text), c.value);
    }
    EXPECT_EQ(parse_u64_argument("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(parse_u64_argument("18446744073709551616"), std::nullopt);
}

TEST(HostMain, TurnsAFailureIntoOneErrorLineAndExitCodeOne) {
    CaptureRig rig(platform::MemoryProcessLoopback::Script{});
    CaptureServices services = rig.services();
    const std::vector<std::string> args{"--target", "pid:5"};
    // The target is valid, but no --exclude-pids is given, so the run fails on its arguments.
    EXPECT_EQ(host_main(args, services), 1);
    EXPECT_EQ(rig.out.size(), 0u);
    EXPECT_EQ(
        rig.err.contents(),
        "{\"code\":\"capture_failed\",\"event\":\"error\",\"message\":\"one excluded parent PID is required\"}\n");
}

TEST(HostMain, ListsWithExitCodeZeroAndNothingOnStandardError) {
    CaptureRig rig(platform::MemoryProcessLoopback::Script{});
    CaptureServices services = rig.services();
    const std::vector<std::string> args{"--list"};
    EXPECT_EQ(host_main(args, services), 0);
    // The list ends at its bracket with no newline, unlike the error line.
    EXPECT_EQ(rig.out.contents(),
              R"([{"id":"pid:200","label":"meeting","exe":"/opt/Meeting App/meeting",)"
              R"("start_time":133000000000000000,"active":false}])");
    EXPECT_EQ(rig.err.size(), 0u);

    rig.processes.fail_audio_owners("enumerate audio streams: Connection refused (pulse error 6)");
    // This run writes to the same rig, so the check that standard error is empty has to come
    // before it.
    EXPECT_EQ(host_main(args, services), 1);
    EXPECT_EQ(rig.err_lines(), std::vector<std::string>{
                                   error_event_line("enumerate audio streams: Connection refused (pulse error 6)")});
}

TEST(HostEvents, AreCompactKeySortedJson) {
    EXPECT_EQ(format_event_line(),
              R"({"backend":"wasapi-process-loopback","channels":1,"event":"format",)"
              R"("sampleFormat":"s16le","sampleRate":48000})");
    EXPECT_NE(format_event_line().find("\"sampleRate\":48000"), std::string::npos);
    // Quotation mark, backslash and control characters are escaped; other text stays UTF-8.
    EXPECT_EQ(error_event_line("a \"b\" \\ \b\f\n\r\t\x01\x1f\x7f caf\xC3\xA9 /"),
              R"({"code":"capture_failed","event":"error","message":"a \"b\" \\ \b\f\n\r\t\u0001\u001f)"
              "\x7f caf\xC3\xA9 /\"}");
    EXPECT_NE(error_event_line("x").find("\"event\":\"error\""), std::string::npos);
}

}  // namespace
}  // namespace orvane::audio_host
