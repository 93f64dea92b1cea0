// The Qwen workspace row of the Service page: label and hint on the left, a text field on the
// right that follows the window's `qwen_workspace` both ways. Every edit goes to the
// application at once (`check_qwen_workspace`), which keeps the ID (a pasted API URL becomes
// its ID) or answers with the message shown under the field.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property string label_text: Tr.t("空间 ID", "Workspace ID")
    readonly property string hint_text: Tr.t("可粘贴完整 API URL，自动提取 ID", "Paste a complete API URL to extract its workspace ID")
    readonly property real row_height: Rules.workspace_row_height(w ? w.qwen_workspace_state : 0, hint.implicitHeight)
    readonly property alias field: field

    implicitHeight: row_height
    height: row_height

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "label"
        y: 12
        width: root.width - 276
        height: 21
        text: root.label_text
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: hint
        objectName: "hint"
        y: 35
        width: root.width - 276
        height: implicitHeight
        text: root.hint_text
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    TextField {
        id: field
        objectName: "workspace_field"
        x: root.width - 260
        y: (root.height - 1 - height) / 2
        width: 260
        height: implicitHeight
        placeholder: Tr.t("空间 ID 或 API URL", "Workspace ID or API URL")
        accessible_label: root.label_text
        error_text: root.w ? root.w.qwen_workspace_message : ""
        read_only: !root.w || !root.w.signed_in
        onTextChanged: if (root.w && root.w.qwen_workspace !== text) root.w.qwen_workspace = text
        onEdited: (text) => { if (root.w) root.w.check_qwen_workspace(text) }
        // Both ways: typing replaces the field's text, which must not end its following of the
        // window's value.
        Binding {
            target: field
            property: "text"
            value: root.w ? root.w.qwen_workspace : ""
        }
    }
}
