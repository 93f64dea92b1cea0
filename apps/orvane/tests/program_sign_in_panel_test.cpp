// The sign-in card over the signed-in window, as its user meets it in the real program: linking a
// phone number from the account page opens the card in its phone-linking form, a number that
// belongs to another account comes back from the account service as the red conflict line, and
// Cancel closes the card and leaves the next opening in the sign-in form.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_meeting_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace program_test;

constexpr char kConflictEnglish[] = "This phone number belongs to another account. Please link an unregistered phone number.";

// An account signed in with Google alone (so the phone row offers the only "Link"), whose
// service offers both sign-in methods and refuses the number to link as another account's.
struct ProgramSignInPanel : MeetingProgramFixture {
    std::string fake_account_routes() const override {
        const nlohmann::json profile = {
            {"api_version", 1}, {"minimum_client_version", "0.1.0"}, {"reserve_window_ms", 60000},
            {"billing_unit", "per_minute"},
            {"user", {{"id", "fake-user"}, {"display_name", "Fake User"}, {"login_methods", {"google"}}}},
            {"device_session_id", "fake-device-session"},
            {"wallet", {{"currency", "CNY"}, {"balance_micro", 100000000}, {"reserved_micro", 0}, {"debt_micro", 0},
                        {"available_micro", 100000000}}},
            {"service_price", {{"version", "fake-1"}, {"currency", "CNY"}, {"micro_per_minute_per_stream", 1000}}}};
        const auto answer = [](int status, nlohmann::json body) {
            return nlohmann::json::array({{{"status", status}, {"json", std::move(body)}}});
        };
        return nlohmann::json{
            {"GET /v1/me", answer(200, profile)},
            {"GET /v1/auth/capabilities", answer(200, {{"google", true}, {"sms", true}})},
            {"POST /v1/auth/bind/sms/send", answer(409, {{"code", "IDENTITY_CONFLICT"}, {"message", "taken"}})}}
            .dump();
    }
};

// The accessible node whose name is `name` in a dump's a11y.json.
nlohmann::json node_named(const fs::path& dump, const std::string& name) {
    for (const auto& node : nlohmann::json::parse(read_file(dump / "a11y.json"))) {
        if (node.at("name") == name) return node;
    }
    return nullptr;
}

// How many pixels of the node's box in the picture have exactly `colour`.
int pixels_of(const fs::path& png, const nlohmann::json& node, QRgb colour) {
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_FALSE(image.isNull()) << png;
    if (image.isNull() || node.is_null()) return 0;
    int count = 0;
    const int x0 = static_cast<int>(node.at("x").get<double>());
    const int y0 = static_cast<int>(node.at("y").get<double>());
    for (int y = y0; y < y0 + static_cast<int>(node.at("h").get<double>()) && y < image.height(); ++y) {
        for (int x = x0; x < x0 + static_cast<int>(node.at("w").get<double>()) && x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == colour) ++count;
        }
    }
    return count;
}

TEST_F(ProgramSignInPanel, LinkingAPhoneOfAnotherAccountShowsTheConflictInRedAndCancelCloses) {
    const fs::path opened = daemon->folder() / "opened";
    const fs::path refused = daemon->folder() / "refused";
    const fs::path picture = daemon->folder() / "refused.png";
    const ProgramRun& run = run_commands_to_quit(
        "wait signed_in true 30000\nwait google_linked true 30000\nwait sms_sign_in_offered true 30000\n" +
        press("Settings") + press("Account") + "wait settings_tab 3 10000\n" +
        scroll_to("Link") + press("Link") + "wait sign_in_open true 10000\nprint sign_in_step\ndump " +
        opened.string() + "\n" + type_into("Phone number", "13800138000") + press("Send code") +
        "wait sms_status_text 此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。 30000\nwait sms_busy false 10000\n"
        "dump " + refused.string() + "\nshot " + picture.string() + "\n" + press("Cancel") +
        "wait sign_in_open false 10000\nprint sign_in_step\nprint settings_open\nquit\n");
    expect_every_step_taken(run);
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_TEST sign_in_step=2\n"), std::string::npos) << out;

    // The phone-linking form: its title, caption and hint, no Google part.
    const std::vector<std::string> form = shown_texts(opened);
    for (const char* text : {"Link phone number", "Phone number to link", "A linking code will be sent to this phone number",
                             "Confirm link", "Send code", "Cancel"}) {
        EXPECT_TRUE(any_contains(form, text)) << text << "\n" << nlohmann::json(form);
    }
    EXPECT_FALSE(any_contains(form, "Continue with Google")) << nlohmann::json(form);
    EXPECT_FALSE(any_contains(form, "Link with Google")) << nlohmann::json(form);

    // The service's refusal as the phone notice shows it: the English conflict line, in red.
    EXPECT_TRUE(any_contains(shown_texts(refused), kConflictEnglish)) << read_file(refused / "texts.json");
    const nlohmann::json notice = node_named(refused, kConflictEnglish);
    ASSERT_FALSE(notice.is_null()) << read_file(refused / "a11y.json");
    EXPECT_GT(pixels_of(picture, notice, 0xDC2626), 20) << "the conflict line is drawn in the danger colour";

    // Cancel closed the card and left the sign-in form for the next opening; the settings stay.
    EXPECT_EQ(printed(out, "sign_in_step"), "0") << out;
    EXPECT_EQ(printed(out, "settings_open"), "true") << out;
}

// The service's sign-in methods cannot be read; the rest of the account service answers.
struct ProgramSignInPanelWithoutMethods : ProgramSignInPanel {
    std::string fake_account_routes() const override {
        nlohmann::json routes = nlohmann::json::parse(ProgramSignInPanel::fake_account_routes());
        routes["GET /v1/auth/capabilities"] =
            nlohmann::json::array({{{"status", 500}, {"body", "<html>Internal Server Error</html>"}}});
        return routes.dump();
    }
};

// Linking a phone while the service's sign-in methods could not be read, the card said only
// "SMS sign-in is unavailable" and offered no way to ask again. It says why and offers "Try
// again", as the signed-out page does; the answer makes the form usable and takes both away.
TEST_F(ProgramSignInPanelWithoutMethods, LinkingAPhoneSaysWhyTheMethodsAreMissingAndAsksAgain) {
    const fs::path failed = daemon->folder() / "failed";
    const fs::path usable = daemon->folder() / "usable";
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\n" + press("Settings") + press("Account") + "wait settings_tab 3 10000\n" +
            scroll_to("Link") + press("Link") +
            "wait sign_in_open true 10000\n"
            "wait account_status_text 无法获取登录方式：服务请求失败：服务错误 500 30000\ndump " +
            failed.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + failed.string() + "\n")) << run.out() << run.err();
    const std::vector<std::string> form = shown_texts(failed);
    EXPECT_TRUE(any_contains(form, "Couldn't load the sign-in methods: Service request failed: service error 500"))
        << nlohmann::json(form);
    EXPECT_TRUE(any_contains(form, "Try again")) << nlohmann::json(form);
    EXPECT_FALSE(any_contains(form, "Internal Server Error")) << nlohmann::json(form);

    const std::size_t asked = count_of(fake->out(), "FAKE account GET /v1/auth/capabilities\n");
    ASSERT_NO_FATAL_FAILURE(answer("GET /v1/auth/capabilities",
                                   nlohmann::json::array({{{"status", 200}, {"json", {{"google", true}, {"sms", true}}}}})));
    control(press("Try again") + "wait sms_sign_in_offered true 30000\nprint account_status_text\ndump " +
            usable.string() + "\n" + press("Cancel") + "wait sign_in_open false 10000\nquit\n");
    ASSERT_TRUE(run.expect_end(90s));
    EXPECT_GT(count_of(fake->out(), "FAKE account GET /v1/auth/capabilities\n"), asked) << fake->out();
    EXPECT_EQ(printed(run.out(), "account_status_text"), "") << run.out();
    const std::vector<std::string> answered = shown_texts(usable);
    EXPECT_TRUE(any_contains(answered, "A linking code will be sent to this phone number")) << nlohmann::json(answered);
    EXPECT_FALSE(any_contains(answered, "Couldn't load the sign-in methods")) << nlohmann::json(answered);
    EXPECT_FALSE(any_contains(answered, "Try again")) << nlohmann::json(answered);
}

}  // namespace
}  // namespace orvane
