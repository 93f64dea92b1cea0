// One saved voice of the voice manager's list, 72 px high: its name, its detail (or an amber
// note when it does not fit the current service settings) and "Use this voice" / "In use".
// The row reports activations and focus; the dialog decides what they do. The row itself and,
// while it can act, its button take the keyboard focus: by the dialog's Tab cycle and arrow
// keys, and by a click (the button on its own, the row anywhere else). The row is the list's
// accessible item, named by the voice, so a screen reader hears each row the focus reaches.
import QtQuick
import Orvane.Ui
import "../private/keys.js" as KeyRules
import "voice_rules.js" as VoiceRules

Item {
    id: root

    // The voice: detail, voice_id, name, needs_postpaid_confirmation, usable, selected
    // (VoiceRules.voice_record).
    property var record: ({detail: "", voice_id: "", name: "", needs_postpaid_confirmation: false, usable: false,
                           selected: false})
    property int row_index: 0
    // False while the manager queries voices or a translation runs.
    property bool actions_allowed: true
    // The dialog's focus-request counter, whether its request names this row and whether it names
    // the row's button: each change of the counter (and the row's creation after a first request)
    // focuses a named row, its button when that can take the focus.
    property int focus_request: 0
    property bool focus_target: false
    property bool focus_button: false

    // The button, Space or Return on the row, or the button's accessible action.
    signal activated()
    // The row (`on_button` false) or its button took the keyboard focus.
    signal focus_gained(bool on_button)

    readonly property bool button_enabled: VoiceRules.row_button_enabled(record, actions_allowed)
    readonly property bool row_focused: row_focus.activeFocus && Window.activeFocusItem === row_focus
    // The texts start inside the focus outline, clear of its 2 px line: the outline frames the
    // row's texts and its button and never crosses a letter.
    readonly property real text_x: 12
    readonly property real text_width: Math.max(width - 140 - text_x, 0)
    readonly property string note_text: record.usable ? record.detail
                                                      : Tr.t("与当前服务配置不兼容", "Incompatible with the current service settings")

    function take_requested_focus() {
        if (!root.focus_target)
            return
        if (root.focus_button && root.button_enabled)
            use_button.forceActiveFocus(Qt.TabFocusReason)
        else
            row_focus.forceActiveFocus(Qt.TabFocusReason)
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

    // The row's own focus point and accessible item (a list item named by the voice, its note
    // as the description); the button inside is a focus point of its own.
    AccessibleItem {
        id: row_focus
        objectName: "row_focus"
        width: root.width
        height: 72

        role: Accessible.ListItem
        name: root.record.name
        description: root.note_text
        focus_item: row_focus
        Accessible.role: role
        Accessible.name: name
        Accessible.description: description

        onActiveFocusChanged: {
            if (activeFocus)
                root.focus_gained(false)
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
            // Its right side lies as far past the button as its left side lies before the texts.
            width: Math.max(root.width - 6, 0)
            height: 68
            radius: 8
            color: Theme.transparent_color
            border.width: root.row_focused ? 2 : 0
            border.color: Theme.focus_ring_color
        }

        Item {
            objectName: "text_column"
            x: root.text_x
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
                text: root.note_text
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
            // A stop of the dialog's Tab cycle, not of the toolkit's chain; a click focuses it.
            activeFocusOnTab: false
            focus_on_click: true
            onClicked: root.activated()
            onActiveFocusChanged: {
                if (activeFocus)
                    root.focus_gained(true)
            }
        }
    }
}
