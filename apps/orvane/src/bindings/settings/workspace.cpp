#include "bindings/settings/workspace.hpp"

#include "orvane/core/log.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/qwen_workspace.hpp"

namespace orvane {

void on_check_qwen_workspace(const MeetingBindings& bindings, const std::string& text) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    const std::string_view trimmed = utf8::trim(text);
    std::string id;
    if (!trimmed.empty()) {
        std::optional<std::string> parsed = parse_qwen_workspace_id(trimmed);
        if (!parsed) {
            window->set_qwen_workspace_state(kWorkspaceInvalid);
            return;
        }
        id = std::move(*parsed);
    }
    auto settings = lock_settings(*bindings.settings);
    Settings edited = settings->clone();
    edited.qwen_workspace_id = id;
    if (!save_in_place(bindings.save, edited)) {
        window->set_qwen_workspace_state(kWorkspaceSaveFailed);
        return;
    }
    *settings = std::move(edited);
    lock_provider_keys(*bindings.keys)->qwen_workspace_id = id.empty() ? std::nullopt : std::optional<std::string>(id);
    window->set_qwen_workspace_state(kWorkspaceAccepted);
    window->set_qwen_workspace(id);
}

std::string on_parse_qwen_workspace_input(const std::string& text) {
    return parse_qwen_workspace_id(utf8::trim(text)).value_or(std::string());
}

void on_remove_venue_output(const MeetingBindings& bindings, int row) {
    if (!bindings.window.upgrade() || !bindings.venue_edit) return;
    bindings.venue_edit(VenueEdit{VenueEdit::RemoveOutput, row, 0, 0});
}

void install_workspace_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_check_qwen_workspace([bindings](std::string text) { on_check_qwen_workspace(*bindings, text); });
    window.on_parse_qwen_workspace_input([](std::string text) { return on_parse_qwen_workspace_input(text); });
    window.on_remove_venue_output([bindings](int row) { on_remove_venue_output(*bindings, row); });
}

}  // namespace orvane
