// The API key dialog's Qwen workspace field: shown as typed, following the window's
// `api_key_dialog_workspace` both ways; an edit clears the dialog's message. Enter does
// nothing here.
import QtQuick
import Orvane.Ui

TextField {
    id: root

    property var window: null

    width: 402
    height: 38
    placeholder: Tr.t("空间 ID 或 API URL", "Workspace ID or API URL")
    accessible_label: Tr.t("空间 ID", "Workspace ID")
    onTextChanged: if (window && window.api_key_dialog_workspace !== text) window.api_key_dialog_workspace = text
    onEdited: if (window) window.api_key_extra_input = ""

    Binding {
        target: root
        property: "text"
        value: root.window ? root.window.api_key_dialog_workspace : ""
    }
}
