// The API key dialog's save on both windows: the refusals, the length check in user-perceived
// characters, and each answer of the Qwen workspace check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;
using test::Write;

// Expected when a key that isn't blank has fewer than twelve characters; a key of white space
// alone gives no message at all.
constexpr const char* kIncomplete = "密钥看起来不完整，请检查是否整段粘贴";
// Expected when the parser returns nothing for a workspace text that was typed. With the text and
// the key both empty, the save goes through instead.
constexpr const char* kBadWorkspace = "请输入北京业务空间 ID 或完整 API URL";

// An emoji of five code points (woman, joiner, woman, joiner, girl): one character.
const std::string kFamily = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
// "e" with a combining acute accent: one character of two code points.
const std::string kAccentedE = "e\xCC\x81";

// Eleven copies of kAccentedE make 11 characters but 22 code points and 33 bytes, so a length
// check that counted code points or bytes would let that key through.
std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// One row of the table: the window's state before the save, the answers the callbacks give, and
// what must hold afterwards.
struct SubmitCase {
    const char* name;
    // Written after the dialog has opened, so a workspace text given here replaces the one that
    // opening copied in.
    std::vector<Write> before;
    std::string key;
    // What the application's parser makes of the workspace text, and the state its check leaves.
    std::string parsed;
    // 0 accepts the workspace; 1 and 2 each keep the dialog open with a message of their own.
    int check_state = 0;
    // The callbacks with their arguments, compared as a whole list: order and number count, and an
    // empty list means that none may run.
    std::vector<std::string> raised;
    bool open_after = true;
    std::string message_after;
    // Empty skips both workspace comparisons at the end of the loop.
    std::string workspace_after;
};

class ApiKeySubmit : public test::WindowTest {};

// Each row gets its own window, recording callbacks and a single save. Keys are checked before the
// workspace: the row with the key "short" expects no parse call.
TEST_P(ApiKeySubmit, ChecksThenSavesAndCloses) {
    const std::vector<Write> doubao = {{Prop::signed_in, true}, {Prop::provider_index, 0}};
    // The typed "abc" differs from the parsed "ws1", so a row shows which of the two was checked
    // and stored.
    const std::vector<Write> qwen = {{Prop::signed_in, true}, {Prop::provider_index, 3},
                                     {Prop::api_key_dialog_workspace, QStringLiteral("abc")}};
    // Exactly at the limit: "sk-" and nine digits.
    const std::string twelve = "sk-123456789";
    // The rows sit on both sides of the twelve-character limit. "sk-1234567" has 10 characters, so
    // the family emoji makes 11 and is refused, though that is 15 code points; with one more digit
    // it makes 12 and is saved.
    const std::vector<SubmitCase> cases = {
        {"SignedOutDoesNothing", {{Prop::provider_index, 0}}, twelve, "", 0, {}, true, "", ""},
        {"AnEmptyKeyOutsideQwenDoesNothing", doubao, "", "", 0, {}, true, "", ""},
        {"WhiteSpaceAloneCountsAsEmpty", doubao, std::string(12, ' '), "", 0, {}, true, "", ""},
        {"ElevenAsciiCharactersAreIncomplete", doubao, "sk-12345678", "", 0, {}, true, kIncomplete, ""},
        {"TwelveAsciiCharactersAreSavedAsTyped", doubao, twelve, "", 0, {"save_api_key(0, sk-123456789)"}, false, "", ""},
        {"SurroundingSpacesCount", doubao, " sk-1234567 ", "", 0, {"save_api_key(0,  sk-1234567 )"}, false, "", ""},
        {"AnEmojiOfSeveralCodePointsIsOneCharacter", doubao, "sk-1234567" + kFamily, "", 0, {}, true, kIncomplete, ""},
        {"TwelveWithAnEmoji", doubao, "sk-12345678" + kFamily, "", 0,
         {"save_api_key(0, sk-12345678" + kFamily + ")"}, false, "", ""},
        {"ElevenLettersWithCombiningMarks", doubao, repeated(kAccentedE, 11), "", 0, {}, true, kIncomplete, ""},
        {"TwelveLettersWithCombiningMarks", doubao, repeated(kAccentedE, 12), "", 0,
         {"save_api_key(0, " + repeated(kAccentedE, 12) + ")"}, false, "", ""},
        {"QwenStateZeroStoresTheWorkspaceAndTheKey", qwen, twelve, "ws1", 0,
         {"parse_qwen_workspace_input(abc)", "check_qwen_workspace(ws1)", "save_api_key(3, sk-123456789)"}, false, "",
         "ws1"},
        {"QwenWithoutAKeyStoresTheWorkspaceAlone", qwen, "", "ws1", 0,
         {"parse_qwen_workspace_input(abc)", "check_qwen_workspace(ws1)"}, false, "", "ws1"},
        {"QwenStateOneKeepsItOpen", qwen, twelve, "ws1", 1,
         {"parse_qwen_workspace_input(abc)", "check_qwen_workspace(ws1)"}, true, "业务空间 ID 或北京 API URL 无效", ""},
        {"QwenStateTwoKeepsItOpen", qwen, twelve, "ws1", 2,
         {"parse_qwen_workspace_input(abc)", "check_qwen_workspace(ws1)"}, true, "业务空间保存失败，请重新保存", ""},
        {"QwenWorkspaceThatParsesToNothing", qwen, twelve, "", 0, {"parse_qwen_workspace_input(abc)"}, true,
         kBadWorkspace, ""},
        {"QwenIncompleteKeyIsCheckedFirst", qwen, "short", "ws1", 0, {}, true, kIncomplete, ""},
        {"QwenBothEmptyClearsTheWorkspace",
         {{Prop::signed_in, true}, {Prop::provider_index, 3}, {Prop::qwen_workspace, QStringLiteral("old")}}, "", "", 0,
         {"parse_qwen_workspace_input()", "check_qwen_workspace()"}, false, "", ""},
        {"TheVenueServiceDecides",
         {{Prop::signed_in, true}, {Prop::provider_index, 0}, {Prop::api_key_dialog_for_venue, true},
          {Prop::venue_provider_index, 3}, {Prop::api_key_dialog_workspace, QStringLiteral("abc")}},
         twelve, "ws1", 0,
         {"parse_qwen_workspace_input(abc)", "check_qwen_workspace(ws1)", "save_api_key(3, sk-123456789)"}, false, "",
         "ws1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, so no text, state or callback of the previous row remains.
        window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        // Opening copies the stored workspace into the dialog; the case's own texts come after.
        window->set_api_key_dialog_open(true);
        test::apply(*window, c.before);
        // Must follow the opening, which empties the key field.
        WindowAccess::write(*window, Prop::api_key_input, QString::fromStdString(c.key));
        // The callbacks hold this list and the row by reference, so they may run only within this
        // pass of the loop.
        std::vector<std::string> raised;
        MainWindow& w = *window;
        // Returns the row's answer whatever the text; the recorded argument shows what the dialog
        // passed.
        w.on_parse_qwen_workspace_input([&](std::string text) {
            raised.push_back("parse_qwen_workspace_input(" + text + ")");
            return c.parsed;
        });
        // Sets the state before it returns, because the expectations are read straight after the
        // save.
        w.on_check_qwen_workspace([&](std::string workspace) {
            raised.push_back("check_qwen_workspace(" + workspace + ")");
            w.set_qwen_workspace_state(c.check_state);
            // Only an accepted workspace is stored, so a refused one leaves the window's stored
            // value alone.
            if (c.check_state == 0) w.set_qwen_workspace(workspace);
        });
        // The recorded number shows whose key is saved: the venue row has provider 0 and venue
        // provider 3, and expects 3.
        w.on_save_api_key([&](int service, std::string key) {
            raised.push_back("save_api_key(" + std::to_string(service) + ", " + key + ")");
        });

        w.submit_api_key_dialog();

        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(test::value_of(w, Prop::api_key_dialog_open).toBool(), c.open_after);
        EXPECT_EQ(test::value_of(w, Prop::api_key_extra_input).toString().toStdString(), c.message_after);
        // A save that passes empties the key field; a refused one keeps the key as typed.
        EXPECT_EQ(test::value_of(w, Prop::api_key_input).toString().toStdString(), c.open_after ? c.key : "");
        if (!c.workspace_after.empty()) {
            // The window's stored value and the dialog's text must both end as the parsed
            // workspace, so "abc" has become "ws1" in the field too.
            EXPECT_EQ(w.get_qwen_workspace(), c.workspace_after);
            EXPECT_EQ(test::value_of(w, Prop::api_key_dialog_workspace).toString().toStdString(), c.workspace_after);
        }
    }
}

// The fields are filled with old text before the opening; otherwise the checks for empty ones
// would pass without anything having been cleared.
TEST_P(ApiKeySubmit, OpeningEmptiesTheKeyAndTheMessageAndCopiesTheWorkspace) {
    window->set_signed_in(true);
    window->set_qwen_workspace("llm-1");
    WindowAccess::write(*window, Prop::api_key_input, QStringLiteral("typed"));
    WindowAccess::write(*window, Prop::api_key_extra_input, QStringLiteral("old message"));
    window->set_api_key_dialog_open(true);
    EXPECT_EQ(test::value_of(*window, Prop::api_key_input).toString(), QString());
    EXPECT_EQ(test::value_of(*window, Prop::api_key_extra_input).toString(), QString());
    EXPECT_EQ(test::value_of(*window, Prop::api_key_dialog_workspace).toString(), QStringLiteral("llm-1"));
}

// Runs both tests once with each backend, so a difference between the two windows fails under that
// backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, ApiKeySubmit, testing::Values(Backend::headless, Backend::qml), test::backend_name);

}  // namespace
}  // namespace orvane::ui
