// The Qwen workspace field of the Service page and the removal of a venue output row.
//
// Thread contract: UI thread only; nothing happens once the window is gone.
#pragma once

#include <string>

#include "bindings/meeting/meeting_bindings.hpp"

namespace orvane {

// qwen_workspace_state values.
inline constexpr int kWorkspaceAccepted = 0;
inline constexpr int kWorkspaceInvalid = 1;
inline constexpr int kWorkspaceSaveFailed = 2;

// check_qwen_workspace: a workspace id or a workspace address (trimmed; empty removes the
// workspace) is stored as the bare id in the settings and the provider keys and shown in the
// field; an invalid text or a failed save changes nothing and says so in qwen_workspace_state.
void on_check_qwen_workspace(const MeetingBindings& bindings, const std::string& text);
// parse_qwen_workspace_input: the workspace id the text holds, or the empty text.
std::string on_parse_qwen_workspace_input(const std::string& text);
// remove_venue_output: hands the removal of extra output `row` to the venue's edit function.
void on_remove_venue_output(const MeetingBindings& bindings, int row);

void install_workspace_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
