// The voice manager's Qwen rows built from the saved clones.
#include "account/rows.hpp"

#include "orvane/providers/voice_validation.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

SavedQwenVoice clone(std::string name, std::string voice_id, QwenRegion region, std::string workspace) {
    SavedQwenVoice saved;
    saved.name = std::move(name);
    saved.voice.voice_id = std::move(voice_id);
    saved.voice.target_model = std::string(kQwenCloneTargetModel);
    saved.voice.scope = QwenVoiceScope{region, std::move(workspace)};
    return saved;
}

TEST(VoiceManagerQwenRows, NoClonesGiveNoRows) {
    EXPECT_TRUE(voice_manager_qwen_rows(Settings{}, QwenVoiceScope{}).empty());
}

TEST(VoiceManagerQwenRows, LabelsUsabilityAndSelection) {
    Settings settings;
    settings.qwen_clones = {clone("Ada", "voice-ada", QwenRegion::Beijing, "ws-1"),
                            clone("Empty", "voice-empty", QwenRegion::Beijing, ""),
                            clone("Elsewhere", "voice-intl", QwenRegion::Intl, "ws-1"),
                            clone("Twin", "voice-ada", QwenRegion::Beijing, "ws-1"),
                            clone("Case", "VOICE-ADA", QwenRegion::Beijing, "ws-1")};
    settings.selected_qwen_clone = "voice-ada";
    const QwenVoiceScope current{QwenRegion::Beijing, "ws-1"};

    const std::vector<SavedVoiceRow> rows = voice_manager_qwen_rows(settings, current);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (SavedVoiceRow{"voice-ada · ws-1", "voice-ada", "Ada", false, true, true}));
    // An empty workspace keeps the separator, its trailing space included.
    EXPECT_EQ(rows[1].detail, "voice-empty · ");
    EXPECT_FALSE(rows[1].usable);  // another scope
    EXPECT_FALSE(rows[1].selected);
    EXPECT_FALSE(rows[2].usable);  // another region, still listed
    EXPECT_EQ(rows[2].name, "Elsewhere");
    EXPECT_TRUE(rows[3].selected);  // two clones with the selected id are both marked
    EXPECT_FALSE(rows[4].selected);  // letter case counts
    for (const SavedVoiceRow& row : rows) EXPECT_FALSE(row.needs_confirmation);
}

}  // namespace
}  // namespace orvane
