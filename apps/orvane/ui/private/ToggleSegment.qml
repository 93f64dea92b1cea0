// One segment of ToggleRow: fill, light-theme outline, focus ring, label, touch area and a
// zero-width focus scope (focus by Tab only). Fires `activated` on a click, Space or Return
// while focused and on the accessible default action.
import QtQuick
import Orvane.Ui

// The root is the segment's accessible node: a radio button whose default action is the press.
AccessibleItem {
    id: root

    property string label: ""
    property bool chosen: false
    readonly property bool focused: focus_scope.activeFocus
    readonly property alias focus_scope: focus_scope

    signal activated()

    height: 30
    // The ring reaches 3 px past the segment, over the 2 px gap and onto its neighbour: the
    // focused segment is drawn above the other, so the neighbour's fill never covers the ring.
    z: root.focused ? 1 : 0
    role: Accessible.RadioButton
    name: root.label
    checkable: true
    checked: root.chosen
    press_action: true
    focus_item: focus_scope
    onPress_requested: root.activated()
    Accessible.role: role
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: root.chosen
    Accessible.onPressAction: root.activated()

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: 7
        color: root.chosen ? Theme.segment_fill : Theme.transparent_color
        Behavior on color { ColorAnimation { duration: Theme.animation_ms; easing.type: Easing.Linear } }
    }

    Rectangle {
        objectName: "outline"
        visible: root.chosen && !Theme.dark
        x: -1
        y: -1
        width: root.width + 2
        height: 32
        radius: 8
        color: Theme.transparent_color
        border.width: 1
        border.color: Theme.border_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.focused
        x: -3
        y: -3
        width: root.width + 6
        height: 36
        radius: 8
        color: Theme.transparent_color
        border.width: Theme.focus_ring_width
        border.color: Theme.focus_ring_color
    }

    Text {
        objectName: "label"
        anchors.fill: parent
        text: root.label
        font.pixelSize: 13
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: root.chosen ? Theme.text_color : Theme.muted_color
        Accessible.ignored: true
    }

    MouseArea {
        objectName: "touch"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.activated()
    }

    TabFocusPoint {
        id: focus_scope
        height: 30
        onActivated: root.activated()
    }
}
