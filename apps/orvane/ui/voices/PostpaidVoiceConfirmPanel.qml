// The voice manager's inline confirmation before a postpaid voice is used for the first time:
// the slot-fee warning, the voice's name and "Cancel" / "Confirm and use". Both buttons clear
// the dialog's pending voice and hand the focus back to the list row; "Confirm and use" first
// asks for the voice. The buttons take the focus only through the dialog (stops 99 and 100).
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    // The VoiceManagerDialog: pending_postpaid_voice, pending_postpaid_label, querying_voices,
    // translation_running, card_width, focused_row, focus_zone, section_focus_target,
    // section_focus_request, focus_row(), query_voice_status().
    property var dialog: null

    readonly property bool confirm_enabled: !!dialog && !dialog.querying_voices && !dialog.translation_running
    readonly property bool cancel_focused: cancel_button.activeFocus
    readonly property bool confirm_focused: confirm_button.activeFocus
    readonly property int section_focus_request: dialog ? dialog.section_focus_request : 0
    readonly property real inner_width: Math.max((dialog ? dialog.card_width : 0) - 72, 0)

    function finish() {
        if (!root.dialog)
            return
        const dialog = root.dialog
        dialog.pending_postpaid_voice = ""
        dialog.focus_row(dialog.focused_row)
    }
    function cancel() {
        root.finish()
    }
    function confirm() {
        if (!root.confirm_enabled)
            return
        const dialog = root.dialog
        dialog.query_voice_status(dialog.pending_postpaid_voice, true)
        root.finish()
    }

    width: inner_width + 24
    height: 12 + warning.height + 8 + label_line.height + 8 + 36 + 12
    implicitWidth: Math.max(warning.implicitWidth, 228) + 24
    radius: Theme.length_8
    color: Theme.warning_tint_color

    Component.onCompleted: cancel_button.forceActiveFocus(Qt.OtherFocusReason)
    onSection_focus_requestChanged: {
        if (!root.dialog)
            return
        if (root.dialog.section_focus_target === 99)
            cancel_button.forceActiveFocus(Qt.OtherFocusReason)
        else if (root.dialog.section_focus_target === 100)
            confirm_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    onCancel_focusedChanged: {
        if (root.cancel_focused && root.dialog)
            root.dialog.focus_zone = 99
    }
    onConfirm_focusedChanged: {
        if (root.confirm_focused && root.dialog)
            root.dialog.focus_zone = 100
    }

    BodyText {
        id: warning
        objectName: "warning"
        x: 12
        y: 12
        width: root.inner_width
        height: implicitHeight
        text: Tr.t("首次正式合成将固定这个后付费音色并收取槽位费用。确认后，开始翻译会使用该音色。",
                   "The first formal synthesis locks this postpaid voice and incurs a slot fee. After confirmation, starting translation will use this voice.")
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.warning_text_color
    }

    Text {
        id: label_line
        objectName: "voice_label"
        x: 12
        y: warning.y + warning.height + 8
        width: root.inner_width
        text: root.dialog ? root.dialog.pending_postpaid_label : ""
        textFormat: Text.PlainText
        color: Theme.text_color
        font.pixelSize: Theme.length_14
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        objectName: "button_row"
        x: 12
        y: label_line.y + label_line.height + 8
        width: root.inner_width
        height: 36

        Button {
            id: cancel_button
            objectName: "cancel_button"
            x: Math.max(parent.width - 228, 0)
            width: 80
            height: 36
            kind: "secondary"
            label_size: Theme.length_14
            activeFocusOnTab: false
            text: Tr.t("取消", "Cancel")
            onClicked: root.cancel()
        }
        Button {
            id: confirm_button
            objectName: "confirm_button"
            x: cancel_button.x + 88
            width: 140
            height: 36
            kind: "primary"
            label_size: Theme.length_14
            activeFocusOnTab: false
            text: Tr.t("确认并使用", "Confirm and use")
            enabled: root.confirm_enabled
            onClicked: root.confirm()
        }
    }
}
