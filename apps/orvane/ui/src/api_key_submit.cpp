// The save of the API key dialog: the checks on the typed key and, for Qwen, on the workspace,
// then the key goes to the application's save handler and the dialog closes.
#include <QString>
#include <QTextBoundaryFinder>

#include "orvane/ui/main_window.hpp"

namespace orvane::ui {
namespace {

constexpr int kQwen = 3;
// A pasted key shorter than this (in user-perceived characters) is cut off.
constexpr int kShortestKey = 12;

constexpr std::string_view kIncompleteKey = "密钥看起来不完整，请检查是否整段粘贴";
constexpr std::string_view kBadWorkspace = "请输入北京业务空间 ID 或完整 API URL";
constexpr std::string_view kWorkspaceInvalid = "业务空间 ID 或北京 API URL 无效";
constexpr std::string_view kWorkspaceNotSaved = "业务空间保存失败，请重新保存";

// Extended grapheme clusters: an emoji of several code points, or a letter with its combining
// marks, is one character.
int grapheme_count(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace

void MainWindow::submit_api_key_dialog() {
    if (!read_Bool(Prop::signed_in)) return;
    const int service = read_Bool(Prop::api_key_dialog_for_venue) ? read_Int(Prop::venue_provider_index)
                                                                   : read_Int(Prop::provider_index);
    const std::string key = read_String(Prop::api_key_input);
    const QString typed = QString::fromStdString(key);
    // The save handler trims the key: white space alone would delete the stored key.
    const bool key_given = !typed.trimmed().isEmpty();
    if (!key_given && service != kQwen) return;
    if (key_given && grapheme_count(typed) < kShortestKey) {
        write_String(Prop::api_key_extra_input, kIncompleteKey);
        return;
    }
    if (service == kQwen) {
        const std::string workspace_text = read_String(Prop::api_key_dialog_workspace);
        const std::string workspace = parse_qwen_workspace_input_.raise(workspace_text);
        if (workspace.empty() && !workspace_text.empty()) {
            write_String(Prop::api_key_extra_input, kBadWorkspace);
            return;
        }
        check_qwen_workspace_.raise(workspace);
        const int state = read_Int(Prop::qwen_workspace_state);
        if (state != 0) {
            // The workspace row's own message for that state ("" for a state it does not name).
            write_String(Prop::api_key_extra_input, state == 1   ? kWorkspaceInvalid
                                                    : state == 2 ? kWorkspaceNotSaved
                                                                 : std::string_view());
            return;
        }
        write_String(Prop::qwen_workspace, workspace);
        write_String(Prop::api_key_dialog_workspace, read_String(Prop::qwen_workspace));
    }
    if (key_given) save_api_key_.raise(service, key);
    write_String(Prop::api_key_input, "");
    write_Bool(Prop::api_key_dialog_open, false);
}

}  // namespace orvane::ui
