// The real program while the account service is down or failing: it answers 500, answers
// garbage, drops the connection, or takes 10 s. A stored sign-in is kept and shown as being
// restored, the check is tried again with a growing pause, and the window comes back signed in
// once the service answers; a start the profile check refuses names the account service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kRefreshRoute[] = "POST /v1/auth/refresh";
constexpr char kProfileRoute[] = "GET /v1/me";
constexpr char kRetrying[] = "账户服务暂不可用，正在重试…";
constexpr char kCapabilitiesRoute[] = "GET /v1/auth/capabilities";
constexpr char kMethodsUnavailable[] = "无法获取登录方式：服务请求失败：服务错误 500";

// The fake's own answers (its default routes), to put back after a fault.
const nlohmann::json kTokens = {
    {"status", 200},
    {"json", {{"access_token", "fake-access"}, {"refresh_token", "fake-refresh"}, {"expires_in_seconds", 3600}}}};
const nlohmann::json kProfile = {{"status", 200}, {"json", nlohmann::json::parse(R"({
    "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
    "user": {"id": "fake-user", "display_name": "Fake User", "login_methods": ["sms"]},
    "device_session_id": "fake-device-session",
    "wallet": {"currency": "CNY", "balance_micro": 100000000, "reserved_micro": 0, "debt_micro": 0,
               "available_micro": 100000000},
    "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
    "model_prices": {
      "doubao": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
      "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}})")}};

// The dumps of the window in Chinese, then in English, switched by the language button of the
// signed-in window or of the signed-out landing page.
std::string dumps_in_both_languages(const fs::path& chinese, const fs::path& english, bool landing) {
    return switch_language_to(false, landing) + "dump " + chinese.string() + "\n" + switch_language_to(true, landing) +
           "dump " + english.string() + "\n";
}

struct ProgramAccountFaults : MeetingProgramFixture {
    // The sealed login file of the fake's origin, as bytes.
    std::string stored_login() const {
        for (const auto& entry : fs::directory_iterator(config / "Orvane")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("auth") && name.ends_with(".dpapi")) return read_file(entry.path());
        }
        return {};
    }
    bool err_has(const ProgramRun& run, const std::string& text, std::chrono::seconds limit = 60s) const {
        return test::wait_until([&] { return run.err().find(text) != std::string::npos; }, limit);
    }

};

// The stored sign-in was shown as signed out ("未登录", "登录后开始翻译") with the service's raw
// status while the account service failed, and was only looked at again 30 s later.
// One fault of the service per case, each its own run of the program and its own test.
struct RestoreFault {
    const char* name;
    nlohmann::json answer;
    const char* logged;  // the check's own text, in the log line

    friend void PrintTo(const RestoreFault& fault, std::ostream* out) { *out << fault.name; }
};

class ProgramRestoreFaults : public ProgramAccountFaults, public ::testing::WithParamInterface<RestoreFault> {};

TEST_P(ProgramRestoreFaults, AStoredSignInIsKeptAndRestoredOnceTheServiceAnswersAgain) {
    const RestoreFault& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(answer(kRefreshRoute, nlohmann::json::array({fault.answer})));
    const std::string login_before = stored_login();
    ASSERT_FALSE(login_before.empty());
    const fs::path chinese = daemon->folder() / "zh";
    const fs::path english = daemon->folder() / "en";
    const fs::path restored = daemon->folder() / "restored";

    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control(std::string("wait account_status_text ") + kRetrying + " 30000\nprint signed_in\n" +
            dumps_in_both_languages(chinese, english, true));
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + english.string() + "\n")) << run.out() << run.err();
    // Tried again after 2 s, then after 4 s: the sign-in is kept all along.
    ASSERT_TRUE(err_has(run, std::string("ORVANE_AUTH restore_retry in_ms=2000 error=\"") + fault.logged + "\""))
        << run.err();
    ASSERT_TRUE(err_has(run, "ORVANE_AUTH restore_retry in_ms=4000 ")) << run.err();
    EXPECT_EQ(printed(run.out(), "signed_in"), "false");
    EXPECT_EQ(stored_login(), login_before) << "the stored sign-in is untouched";

    for (const auto& [folder, english_ui] : {std::pair{chinese, false}, std::pair{english, true}}) {
        SCOPED_TRACE(english_ui ? "English" : "Chinese");
        const std::vector<std::string> texts = shown_texts(folder);
        EXPECT_TRUE(any_contains(texts, english_ui ? "Restoring your session…" : "正在恢复登录状态…"))
            << nlohmann::json(texts);
        EXPECT_TRUE(any_contains(texts, english_ui ? "The account service is unavailable; retrying…" : kRetrying))
            << nlohmann::json(texts);
        for (const char* raw : {"Internal Server Error", "服务请求失败", "Service request failed", "服务返回的数据无效",
                                "服务端不可达", "cannot be reached", "未登录"}) {
            EXPECT_FALSE(any_contains(texts, raw)) << raw;
        }
    }

    // The service answers again: the next check restores the sign-in by itself.
    ASSERT_NO_FATAL_FAILURE(answer(kRefreshRoute, nlohmann::json::array({kTokens})));
    control("wait signed_in true 60000\nprint signed_in\nprint account_name\nprint account_status_text\n"
            "dump " + restored.string() + "\nquit\n");
    ASSERT_TRUE(run.expect_end(90s));
    EXPECT_EQ(printed(run.out(), "signed_in"), "true") << run.out();
    EXPECT_EQ(printed(run.out(), "account_name"), "Fake User");
    EXPECT_EQ(printed(run.out(), "account_status_text"), "");
    const std::vector<std::string> texts = shown_texts(restored);
    EXPECT_TRUE(any_contains(texts, "Fake User")) << nlohmann::json(texts);
    EXPECT_FALSE(any_contains(texts, "Restoring your session…"));
    EXPECT_FALSE(any_contains(texts, "The account service is unavailable; retrying…"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramRestoreFaults,
    ::testing::Values(
        RestoreFault{"ServerError", {{"status", 500}, {"body", "<html>Internal Server Error</html>"}},
                     "服务请求失败：服务错误 500"},
        RestoreFault{"Garbage", {{"status", 200}, {"body", "{\"access_token\": 12"}}, "服务返回的数据无效"},
        RestoreFault{"DroppedConnection", {{"status", 200}, {"drop", true}}, "Orvane 服务端不可达"}),
    [](const ::testing::TestParamInfo<RestoreFault>& info) { return std::string(info.param.name); });

// A slow service: the stored sign-in shows as being restored for as long as the check takes, and
// nothing is retried meanwhile.
TEST_F(ProgramAccountFaults, ASlowAccountServiceShowsTheRestoreUntilItAnswers) {
    nlohmann::json slow = kTokens;
    slow["delay_ms"] = 10000;
    ASSERT_NO_FATAL_FAILURE(answer(kRefreshRoute, nlohmann::json::array({slow})));
    const fs::path waiting = daemon->folder() / "waiting";
    const Clock::time_point started = Clock::now();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE account POST /v1/auth/refresh\n"); }, 30s)) << fake->out();
    control(switch_language_to(false, true) + "print signed_in\ndump " + waiting.string() +
            "\nwait signed_in true 60000\nprint signed_in\nprint account_status_text\nquit\n");
    ASSERT_TRUE(run.expect_end(90s));
    EXPECT_GE(Clock::now() - started, 10s);
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_TEST signed_in=false\n"), std::string::npos) << out;
    EXPECT_EQ(printed(out, "signed_in"), "true") << out;
    EXPECT_EQ(printed(out, "account_status_text"), "");
    const std::vector<std::string> texts = shown_texts(waiting);
    EXPECT_TRUE(any_contains(texts, "正在恢复登录状态…")) << nlohmann::json(texts);
    EXPECT_FALSE(any_contains(texts, kRetrying));
    EXPECT_EQ(run.err().find("ORVANE_AUTH restore_retry"), std::string::npos) << run.err();
}

// A start whose profile check failed read as a translation "连接失败" under "无法连接到 豆包…".
// With a personal key the start still needs the account's profile, so it is refused, naming the
// account service; once the service answers again the next start runs.
TEST_F(ProgramAccountFaults, AStartTheProfileCheckRefusesNamesTheAccountService) {
    const fs::path chinese = daemon->folder() / "refused-zh";
    const fs::path english = daemon->folder() / "refused-en";
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\nprint signed_in\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST signed_in=true\n")) << run.out() << run.err();

    ASSERT_NO_FATAL_FAILURE(
        answer(kProfileRoute, nlohmann::json::array({{{"status", 500}, {"body", "<html>Internal Server Error</html>"}}})));
    // A profile fetched less than 2 s before a start serves it without asking the service: the
    // sign-in's fetch is let age past that first (the wait only makes the cache older).
    control("sleep 2500\n" + press_start() +
            "wait status_text 访问校验失败 60000\nprint status_text\nprint notice_text\nprint translating\n"
            "print history_rows\nprint history_records\n" +
            dumps_in_both_languages(chinese, english, false));
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + english.string() + "\n")) << run.out() << run.err();
    const std::string out = run.out();
    EXPECT_EQ(printed(out, "status_text"), "访问校验失败") << out;
    EXPECT_EQ(printed(out, "notice_text"), "我说：账户服务校验失败：服务请求失败：服务错误 500");
    EXPECT_EQ(printed(out, "translating"), "false");
    EXPECT_EQ(printed(out, "history_rows"), "[]");
    EXPECT_EQ(printed(out, "history_records"), "[]");
    EXPECT_EQ(fake->out().find("FAKE doubao start"), std::string::npos) << "no translation session was opened";
    for (const auto& [folder, english_ui] : {std::pair{chinese, false}, std::pair{english, true}}) {
        SCOPED_TRACE(english_ui ? "English" : "Chinese");
        const std::vector<std::string> texts = shown_texts(folder);
        EXPECT_TRUE(any_contains(texts, english_ui ? "Account service check failed" : "账户服务校验失败"))
            << nlohmann::json(texts);
        // Not a failed connection to the translation service.
        EXPECT_FALSE(any_contains(texts, english_ui ? "Couldn't connect to" : "无法连接到")) << nlohmann::json(texts);
        EXPECT_FALSE(any_contains(texts, english_ui ? "Connection failed" : "连接失败")) << nlohmann::json(texts);
        // The status line's English is the log's; the window says what it means.
        EXPECT_TRUE(any_contains(texts, english_ui ? "Service request failed: service error 500" : "服务请求失败：服务错误 500"))
            << nlohmann::json(texts);
        EXPECT_FALSE(any_contains(texts, "Internal Server Error")) << nlohmann::json(texts);
    }
    EXPECT_NE(run.err().find("ORVANE_ACCOUNT request_failed path=/v1/me status=\"500 Internal Server Error\"\n"),
              std::string::npos)
        << run.err();

    // The account service answers again: the next start runs.
    ASSERT_NO_FATAL_FAILURE(answer(kProfileRoute, nlohmann::json::array({kProfile})));
    control(press_start() + "wait status_text 会话已开始 60000\nprint status_text\n");
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
        << fake->out() << run.out() << run.err();
    ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=会话已开始\n")) << run.out() << run.err();
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

// With the service's sign-in methods unreadable the signed-out page kept the phone fields
// read-only and "Send code" and "Sign in" dimmed, and said nothing: the user could not sign in
// by phone and was not told why. Now the status line says so, "Try again" asks again, and an
// answer makes the form usable.
TEST_F(ProgramAccountFaults, SignInMethodsThatCannotBeLoadedAreToldAndAskedForAgain) {
    // Signed out: no stored sign-in.
    for (const auto& entry : fs::directory_iterator(config / "Orvane")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("auth") && name.ends_with(".dpapi")) fs::remove(entry.path());
    }
    ASSERT_TRUE(stored_login().empty());
    ASSERT_NO_FATAL_FAILURE(answer(kCapabilitiesRoute, nlohmann::json::array({{{"status", 500},
                                                                              {"body", "<html>Internal Server Error</html>"}}})));
    const fs::path chinese = daemon->folder() / "methods-zh";
    const fs::path english = daemon->folder() / "methods-en";
    const fs::path usable = daemon->folder() / "methods-usable";
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control(std::string("wait account_status_text ") + kMethodsUnavailable + " 30000\nprint sms_sign_in_offered\n" +
            dumps_in_both_languages(chinese, english, true));
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + english.string() + "\n")) << run.out() << run.err();
    EXPECT_EQ(printed(run.out(), "sms_sign_in_offered"), "false") << run.out();
    for (const auto& [folder, english_ui] : {std::pair{chinese, false}, std::pair{english, true}}) {
        SCOPED_TRACE(english_ui ? "English" : "Chinese");
        const std::vector<std::string> texts = shown_texts(folder);
        EXPECT_TRUE(any_contains(texts, english_ui
                                            ? "Couldn't load the sign-in methods: Service request failed: service error 500"
                                            : kMethodsUnavailable))
            << nlohmann::json(texts);
        EXPECT_TRUE(any_contains(texts, english_ui ? "Try again" : "重试")) << nlohmann::json(texts);
        EXPECT_FALSE(any_contains(texts, "Internal Server Error")) << nlohmann::json(texts);
    }

    // The route answers again; "Try again" asks, and the phone form takes a number.
    const std::size_t asked = count_of(fake->out(), "FAKE account GET /v1/auth/capabilities\n");
    ASSERT_NO_FATAL_FAILURE(
        answer(kCapabilitiesRoute, nlohmann::json::array({{{"status", 200}, {"json", {{"google", true}, {"sms", true}}}}})));
    control(press("Try again") + "wait sms_sign_in_offered true 30000\nprint account_status_text\n" +
            type_into("Phone number", "13800138000") + "print phone_number_input\ndump " + usable.string() + "\nquit\n");
    ASSERT_TRUE(run.expect_end(90s));
    EXPECT_GT(count_of(fake->out(), "FAKE account GET /v1/auth/capabilities\n"), asked) << fake->out();
    EXPECT_EQ(printed(run.out(), "account_status_text"), "") << run.out();
    EXPECT_EQ(printed(run.out(), "phone_number_input"), "13800138000") << run.out();
    const std::vector<std::string> texts = shown_texts(usable);
    EXPECT_FALSE(any_contains(texts, "Couldn't load the sign-in methods")) << nlohmann::json(texts);
    EXPECT_FALSE(any_contains(texts, "Try again")) << nlohmann::json(texts);
}

}  // namespace
}  // namespace orvane
