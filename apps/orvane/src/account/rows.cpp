#include "account/rows.hpp"

#include <fmt/format.h>

namespace orvane {

std::vector<SavedVoiceRow> voice_manager_qwen_rows(const Settings& settings, const QwenVoiceScope& scope) {
    std::vector<SavedVoiceRow> rows;
    rows.reserve(settings.qwen_clones.size());
    for (const SavedQwenVoice& saved : settings.qwen_clones) {
        const QwenClonedVoice& clone = saved.voice;
        SavedVoiceRow row;
        row.detail = fmt::format("{} · {}", clone.voice_id, clone.scope.workspace_id);
        row.key = clone.voice_id;
        row.name = saved.name;
        row.needs_confirmation = false;
        row.usable = clone.validate_for_scope(scope).has_value();
        row.selected = clone.voice_id == settings.selected_qwen_clone;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace orvane
