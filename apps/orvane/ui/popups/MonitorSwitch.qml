// The monitor card's on/off switch: a 36 × 22 pill whose 16 px knob slides between x 3 (off)
// and x 17 (on). A click, or Space or Return while it has the keyboard focus, inverts `checked`
// at once and reports the new state through `toggled`; the host then sets `checked` back to
// what the application applied. Focus comes by Tab only, so a click never shows the ring.
import QtQuick
import Orvane.Ui
import "../private/keys.js" as KeyRules

// The switch's node: a check box that reads focused while its focus point holds the focus.
AccessibleItem {
    id: root

    // `checked` (the node's checked state) is the switch's state.
    // The accessible name (the card's title).
    property string accessible_label: ""

    signal toggled(bool checked)

    readonly property real knob_x: knob.x
    readonly property bool focused: focus_element.activeFocus

    function activate() {
        root.checked = !root.checked
        root.toggled(root.checked)
    }

    width: 36
    height: 22

    role: Accessible.CheckBox
    Accessible.role: role
    name: root.accessible_label
    checkable: true
    press_action: true
    focus_item: focus_element
    onPress_requested: root.activate()

    Rectangle {
        objectName: "focus_ring"
        x: -3
        y: -3
        width: 42
        height: 28
        radius: 14
        color: Theme.transparent_color
        border.width: Theme.focus_ring_width
        border.color: Theme.focus_ring_color
        visible: root.focused
    }
    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: 11
        color: root.checked ? Theme.text_color : Theme.pressed_overlay_color
    }
    Rectangle {
        id: knob
        objectName: "knob"
        x: root.checked ? 17 : 3
        y: 3
        width: 16
        height: 16
        radius: 8
        color: root.checked ? Theme.on_strong_color : Theme.surface_color
        Behavior on x {
            NumberAnimation { duration: Theme.duration_fast; easing.type: Easing.Linear }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.activate()
    }

    // No width: the pointer never reaches it, Tab does.
    FocusScope {
        id: focus_element
        objectName: "focus_element"
        width: 0
        height: root.height
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (KeyRules.is_activation(event)) {
                event.accepted = true
                root.activate()
            } else {
                event.accepted = false
            }
        }
    }
}
