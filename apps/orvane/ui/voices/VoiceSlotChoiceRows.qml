// The voice creation wizard's slot choice for a Doubao voice (its field 6): "Existing prepaid
// slot" or "Postpaid custom name", the window's doubao_slot_postpaid. Every change is refused
// while a creation runs. Left, Right and Space on the row's own focus scope choose as well.
// `wizard` provides form_content_width, form_scroll_offset, form_visible_height, focus_index,
// focus_request_target and focus_request_serial (as DoubaoPreviewTextInput).
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

FocusScope {
    id: root

    property var window: null
    property var wizard: null
    // The wizard's focus-request counter; each change with target 6 focuses the row.
    readonly property int focus_request: wizard ? wizard.focus_request_serial : 0

    readonly property bool busy: !!window && window.voice_creation_running
    readonly property bool postpaid: !!window && window.doubao_slot_postpaid
    // The row's own scope holds the focus (not one of the switch's options).
    readonly property bool own_focus: activeFocus && Window.activeFocusItem === root

    function choose(value) {
        if (!root.busy && root.window)
            root.window.doubao_slot_postpaid = value
    }

    width: Math.max((wizard ? wizard.form_content_width : 0) - 16, 0)
    height: 36
    implicitWidth: toggle.implicitWidth
    implicitHeight: 36
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        // Tab and Shift+Tab walk the wizard's own stops: left to the toolkit they would run on
        // along its chain, out of the wizard to the page behind.
        if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && root.wizard
                && typeof root.wizard.tab === "function") {
            event.accepted = true
            root.wizard.tab(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
            return
        }
        if (root.busy) {
            event.accepted = false
            return
        }
        if (event.key === Qt.Key_Left)
            root.choose(false)
        else if (event.key === Qt.Key_Right)
            root.choose(true)
        else if (event.key === Qt.Key_Space)
            root.choose(!root.postpaid)
        else {
            event.accepted = false
            return
        }
        event.accepted = true
    }
    onFocus_requestChanged: {
        if (root.wizard && VoiceRules.same_code(root.wizard.focus_request_target, 6))
            root.forceActiveFocus(Qt.OtherFocusReason)
    }
    onOwn_focusChanged: {
        if (!root.own_focus || !root.wizard)
            return
        root.wizard.focus_index = 6
        // The wizard knows where the element stands in its form; a bare host gives the form's offset.
        if (typeof root.wizard.reveal === "function")
            root.wizard.reveal(root)
        else
            root.wizard.form_scroll_offset = VoiceRules.scroll_into_view(
                root.wizard.form_scroll_offset, root.wizard.form_visible_height, root.y, 36)
    }

    // A click beside the switch focuses the row.
    MouseArea {
        anchors.fill: parent
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
    }

    Rectangle {
        objectName: "focus_ring"
        x: toggle.x - 3
        y: -3
        width: toggle.width + 6
        height: 42
        radius: 12
        color: Theme.transparent_color
        border.width: root.own_focus ? 3 : 0
        border.color: Theme.focus_ring_color
    }

    ToggleRow {
        id: toggle
        objectName: "toggle"
        x: (root.width - width) / 2
        first_label: Tr.t("已有预付费槽位", "Existing prepaid slot")
        second_label: Tr.t("后付费自定义名称", "Postpaid custom name")
        value: root.postpaid
        // The row's own scope holds the keys; the chosen option, named by its text, is what a
        // screen reader reads there.
        chosen_reads_focused: root.own_focus
        onToggled: (value) => root.choose(value)
    }
}
