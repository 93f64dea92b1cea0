#include "voices/voice_selection_labels.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "account/rows.hpp"
#include "bindings/voices/voice_pickers.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/ui/list_model.hpp"
#include "settings/voice_settings.hpp"

namespace orvane {
namespace {

template <class Entries, class KeyOf>
std::string chosen_clone_label(const Entries& entries, const std::string& selected, KeyOf key_of, bool english) {
    if (selected.empty()) return {};
    const auto found = std::ranges::find_if(entries, [&](const auto& entry) { return key_of(entry) == selected; });
    if (found != entries.end()) return found->name;
    return english ? "The saved voice is unavailable; choose another voice" : "已保存的音色不可用，请重新选择";
}

std::shared_ptr<ui::ListModel> saved_voice_rows_model(const std::vector<SavedVoiceRow>& rows) {
    // The roles the voice manager's rows read; `voice_id` is the row's key.
    auto model = ui::ListModel::make({QStringLiteral("detail"), QStringLiteral("voice_id"), QStringLiteral("name"),
                                      QStringLiteral("needs_postpaid_confirmation"), QStringLiteral("usable"),
                                      QStringLiteral("selected")});
    std::vector<ui::ListModel::Row> cells;
    cells.reserve(rows.size());
    for (const SavedVoiceRow& row : rows) {
        cells.push_back({QString::fromStdString(row.detail), QString::fromStdString(row.key),
                         QString::fromStdString(row.name), row.needs_confirmation, row.usable, row.selected});
    }
    model->set_rows(std::move(cells));
    return model;
}

}  // namespace

void show_voice_selection_error(ui::MainWindow& window, const Settings& settings) {
    publish_voice_options(window, settings);
    const bool english = window.get_english_ui();
    window.set_qwen_clone_name_text(chosen_clone_label(
        settings.qwen_clones, settings.selected_qwen_clone,
        [](const SavedQwenVoice& entry) -> const std::string& { return entry.voice.voice_id; }, english));
    window.set_doubao_clone_name_text(chosen_clone_label(
        settings.doubao_clones, settings.selected_doubao_clone,
        [](const SavedDoubaoVoice& entry) -> const std::string& { return entry.voice.speaker_id; }, english));
}

void refresh_voice_manager(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys) {
    const bool doubao = window.get_voice_provider_doubao();
    const auto& key = doubao ? keys.doubao : keys.qwen;
    window.set_voice_manager_key_configured(key && !utf8::trim(*key).empty());
    const QwenVoiceScope current{qwen_region_from_setting(settings.qwen_region),
                                 keys.qwen_workspace_id.value_or(std::string())};
    const auto rows = doubao ? build_doubao_clone_rows(settings) : voice_manager_qwen_rows(settings, current);
    window.set_voice_manager_rows(saved_voice_rows_model(rows));
    show_voice_selection_error(window, settings);
}

}  // namespace orvane
