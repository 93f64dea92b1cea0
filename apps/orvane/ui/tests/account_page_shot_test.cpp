// The settings dialog's Account and API usage page on the real window through orvane-ui-shot:
// the order of what it shows, what its buttons raise and report, in English and Chinese.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

Json node_named(const ShotRun& shot, const std::string& role, const std::string& name) {
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), role)) {
        if (node["name"] == name) return node;
    }
    return nullptr;
}

// Position of each of `wanted` in the visible texts, in the order given; -1 when absent.
std::vector<long> positions_of(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    std::vector<long> out;
    for (const auto& text : wanted) {
        const auto at = std::find(texts.begin(), texts.end(), text);
        out.push_back(at == texts.end() ? -1 : at - texts.begin());
    }
    return out;
}

TEST_F(ShotTool, AccountViewListsItsSectionsInOrder) {
    struct Case {
        const char* name;
        bool managed;
    };
    for (const Case& c : {Case{"managed", true}, Case{"personal", false}}) {
        SCOPED_TRACE(c.name);
        const auto shot = run_text(std::string(R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
            "managed_access": )") + (c.managed ? "true" : "false") + "}}",
                                   shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const auto texts = visible_texts(shot);
        std::vector<std::string> order{"Sign-in methods", "Google account", "Phone number", "Balance", "Service mode",
                                       c.managed ? "Orvane pay-as-you-go" : "Personal API mode", "API usage",
                                       "Services & keys", "Account information", "Account ID",
                                       "Sign out of this account"};
        auto at = positions_of(texts, order);
        // "Balance" also labels the price row of the session summary beneath the dialog; the
        // account card's heading comes after the phone number.
        const auto balance = at[2] < 0 ? texts.end() : std::find(texts.begin() + at[2], texts.end(), "Balance");
        at[3] = balance == texts.end() ? -1 : balance - texts.begin();
        // "API usage" is also the dialog's tab; the card's title comes after the service mode.
        const auto card_title = std::find(texts.begin() + at[5], texts.end(), "API usage");
        ASSERT_NE(card_title, texts.end());
        std::vector<long> found{at[0], at[1], at[2], at[3], at[4], at[5], card_title - texts.begin()};
        for (size_t i = 7; i < order.size(); ++i) found.push_back(at[i]);
        if (c.managed) {
            EXPECT_EQ(found[7], -1);
            found.erase(found.begin() + 7);
        }
        for (size_t i = 0; i < found.size(); ++i) EXPECT_GE(found[i], 0) << i;
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    }
}

// What each button of the account page raises, and where the settings and sign-in end up: one
// case per button, each its own test.
struct AccountButtonCase {
    const char* name;
    const char* main;
    const char* press;
    const char* calls;
    const char* state;

    friend void PrintTo(const AccountButtonCase& c, std::ostream* out) { *out << c.name; }
};

const AccountButtonCase kAccountButtonCases[] = {
    {"SignIn", R"({"settings_tab": 3, "sign_in_step": 2})", "Sign in", "load_sign_in_methods()\n",
     R"({"settings_tab": 3, "sign_in_open": true, "sign_in_step": 0})"},
    {"TopUp", R"({"settings_tab": 3, "signed_in": true})", "Top up", "start_recharge()\nsync_account()\n",
     R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"UseOwnApi", R"({"settings_tab": 3, "signed_in": true})", "Use own API", "set_access_mode(false)\n",
     R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"UseOrvane", R"({"settings_tab": 3, "signed_in": true, "managed_access": false})", "Use Orvane",
     "set_access_mode(true)\n", R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"Configure", R"({"settings_tab": 3, "signed_in": true, "managed_access": false})", "Configure", "",
     R"({"settings_tab": 0, "sign_in_open": false, "sign_in_step": 0})"},
    {"ViewUsage", R"({"settings_tab": 3, "signed_in": true})", "View usage", "sync_account()\n",
     R"({"settings_tab": 4, "sign_in_open": false, "sign_in_step": 0})"},
    {"SignOut", R"({"settings_tab": 3, "signed_in": true})", "Sign out", "sign_out()\n",
     R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"GoogleLink", R"({"settings_tab": 3, "signed_in": true})", "Link", "start_google_binding()\n",
     R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"PhoneLink", R"({"settings_tab": 3, "signed_in": true, "google_linked": true})", "Link",
     "begin_phone_binding()\n", R"({"settings_tab": 3, "sign_in_open": false, "sign_in_step": 0})"},
    {"OpenUsagePage", R"({"settings_tab": 4})", "Open usage page", "open_usage_page()\n",
     R"({"settings_tab": 4, "sign_in_open": false, "sign_in_step": 0})"},
};

class AccountPageButton : public ShotTool, public testing::WithParamInterface<AccountButtonCase> {};

TEST_P(AccountPageButton, RaisesItsCallback) {
    const AccountButtonCase& c = GetParam();
    Json main = Json::parse(c.main);
    main["settings_open"] = true;
    const auto shot = run_text(R"({"main": )" + main.dump() + R"(, "actions": [{"press_action": ")" + c.press +
                                   R"("}], "report": ["settings_tab", "sign_in_open", "sign_in_step"]})",
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), c.calls);
    EXPECT_EQ(shot.json("state.json"), Json::parse(c.state));
}

INSTANTIATE_TEST_SUITE_P(Buttons, AccountPageButton, testing::ValuesIn(kAccountButtonCases),
                         [](const testing::TestParamInfo<AccountButtonCase>& info) { return std::string(info.param.name); });

TEST_F(ShotTool, AccountIdCopyButtonInBothLanguages) {
    for (const char* lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        const std::string copy = std::string(lang) == "en" ? "Copy" : "复制";
        const auto shot = run_text(R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
            "account_id": "acc-42"}, "actions": [{"press_action": ")" + copy + R"("}]})",
                                   {QStringLiteral("--lang"), QString::fromLatin1(lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), "copy_text(\"acc-42\")\n");
        const Json button = node_named(shot, "button", copy);
        ASSERT_FALSE(button.is_null());
        EXPECT_EQ(button["w"], 76);
        EXPECT_EQ(button["h"], 30);
        EXPECT_TRUE(contains(visible_texts(shot), "acc-42"));
    }
}

// Assistive technology reads the insufficient-balance mark before "Top up", as it stands left
// of the button, and the label beside the copy glyph right after its button.
TEST_F(ShotTool, BalanceMarkAndCopyLabelAreReadInPlace) {
    const auto shot = run_text(R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
        "account_id": "acc-42", "balance_text": "¥ 0.40", "balance_insufficient": true}})",
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json tree = shot.json("a11y.json");
    const auto index_of = [&tree](const std::string& role, const std::string& name) {
        for (std::size_t i = 0; i < tree.size(); ++i) {
            if (tree[i]["role"] == role && tree[i]["name"] == name) return static_cast<long>(i);
        }
        return -1L;
    };
    const long balance = index_of("text", "¥ 0.40");
    const long mark = index_of("text", "Insufficient balance");
    const long top_up = index_of("button", "Top up");
    ASSERT_GE(balance, 0);
    EXPECT_LT(balance, mark);
    EXPECT_LT(mark, top_up);
    const long copy = index_of("button", "Copy");
    ASSERT_GE(copy, 0);
    ASSERT_LT(copy + 1, static_cast<long>(tree.size()));
    EXPECT_EQ(tree[copy + 1]["role"], "text");
    EXPECT_EQ(tree[copy + 1]["name"], "Copy");
}

TEST_F(ShotTool, UsageRecordsExpandTheirDetailsOnly) {
    const std::string records = R"([
        {"when": "2026-12-17 09:30:12 · Speak", "title": "Qwen · 1.00 minutes · Provider confirmed",
         "tokens": "120 Token", "detail": "qwen-live · 1.00 minutes · Provider confirmed\nInput: 80 · Output: 40"},
        {"when": "2026-12-16 14:02:45 · Listen", "title": "Doubao · 3.10 minutes · Provider confirmed",
         "tokens": "310 Token", "detail": "doubao-live · 3.10 minutes · Provider confirmed\nInput: 200 · Output: 110"}])";
    const std::string main = R"({"main": {"settings_open": true, "settings_tab": 4, "history_records": )" + records + "}";
    const auto before = run_text(main + "}", shot_test::kEnglish);
    ASSERT_TRUE(before.ended_as_expected);
    const auto texts = visible_texts(before);
    for (const char* text : {"2026-12-17 09:30:12 · Speak", "Qwen · 1.00 minutes · Provider confirmed", "120 Token",
                             "2026-12-16 14:02:45 · Listen", "Doubao · 3.10 minutes · Provider confirmed", "310 Token"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    for (const auto& text : texts) EXPECT_EQ(text.find("Input: "), std::string::npos) << text;
    const auto first_details = nodes_with_role(before.json("a11y.json"), "button");
    std::vector<Json> details_buttons;
    for (const auto& node : first_details) {
        if (node["name"] == "Token details") details_buttons.push_back(node);
    }
    ASSERT_EQ(details_buttons.size(), 2u);

    const auto after = run_text(main + R"(, "actions": [{"press_action": "Token details"}]})", shot_test::kEnglish);
    ASSERT_TRUE(after.ended_as_expected);
    EXPECT_EQ(after.file("calls.log"), "");
    EXPECT_TRUE(contains(visible_texts(after), "qwen-live · 1.00 minutes · Provider confirmed\nInput: 80 · Output: 40"));
    EXPECT_FALSE(contains(visible_texts(after), "doubao-live · 3.10 minutes · Provider confirmed\nInput: 200 · Output: 110"));
    const Json hide = node_named(after, "button", "Hide details");
    ASSERT_FALSE(hide.is_null());
    EXPECT_EQ(hide["y"], details_buttons[0]["y"]);
    const Json second = node_named(after, "button", "Token details");
    ASSERT_FALSE(second.is_null());
    // Two 12 px lines of details, 18 px each.
    EXPECT_EQ(second["y"].get<double>() - details_buttons[1]["y"].get<double>(), 14 + 2 * 18);
}

TEST_F(ShotTool, RechargeLinkPanelCopiesAndOpensAgain) {
    const std::string main = R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
        "recharge_url": "https://pay.example/r?o=1")";
    struct Case {
        const char* name;
        const char* extra;
        const char* press;
        const char* calls;
        const char* open_again_enabled;
    };
    for (const auto& c : std::vector<Case>{
             {"copy link", "", "Copy link", "copy_text(\"https://pay.example/r?o=1\")\n", "true"},
             {"open again", "", "Open again", "reopen_browser()\n", "true"},
             {"open again while an SMS request runs", R"(, "sms_busy": true)", "Open again", "", "false"},
         }) {
        SCOPED_TRACE(c.name);
        const auto shot = run_text(main + c.extra + R"(}, "actions": [{"press_action": ")" + c.press + R"("}]})", shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), c.calls);
        const Json field = node_named(shot, "text input", "Recharge link");
        ASSERT_FALSE(field.is_null());
        EXPECT_EQ(field["value"], "https://pay.example/r?o=1");
        EXPECT_EQ(field["h"], 38);
        EXPECT_EQ(node_named(shot, "button", "Open again")["enabled"], c.open_again_enabled);
        EXPECT_EQ(node_named(shot, "button", "Copy link")["enabled"], "true");
    }
}

}  // namespace

// A failed "Top up", a failed "Refresh" and a linked phone were answered in the status note at
// the column's end, below the part of the page the dialog shows, so the press seemed to do
// nothing. After the press the note's new text is scrolled into view, at the dialog's default
// size and in a small window.
TEST_F(ShotTool, TheStatusNoteShowsTheAnswerToAPressInView) {
    struct Case {
        const char* name;
        const char* main;    // beyond a signed-in account page
        const char* press;
        const char* answer;  // what the application writes back
        const char* shown;   // the note's text
    };
    const Case cases[] = {
        {"top up fails", "{}", "Top up", R"({"account_status_text": "服务请求失败：服务错误 404"})",
         "Service request failed: service error 404"},
        {"refresh fails", "{}", "Refresh", R"({"account_status_text": "INTERNAL: database down"})",
         "INTERNAL: database down"},
        {"phone linked", R"({"google_linked": true})", "Link",
         R"({"account_status_text": "已绑定手机号", "phone_linked": true})", "Phone number linked"},
    };
    for (const char* size : {"", "980x760"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (size[0] != '\0' ? std::string(" at ") + size : " at the default size"));
            Json main = Json::parse(c.main);
            main["settings_open"] = true;
            main["settings_tab"] = 3;
            main["signed_in"] = true;
            main["balance_text"] = "¥ 12.40";
            QStringList arguments = shot_test::kEnglish;
            if (size[0] != '\0') arguments += {QStringLiteral("--size"), QString::fromLatin1(size)};
            const auto shot = run_text(R"({"main": )" + main.dump() + R"(, "actions": [{"press_action": ")" + c.press +
                                           R"("}, {"set": )" + c.answer + "}]}",
                                       arguments);
            ASSERT_TRUE(shot.ended_as_expected);
            std::optional<QRectF> page;
            for (const ScrollingArea& area : scrolling_areas(shot)) {
                if (area.item.find("account_scroll") != std::string::npos) page = area.box;
            }
            ASSERT_TRUE(page.has_value()) << shot.file("scrolls.json");
            std::optional<QRectF> note;
            for (const auto& text : shot.json("texts.json")) {
                if (text["text"] == c.shown) note = QRectF(text["x"], text["y"], text["w"], text["h"]);
            }
            ASSERT_TRUE(note.has_value()) << shot.file("texts.json");
            EXPECT_TRUE(page->contains(*note)) << "the note at y " << note->y() << " to " << note->bottom()
                                               << ", the page shows y " << page->y() << " to " << page->bottom();
        }
    }
}

// A wheel turn that moves nothing is no move of the user's: Top up clicked at the page's top and
// the wheel turned up there, the answer still came below the fold (y 873 at 980x760), because
// the turn ended the following. Only a real move ends it.
TEST_F(ShotTool, AWheelTurnThatMovesNothingLeavesTheAnswerComingIntoView) {
    for (const char* size : {"", "980x760"}) {
        SCOPED_TRACE(size[0] != '\0' ? std::string("at ") + size : std::string("at the default size"));
        QStringList arguments = shot_test::kEnglish;
        if (size[0] != '\0') arguments += {QStringLiteral("--size"), QString::fromLatin1(size)};
        const auto shot = run_text(R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
            "balance_text": "¥ 12.40"}, "actions": [{"press_action": "Top up"}, {"wheel": [590, 300, 120]},
            {"wheel": [590, 300, 120]}, {"set": {"account_status_text": "服务请求失败：服务错误 404"}}]})",
                                   arguments);
        ASSERT_TRUE(shot.ended_as_expected);
        std::optional<ScrollingArea> page;
        for (const ScrollingArea& area : scrolling_areas(shot)) {
            if (area.item.find("account_scroll") != std::string::npos) page = area;
        }
        ASSERT_TRUE(page.has_value()) << shot.file("scrolls.json");
        std::optional<QRectF> note;
        for (const auto& text : shot.json("texts.json")) {
            if (text["text"] == "Service request failed: service error 404") {
                note = QRectF(text["x"], text["y"], text["w"], text["h"]);
            }
        }
        ASSERT_TRUE(note.has_value()) << shot.file("texts.json");
        EXPECT_TRUE(page->box.contains(*note)) << "the note at y " << note->y() << " to " << note->bottom()
                                               << ", the page shows y " << page->box.y() << " to "
                                               << page->box.bottom();
    }
}

// After one press the page followed its note for as long as the user did not scroll by the
// pointer: moved up by the keys (the focus reveal), the page was pulled back to the note by the
// next status text. Any move of the user's ends the following: Shift+Tab, the wheel, a drag and
// the scroll bar each leave the page where the user put it.
TEST_F(ShotTool, TheStatusNoteNoLongerPullsThePageOnceTheUserMovedIt) {
    struct Case {
        const char* name;
        const char* moves;  // after the answer was brought into view
    };
    const Case cases[] = {
        {"keys", R"({"key": "Shift+Tab"}, {"key": "Shift+Tab"})"},
        {"wheel", R"({"wheel": [590, 400, 1200]})"},
        {"drag", R"({"drag": [[590, 300], [590, 600]]})"},
        {"scroll bar", R"({"drag": [[871, 400], [871, 150]]})"},
    };
    // Top up pressed by the keyboard (Tab to it, Space), its answer, then the user's move and a
    // later status text.
    std::string press;
    for (int i = 0; i < 10; ++i) press += R"({"key": "Tab"}, )";
    press += R"({"key": "Space"}, {"set": {"account_status_text": "服务请求失败：服务错误 404"}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool later : {false, true}) {
            SCOPED_TRACE(later ? "after a later status text" : "after the move");
            const std::string actions =
                press + ", " + c.moves + (later ? R"(, {"set": {"account_status_text": "INTERNAL: database down"}})" : "");
            const auto shot = run_text(R"({"main": {"settings_open": true, "settings_tab": 3, "signed_in": true,
                "balance_text": "¥ 12.40"}, "actions": [)" + actions + "]}",
                                       QStringList(shot_test::kEnglish) << QStringLiteral("--size") << QStringLiteral("980x760"));
            ASSERT_TRUE(shot.ended_as_expected);
            const auto keys = shot.json("keys.json");
            ASSERT_GE(keys.size(), 11u);
            ASSERT_EQ(keys[10]["name"], "Top up") << shot.file("keys.json");
            std::optional<ScrollingArea> page;
            for (const ScrollingArea& area : scrolling_areas(shot)) {
                if (area.item.find("account_scroll") != std::string::npos) page = area;
            }
            ASSERT_TRUE(page.has_value()) << shot.file("scrolls.json");
            const std::string shown = later ? "INTERNAL: database down" : "Service request failed: service error 404";
            std::optional<QRectF> note;
            for (const auto& text : shot.json("texts.json")) {
                if (text["text"] == shown) note = QRectF(text["x"], text["y"], text["w"], text["h"]);
            }
            ASSERT_TRUE(note.has_value()) << shot.file("texts.json");
            EXPECT_FALSE(page->box.intersects(*note)) << "the page was pulled to the note at y " << note->y()
                                                      << "; it shows y " << page->box.y() << " to "
                                                      << page->box.bottom() << ", scrolled by " << page->content_y;
            EXPECT_LT(page->content_y, 200) << "the user moved the page up from the note";
        }
    }
}
