// Texts from outside the program as the real window shows them: an account profile whose name
// holds control characters, line breaks and a right-to-left override.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "orvane/core/display_text.hpp"
#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// NUL, BEL, ESC, a line break, a right-to-left override and U+2028 in the name.
constexpr char kRawName[] = "Fake\\u0000\\u0007\\u001b User\\n\\u202eAdmin\\u2028Team";
constexpr char kShownName[] = "Fake User Admin Team";

struct ProgramOutsideTexts : MeetingProgramFixture {
    std::string fake_account_routes() const override {
        const nlohmann::json profile = nlohmann::json::parse(std::string(R"({
            "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
            "user": {"id": "fake-user", "display_name": ")") + kRawName + R"(", "login_methods": ["sms"],
                     "phone_masked": "+86\u202e138****0000"},
            "device_session_id": "fake-device-session",
            "wallet": {"currency": "CNY", "balance_micro": 100000000, "reserved_micro": 0, "debt_micro": 0,
                       "available_micro": 100000000},
            "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
            "model_prices": {
              "doubao": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
              "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}})");
        return nlohmann::json{{"GET /v1/me", nlohmann::json::array({{{"status", 200}, {"json", profile}}})}}.dump();
    }
};

// The name was kept and drawn as sent: the NUL as a box in the header, and the control
// channel's answers carried the NUL byte.
TEST_F(ProgramOutsideTexts, AProfileNameWithControlCharactersAndAnOverrideIsShownClean) {
    const fs::path shown = daemon->folder() / "shown";
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control(std::string("wait signed_in true 30000\nwait account_name ") + kShownName +
            " 30000\nprint account_name\ndump " + shown.string() +
            "\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    // An answer escapes what it cannot carry: a raw name would print as "Fake\u{0}…".
    EXPECT_EQ(printed(run.out(), "account_name"), kShownName) << run.out();
    EXPECT_EQ(run.out().find('\0'), std::string::npos);
    const std::vector<std::string> texts = shown_texts(shown);
    EXPECT_TRUE(any_contains(texts, kShownName)) << nlohmann::json(texts);
    for (const std::string& text : texts) EXPECT_TRUE(is_display_clean(text)) << display_escaped(text);
    // Every log line stays one clean line.
    const std::string err = run.err();
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size());
        const std::string line = err.substr(at, end - at);
        EXPECT_TRUE(is_display_clean(line)) << display_escaped(line);
        at = end + 1;
    }
}

}  // namespace
}  // namespace orvane
