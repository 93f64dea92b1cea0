// Modal children of the main window are modal for assistive technology and the pointer too: while
// one is open, the accessibility tree holds only its nodes, and hover behind its backdrop
// changes nothing.
#include <string>
#include <vector>

#include <QImage>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

class ModalChildren : public ShotTool {};

// Each modal child opened over the signed-in window by a walk scenario.
struct ModalCase {
    const char* scenario;
    const char* child;
};
const std::vector<ModalCase> kModalCases = {
    {"30-settings-general.json", "SettingsDialog"},
    {"49-device-dialog-listen.json", "AudioDeviceDialog"},
    {"40-voice-manager.json", "VoiceManagerDialog"},
    {"42-reference-audio-empty.json", "ReferenceAudioPage"},
    {"41-voice-creation-qwen.json", "VoiceCreationWizard"},
    {"46-api-key-dialog-empty.json", "ApiKeyDialog"},
    {"47-setup-example.json", "MeetingAppSetupExample"},
    {"49-install-prompt.json", "VirtualDeviceInstallPrompt"},
    {"50-installing-overlay.json", "InstallingVirtualDevicesOverlay"},
    {"48-history-delete-confirmation.json", "DeleteRecordDialog"},
    {"44-hifi-guide-step-0.json", "HifiCableSetupGuide"},
};

bool child_active(const Json& loaders, const std::string& name) {
    for (const auto& loader : loaders) {
        if (loader["name"] == name) return loader["active"].get<bool>();
    }
    return false;
}

// Pressing "Venue interpretation" or "Copy" through accessibility acted behind the settings
// dialog: the page's nodes were still offered.
TEST_F(ModalChildren, WithAModalChildOpenTheAccessibilityTreeHoldsOnlyItsNodes) {
    for (const auto& c : kModalCases) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run(std::string(ORVANE_UI_SHOTS_DIR) + "/walk/" + c.scenario, {QStringLiteral("--lang"), QStringLiteral("en")});
        ASSERT_EQ(shot.exit_code, 0) << shot.error_output;
        ASSERT_TRUE(child_active(shot.json("loaders.json"), "AppShell") || std::string(c.child) == "HifiCableSetupGuide");
        ASSERT_TRUE(child_active(shot.json("loaders.json"), c.child));
        const Json tree = shot.json("a11y.json");
        ASSERT_FALSE(tree.empty());
        for (const auto& node : tree) {
            EXPECT_EQ(node.value("child", std::string("(none)")), c.child) << node.dump();
        }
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

// Rows behind the dimmed backdrop lit up under the pointer.
TEST_F(ModalChildren, HoverBehindTheBackdropChangesNothing) {
    const std::string open = R"({"main": {"signed_in": true, "settings_open": true}, "actions": [)";
    const auto still = run_text(open + "]}");
    ASSERT_EQ(still.exit_code, 0) << still.error_output;
    // The navigation rail's rows and the session page's header lie behind the backdrop there.
    const auto hovered = run_text(open + R"({"hover": [40, 120]}, {"hover": [120, 170]}, {"hover": [700, 30]}]})");
    ASSERT_EQ(hovered.exit_code, 0) << hovered.error_output;
    const QImage before(QString::fromStdString((still.out / "shot.png").string()));
    const QImage after(QString::fromStdString((hovered.out / "shot.png").string()));
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before == after);

    // Without the dialog the same moves light the rows up: the points do meet hover targets.
    const std::string page = R"({"main": {"signed_in": true}, "actions": [)";
    const auto page_still = run_text(page + "]}");
    const auto page_hovered = run_text(page + R"({"hover": [40, 120]}, {"hover": [120, 170]}, {"hover": [700, 30]}]})");
    ASSERT_EQ(page_hovered.exit_code, 0) << page_hovered.error_output;
    EXPECT_FALSE(QImage(QString::fromStdString((page_still.out / "shot.png").string())) ==
                 QImage(QString::fromStdString((page_hovered.out / "shot.png").string())));
}

}  // namespace
