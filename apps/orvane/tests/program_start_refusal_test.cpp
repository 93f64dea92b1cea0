// A start that the account's balance refuses, in the real program: Settings opens on the
// account page with the focus inside it, and Escape closes it as it closes a Settings the user
// opened, the focus back in the window behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using program_test::press;
using program_test::press_keys;

struct ProgramStartRefusal : program_test::MeetingProgramFixture {
    // Signed in with nothing left to spend.
    std::string fake_account_routes() const override {
        const nlohmann::json profile = nlohmann::json::parse(R"({
            "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
            "user": {"id": "fake-user", "display_name": "Fake User", "login_methods": ["sms"]},
            "device_session_id": "fake-device-session",
            "wallet": {"currency": "CNY", "balance_micro": 0, "reserved_micro": 0, "debt_micro": 0, "available_micro": 0},
            "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
            "model_prices": {
              "doubao": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
              "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}})");
        return nlohmann::json{{"GET /v1/me", nlohmann::json::array({{{"status", 200}, {"json", profile}}})}}.dump();
    }
};

// Once Settings was opened by the refusal and did not close on Escape, where it closes when the
// user opened it. Each way in, the same keys close it.
TEST_F(ProgramStartRefusal, SettingsOpenedByAnInsufficientBalanceClosesOnEscape) {
    struct Case {
        const char* name;
        std::string opens;   // the user's steps that bring Settings up on the account page
        const char* notice;  // the notice line then
    };
    const Case cases[] = {
        {"Start refused for the balance", press("Start"), "余额不足"},
        {"the account opened by the user", press("Fake User"), ""},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"doubao\"\naccess_mode = \"managed\"\naccess_mode_user_selected = true\n"
            << "direction = \"zh-en\"\nmic_source = \"uid:E2EMic.capture\"\nlisten_source = \"off\"\n"
            << "ui_language = \"en\"\nonboarding_complete = true\nconfiguration_coach_complete = true\n";
        program_test::ProgramRun run({});
        ASSERT_TRUE(run.started());
        const auto open = daemon->folder() / ("open-" + std::to_string(++runs));
        const auto closed = daemon->folder() / ("closed-" + std::to_string(runs));
        // The account's answers so far: the opening asks for the account once more, and Escape
        // comes once that answer has reached the page, as a user's would.
        control("wait signed_in true 30000\nwait balance_insufficient true 30000\nwait audio_ready true 30000\n"
                "print balance_insufficient\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST balance_insufficient=")) << run.out();
        const auto profile_reads = [&] { return program_test::count_of(fake->out(), "FAKE account GET /v1/me\n"); };
        const std::size_t reads_before = profile_reads();
        control(c.opens + "wait settings_open true 10000\nwait settings_tab 3 10000\nprint notice_text\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=")) << run.out();
        ASSERT_TRUE(test::wait_until([&] { return profile_reads() > reads_before; }, 30s, "the account asked again"))
            << fake->out();
        control("print account_status_text\ndump " + open.string() + "\n" + press_keys("Escape") +
                "wait settings_open false 10000\ndump " + closed.string() + "\nprint settings_open\nquit\n");
        ASSERT_TRUE(run.expect_end(90s)) << run.out() << run.err_tail();
        const std::string out = run.out();
        EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
        EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
        EXPECT_EQ(program_test::printed(out, "settings_open"), "false") << out;
        EXPECT_EQ(program_test::printed(out, "notice_text"), c.notice) << out;
        // The dialog holds the focus while it is open, and gives it back to the window behind.
        const nlohmann::json focus_open = nlohmann::json::parse(program_test::read_file(open / "focus.json"));
        const nlohmann::json focus_closed = nlohmann::json::parse(program_test::read_file(closed / "focus.json"));
        EXPECT_EQ(focus_open.value("child", ""), "SettingsDialog") << focus_open.dump();
        EXPECT_EQ(focus_closed.value("child", ""), "AppShell") << focus_closed.dump();
    }
}

}  // namespace
}  // namespace orvane
