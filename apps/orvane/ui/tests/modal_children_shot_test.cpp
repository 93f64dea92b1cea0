// Modal children of the main window are modal for assistive technology and the pointer too: while
// one is open, the accessibility tree holds only its nodes, and hover behind its backdrop
// changes nothing.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>

#include "orvane/test/build_paths.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

class ModalChildren : public ShotTool {};

// Each modal child of the window, opened by a scenario file of the shots folder (most of them the
// walk's) or, where no file opens it, by the scenario's own text.
struct ModalCase {
    const char* child;
    const char* scenario;

    friend void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.child; }
};
const std::vector<ModalCase> kModalCases = {
    {"SettingsDialog", "walk/settings-general.json"},
    {"AudioDeviceDialog", "walk/device-dialog-listen.json"},
    {"PostpaidVoiceConfirmDialog",
     R"({"main": {"signed_in": true, "postpaid_voice_confirm_visible": true, "doubao_voice_reset_flag": true}})"},
    {"VoiceManagerDialog", "walk/voice-manager.json"},
    {"ReferenceAudioPage", "walk/reference-audio-empty.json"},
    {"VoiceCreationWizard", "walk/voice-creation-qwen.json"},
    {"ApiKeyDialog", "walk/api-key-dialog-empty.json"},
    {"MeetingAppSetupExample", "walk/setup-example.json"},
    {"VirtualDeviceInstallPrompt", "walk/install-prompt.json"},
    {"InstallingVirtualDevicesOverlay", "walk/installing-overlay.json"},
    {"DeleteRecordDialog", "walk/history-delete-confirmation.json"},
    // The compact sign-in panel, opened over the signed-in window.
    {"SignInPage", "sign_in_panel_step0.json"},
    {"HifiCableSetupGuide", "walk/hifi-guide-step-0.json"},
};

Json scenario_of(const ModalCase& c) {
    const std::string text = c.scenario;
    if (text.starts_with('{')) return Json::parse(text);
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/" + text);
    return Json::parse(in);
}

// The case's scenario with `moves` after its own actions.
std::string with_actions(const ModalCase& c, const Json& moves) {
    Json scenario = scenario_of(c);
    Json& actions = scenario["actions"];
    if (actions.is_null()) actions = Json::array();
    for (const auto& move : moves) actions.push_back(move);
    return scenario.dump();
}

// One case per modal child, each its own test with its own time limit: a child's shots take a
// few seconds, all of them together too long for a busy machine.
class EachModalChild : public ShotTool, public testing::WithParamInterface<ModalCase> {};

bool child_active(const Json& loaders, const std::string& name) {
    for (const auto& loader : loaders) {
        if (loader["name"] == name) return loader["active"].get<bool>();
    }
    return false;
}

// Pressing "Venue interpretation" or "Copy" through accessibility acted behind the settings
// dialog: the page's nodes were still offered.
TEST_P(EachModalChild, LeavesOnlyItsNodesInTheAccessibilityTree) {
    const ModalCase& c = GetParam();
    const auto shot = run_text(with_actions(c, Json::array()), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_EQ(shot.exit_code, 0) << shot.error_output;
    const Json loaders = shot.json("loaders.json");
    // The page is there behind the child (the Hi-Fi Cable guide's scenario opens it alone).
    ASSERT_TRUE(child_active(loaders, "AppShell") || std::string(c.child) == "HifiCableSetupGuide");
    ASSERT_TRUE(child_active(loaders, c.child));
    const Json tree = shot.json("a11y.json");
    ASSERT_FALSE(tree.empty());
    for (const auto& node : tree) {
        EXPECT_EQ(node.value("child", std::string("(none)")), c.child) << node.dump();
    }
}

TEST_F(ModalChildren, TheWholeWindowIsOfferedAgainOnceTheDialogCloses) {
    const auto shot = run_text(R"({"main": {"signed_in": true, "settings_open": true},
                                   "actions": [{"set": {"settings_open": false}}]})",
                               {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_EQ(shot.exit_code, 0) << shot.error_output;
    std::vector<std::string> names;
    for (const auto& node : shot.json("a11y.json")) {
        EXPECT_EQ(node.value("child", std::string()), "AppShell") << node.dump();
        names.push_back(node["name"]);
    }
    EXPECT_TRUE(contains(names, "Venue interpretation"));
}

// Rows behind the dimmed backdrop lit up under the pointer. The points are the navigation
// rail's rows (two pages and Settings) and the session page's header.
const Json kHoverMoves = Json::parse(R"([{"hover": [40, 120]}, {"hover": [120, 170]}, {"hover": [130, 850]},
                                         {"hover": [700, 30]}])");

// Without a modal child the same moves light the rows up: the points do meet hover targets.
TEST_F(ModalChildren, TheHoverPointsLightRowsOfThePageUp) {
    const std::string page = R"({"main": {"signed_in": true}})";
    const auto page_still = run_text(page);
    const auto page_hovered = run_text(R"({"main": {"signed_in": true}, "actions": )" + kHoverMoves.dump() + "}");
    ASSERT_EQ(page_hovered.exit_code, 0) << page_hovered.error_output;
    EXPECT_FALSE(QImage(QString::fromStdString((page_still.out / "shot.png").string())) ==
                 QImage(QString::fromStdString((page_hovered.out / "shot.png").string())));
}

TEST_P(EachModalChild, HoverBehindItsBackdropChangesNothing) {
    const ModalCase& c = GetParam();
    const auto still = run_text(with_actions(c, Json::array()));
    ASSERT_EQ(still.exit_code, 0) << still.error_output;
    const auto hovered = run_text(with_actions(c, kHoverMoves));
    ASSERT_EQ(hovered.exit_code, 0) << hovered.error_output;
    const QImage before(QString::fromStdString((still.out / "shot.png").string()));
    const QImage after(QString::fromStdString((hovered.out / "shot.png").string()));
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before == after);
}

INSTANTIATE_TEST_SUITE_P(Children, EachModalChild, testing::ValuesIn(kModalCases),
                         [](const testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.child); });

}  // namespace
