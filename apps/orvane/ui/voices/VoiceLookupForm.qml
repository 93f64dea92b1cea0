// The voice manager's lookup of an existing Doubao voice: the slot kind ("Existing prepaid
// slot" / "Postpaid custom name"), the voice id with "Query voice", and a note. The slot kind
// and the id live in the window, so they outlive the form. Its focus stops are 1-3 of the
// dialog's Tab cycle.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The VoiceManagerDialog: lookup_slot_kind, lookup_voice_id (both two-way), querying_voices,
    // lookup_ready, card_width, focus_zone, section_focus_target, section_focus_request,
    // lookup_voice().
    property var dialog: null

    readonly property bool postpaid: !!dialog && dialog.lookup_slot_kind
    readonly property bool querying: !!dialog && dialog.querying_voices
    readonly property bool lookup_ready: !!dialog && dialog.lookup_ready
    readonly property int section_focus_request: dialog ? dialog.section_focus_request : 0
    readonly property bool query_focused: query_button.activeFocus

    function choose(value) {
        if (root.dialog && !root.querying)
            root.dialog.lookup_slot_kind = value
    }

    implicitHeight: 36 + 8 + 38 + 8 + note.height
    height: implicitHeight

    onSection_focus_requestChanged: {
        if (!root.dialog)
            return
        const target = root.dialog.section_focus_target
        if (target === 1)
            slot_choice.forceActiveFocus(Qt.OtherFocusReason)
        else if (target === 2)
            voice_id_field.focus_input()
        else if (target === 3)
            query_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    onQuery_focusedChanged: {
        if (root.query_focused && root.dialog)
            root.dialog.focus_zone = 3
    }

    FocusScope {
        id: slot_choice
        objectName: "slot_choice"
        width: root.width
        height: 36

        onActiveFocusChanged: {
            if (activeFocus && root.dialog)
                root.dialog.focus_zone = 1
        }
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right && event.key !== Qt.Key_Space) {
                event.accepted = false
                return
            }
            event.accepted = true
            if (event.key === Qt.Key_Space)
                root.choose(!root.postpaid)
            else
                root.choose(event.key === Qt.Key_Right)
        }

        Rectangle {
            objectName: "slot_focus_ring"
            x: -3
            y: -3
            width: root.width + 6
            height: 42
            radius: 12
            color: Theme.transparent_color
            border.width: slot_choice.activeFocus ? 3 : 0
            border.color: Theme.focus_ring_color
        }

        ToggleRow {
            objectName: "slot_toggle"
            width: slot_choice.width
            first_label: Tr.t("已有预付费槽位", "Existing prepaid slot")
            second_label: Tr.t("后付费自定义名称", "Postpaid custom name")
            value: root.postpaid
            onToggled: (value) => {
                if (root.dialog)
                    root.dialog.focus_zone = 1
                root.choose(value)
            }
        }
        // A click on the choice gives it the keyboard focus (its options take focus by Tab
        // only); the press goes on to the option beneath.
        MouseArea {
            objectName: "slot_focus_area"
            anchors.fill: parent
            onPressed: (mouse) => {
                slot_choice.forceActiveFocus(Qt.MouseFocusReason)
                mouse.accepted = false
            }
        }
    }

    Item {
        objectName: "field_row"
        y: 44
        width: root.width
        height: 38

        TextField {
            id: voice_id_field
            objectName: "voice_id_field"
            width: Math.max(root.width - 120, 160)
            height: 38
            text: root.dialog ? root.dialog.lookup_voice_id : ""
            placeholder: root.postpaid ? "OrvaneVoice01" : "S_…"
            // Tab belongs to the dialog's cycle.
            handle_tab: true
            onTab_pressed: (shift) => {
                if (root.dialog)
                    root.dialog.tab(shift)
            }
            accessible_label: root.postpaid ? Tr.t("豆包自定义名称", "Doubao custom name") : Tr.t("豆包槽位 ID", "Doubao slot ID")
            onEdited: (text) => {
                if (root.dialog)
                    root.dialog.lookup_voice_id = text
            }
            onHas_focusChanged: {
                if (has_focus && root.dialog)
                    root.dialog.focus_zone = 2
            }
        }

        Button {
            id: query_button
            objectName: "query_button"
            x: voice_id_field.width + 8
            width: 112
            height: 36
            kind: "secondary"
            label_size: Theme.length_14
            text: Tr.t("查询音色", "Query voice")
            enabled: root.lookup_ready
            activeFocusOnTab: false
            onClicked: {
                if (root.lookup_ready && root.dialog)
                    root.dialog.lookup_voice()
            }
        }
    }

    BodyText {
        id: note
        objectName: "note"
        y: 90
        width: root.width
        height: implicitHeight
        text: Tr.t("这里只查询已有音色，不会上传音频或启用槽位。",
                   "This queries an existing voice without uploading audio or activating a slot.")
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
}
