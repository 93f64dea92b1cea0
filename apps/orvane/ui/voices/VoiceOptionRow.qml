// One saved voice of the voice manager's list, 72 px high: its name, its detail (or an amber
// note when it does not fit the current service settings) and "Use this voice" / "In use".
// The row reports activations and focus; the dialog decides what they do.
import QtQuick
import Orvane.Ui
import "../private/keys.js" as KeyRules

Item {
    id: root

    // The voice: detail, voice_id, name, needs_postpaid_confirmation, usable, selected
    // (VoiceRules.voice_record).
    property var record: ({detail: "", voice_id: "", name: "", needs_postpaid_confirmation: false, usable: false,
                           selected: false})
    property int row_index: 0
    // False while the manager queries voices or a translation runs.
    property bool actions_allowed: true
    // The dialog's focus-request counter and whether its request names this row: each change of
    // the counter (and the row's creation after a first request) focuses a named row.
    property int focus_request: 0
    property bool focus_target: false

    // The button, Space or Return on the row, or the button's accessible action.
    signal activated()
    // The row or its button took the keyboard focus.
    signal focus_gained()

    readonly property bool button_enabled: actions_allowed && record.usable && !record.selected
    readonly property bool row_focused: row_focus.activeFocus && Window.activeFocusItem === row_focus
    readonly property real text_width: Math.max(width - 140, 0)

    function take_requested_focus() {
        if (root.focus_target)
            row_focus.forceActiveFocus(Qt.OtherFocusReason)
    }

    width: 50
    height: 72
    implicitHeight: 72

    onFocus_requestChanged: take_requested_focus()
    Component.onCompleted: {
        if (root.focus_request > 0)
            take_requested_focus()
    }

    Rectangle {
        objectName: "divider"
        y: 71
        width: root.width
        height: 1
        color: Theme.border_color
    }

    FocusScope {
        id: row_focus
        objectName: "row_focus"
        width: root.width
        height: 72

        onActiveFocusChanged: {
            if (activeFocus)
                root.focus_gained()
        }
        Keys.onPressed: (event) => {
            if (!KeyRules.is_activation(event)) {
                event.accepted = false
                return
            }
            event.accepted = true
            if (root.button_enabled)
                root.activated()
        }

        MouseArea {
            anchors.fill: parent
            onPressed: row_focus.forceActiveFocus(Qt.MouseFocusReason)
        }

        Rectangle {
            objectName: "row_focus_ring"
            x: 1
            y: 2
            width: Math.max(root.width - 18, 0)
            height: 68
            radius: 8
            color: Theme.transparent_color
            border.width: root.row_focused ? 2 : 0
            border.color: Theme.focus_ring_color
        }

        Item {
            objectName: "text_column"
            y: 12
            width: root.text_width
            height: 48

            Text {
                id: title
                objectName: "voice_title"
                width: parent.width
                text: root.record.name
                textFormat: Text.PlainText
                color: Theme.text_color
                font.pixelSize: Theme.length_14
                font.weight: Font.Medium
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "voice_note"
                y: title.implicitHeight + 4
                width: parent.width
                text: root.record.usable ? root.record.detail
                                         : Tr.t("与当前服务配置不兼容", "Incompatible with the current service settings")
                textFormat: Text.PlainText
                color: root.record.usable ? Theme.muted_color : Theme.warning_text_color
                font.pixelSize: Theme.length_12
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Button {
            id: use_button
            objectName: "use_button"
            x: root.width - 128
            y: 12
            width: 112
            height: 36
            kind: "secondary"
            label_size: Theme.length_14
            text: root.record.selected ? Tr.t("使用中", "In use") : Tr.t("使用此音色", "Use this voice")
            enabled: root.button_enabled
            activeFocusOnTab: false
            onClicked: root.activated()
            onActiveFocusChanged: {
                if (activeFocus)
                    root.focus_gained()
            }
        }
    }
}
