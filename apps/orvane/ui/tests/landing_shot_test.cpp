// The signed-out landing page in the real window, driven by orvane-ui-shot: the texts and
// button faces a signed-out user meets, the language switch, the sign-in actions and the
// typed phone number, in both languages and both themes.
#include <ostream>
#include <string>
#include <vector>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

const QStringList kLandingEnglish{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"), QStringLiteral("1280x880")};
const QStringList kLandingChinese{QStringLiteral("--lang"), QStringLiteral("zh"), QStringLiteral("--size"), QStringLiteral("1280x880")};

std::vector<Json> buttons(const ShotRun& shot) { return nodes_with_role(shot.json("a11y.json"), "button"); }

Json button_named(const ShotRun& shot, const std::string& name) {
    for (const auto& node : buttons(shot)) {
        if (node["name"] == name) return node;
    }
    return nullptr;
}

TEST_F(ShotTool, LandingShowsHeaderHeroDemoAndSignInColumn) {
    const auto shot = run_shot("landing/signed_out.json", kLandingEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const std::string expected :
         {"Orvane", "LIVE TRANSLATION", "VOICE CONNECTS US", "Different languages.", "One conversation.",
          "Make every word understood.\nTwo-way translation, from meetings to in-person conversations.", "Meetings",
          "In person", "You · 中文", "Partner · English", "ZH → EN", "EN → ZH", "ORVANE", "ZH", "EN",
          "我们来讨论一下新项目。", "Receiving speech…", "Sounds good. Where should we start?", "Translation ready",
          "好的，我们从哪里开始？", "01", "Receive", "02", "Translate", "03", "Respond", "DEMO",
          "Two-way voice translation", "Original + translation", "YOUR NEXT CONVERSATION", "Welcome to Orvane",
          "Sign in. Start a conversation.", "G", "Continue with Google",
          "Sign in securely in your system browser. Orvane never receives your Google password.", "or use your phone",
          "Phone number", "+86", "Enter phone number", "Verification code", "6-digit code", "Send code", "Sign in",
          "Your carrier may charge for verification messages.", "Secure sign-in · Google or phone verification",
          "简体中文"}) {
        EXPECT_TRUE(contains(texts, expected)) << expected;
    }
    EXPECT_FALSE(contains(texts, "Cancel sign-in"));
    EXPECT_FALSE(contains(texts, "Let’s talk about the new project."));

    std::vector<std::string> names;
    for (const auto& node : buttons(shot)) names.push_back(node["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"简体中文", "Meetings", "In person", "Pause demo", "Continue with Google",
                                               "Send code", "Sign in"}));
    EXPECT_EQ(button_named(shot, "Continue with Google")["enabled"], "true");
    // SMS sign-in is not offered until the service says so.
    EXPECT_EQ(button_named(shot, "Send code")["enabled"], "false");
    EXPECT_EQ(button_named(shot, "Sign in")["enabled"], "false");
    const Json language = button_named(shot, "简体中文");
    EXPECT_EQ(language["x"], 1124.0);
    EXPECT_EQ(language["y"], 16.0);
    EXPECT_EQ(language["w"], 108.0);
    EXPECT_EQ(language["h"], 44.0);

    const auto chinese = run_shot("landing/signed_out.json", kLandingChinese);
    ASSERT_TRUE(chinese.ended_as_expected);
    const Json english_button = button_named(chinese, "English");
    EXPECT_EQ(english_button["x"], 1129.0);
    EXPECT_EQ(english_button["y"], 16.0);
    EXPECT_EQ(english_button["w"], 103.0);
    EXPECT_EQ(english_button["h"], 44.0);
    EXPECT_TRUE(contains(visible_texts(chinese), "欢迎使用 Orvane"));
}

// The landing page looks the same in either theme: one case per language, each its own test.
struct LandingLanguage {
    const char* lang;

    friend void PrintTo(const LandingLanguage& c, std::ostream* out) { *out << c.lang; }
};

class LandingInALanguage : public ShotTool, public testing::WithParamInterface<LandingLanguage> {};

TEST_P(LandingInALanguage, IgnoresTheTheme) {
    const char* lang = GetParam().lang;
    const QStringList common{QStringLiteral("--lang"), QString::fromLatin1(lang), QStringLiteral("--size"),
                             QStringLiteral("1280x880"), QStringLiteral("--theme")};
    const auto light = run_shot("landing/signed_out.json", common + QStringList{QStringLiteral("light")});
    const auto dark = run_shot("landing/signed_out.json", common + QStringList{QStringLiteral("dark")});
    ASSERT_TRUE(light.ended_as_expected);
    ASSERT_TRUE(dark.ended_as_expected);
    EXPECT_EQ(light.file("texts.json"), dark.file("texts.json"));
    EXPECT_EQ(light.file("a11y.json"), dark.file("a11y.json"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LandingInALanguage, testing::Values(LandingLanguage{"en"}, LandingLanguage{"zh"}),
                         [](const testing::TestParamInfo<LandingLanguage>& info) { return std::string(info.param.lang); });

TEST_F(ShotTool, LandingLanguageButtonSwitchesBothWays) {
    const auto shot = run_shot("landing/language_switch.json", kLandingChinese);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "load_sign_in_methods()\nset_ui_language(true)\nset_ui_language(false)\n");
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["english_ui"], false);
    EXPECT_EQ(state["phone_number_input"], "13800138000");

    const auto from_english = run_shot("landing/language_switch_from_english.json", kLandingEnglish);
    ASSERT_TRUE(from_english.ended_as_expected);
    EXPECT_EQ(from_english.file("calls.log"), "load_sign_in_methods()\nset_ui_language(false)\nset_ui_language(true)\n");
    EXPECT_EQ(from_english.json("state.json")["english_ui"], true);
}

TEST_F(ShotTool, LandingSignInActionsReachTheWindow) {
    struct Case {
        const char* scenario;
        const char* calls;
        const char* account_status;
        const char* sms_status;
    };
    for (const auto& c : std::vector<Case>{{"landing/send_code.json", "send_sign_in_sms_code()\n", "", "x"},
                                           {"landing/google.json", "start_google_sign_in()\n", "登录成功", ""},
                                           {"landing/verify_return.json", "verify_sign_in_sms_code()\n", "", "x"},
                                           {"landing/cancel.json", "cancel_sign_in()\n", nullptr, nullptr}}) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run_shot(c.scenario, kLandingEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), std::string("load_sign_in_methods()\n") + c.calls);
        if (c.account_status == nullptr) continue;
        const Json state = shot.json("state.json");
        EXPECT_EQ(state["account_status_text"], c.account_status);
        EXPECT_EQ(state["sms_status_text"], c.sms_status);
    }
}

TEST_F(ShotTool, LandingPhoneNumberLivesInTheWindow) {
    const auto shot = run_shot("landing/type_phone_number.json", kLandingEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["phone_number_input"], "13800138000");
    EXPECT_EQ(state["phone_prefix_input"], "+86");
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "+86"));
    // Signed in and out again: the new page shows the same number.
    EXPECT_TRUE(contains(texts, "13800138000"));
}

}  // namespace

namespace {

// "Try again" of the sign-in methods stood under the status line whenever the account status
// said they could not be loaded, also while the line showed an SMS status in its place. It
// stands only beside that failure itself, on the signed-out page and on the sign-in card.
TEST_F(ShotTool, TryAgainStandsOnlyBesideTheSignInMethodsFailure) {
    struct Case {
        const char* name;
        const char* main;  // beyond the failure on the account status line
        const char* line;  // what the status line shows
        bool retry;
    };
    const Case cases[] = {
        {"signed-out page", R"({"sign_in_required": true})",
         "Couldn't load the sign-in methods: Service request failed: service error 500", true},
        {"signed-out page, an SMS status", R"({"sign_in_required": true, "sms_status_text": "请输入有效的手机号"})",
         "Enter a valid phone number.", false},
        {"sign-in card", R"({"sign_in_open": true})",
         "Couldn't load the sign-in methods: Service request failed: service error 500", true},
        {"phone-linking card", R"({"signed_in": true, "sign_in_open": true, "sign_in_step": 2})",
         "Couldn't load the sign-in methods: Service request failed: service error 500", true},
        {"phone-linking card, an SMS status",
         R"({"signed_in": true, "sign_in_open": true, "sign_in_step": 2, "sms_status_text": "请输入有效的手机号"})",
         "Enter a valid phone number.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json main = Json::parse(c.main);
        main["account_status_text"] = "无法获取登录方式：服务请求失败：服务错误 500";
        const auto shot = run_text(R"({"main": )" + main.dump() + "}", kLandingEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const auto texts = visible_texts(shot);
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.line), texts.end()) << Json(texts).dump();
        EXPECT_EQ(!button_named(shot, "Try again").is_null(), c.retry) << Json(texts).dump();
    }
}

}  // namespace
