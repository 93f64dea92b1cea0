// The item button of navigation and choice lists: a rounded row with an optional line glyph
// and a one-line label, tinted while hovered and (stronger) while `active`. Fires `clicked` on
// a click, on Space or Return while focused and on the accessible default action. A click never
// takes the keyboard focus: the item is reached by Tab only, and then draws its ring.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

// The root is the item's accessible node: a button, selected while it is the active one.
AccessibleItem {
    id: root

    // "wave", "clock", "settings", "globe", "headphones", "monitor", "user" or "receipt",
    // matched exactly; any other non-empty name draws nothing but keeps the label's indent.
    property string icon: ""
    property string text: ""
    property bool active: false

    signal clicked()

    readonly property bool hovered: touch.containsMouse
    readonly property bool focused: key_point.activeFocus
    readonly property string glyph_path: Glyphs.line_icon_path(icon)

    implicitHeight: 36

    role: Accessible.Button
    name: root.text
    selected: root.active
    press_action: true
    focus_item: key_point
    onPress_requested: root.clicked()
    Accessible.role: role
    Accessible.name: name
    Accessible.onPressAction: root.clicked()

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: Theme.radius_small
        color: root.active ? Theme.pressed_overlay_color
             : root.hovered ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        anchors.fill: parent
        visible: root.focused
        radius: Theme.radius_small
        color: Theme.transparent_color
        border.width: 2
        border.color: Theme.row_focus_ring_color
    }

    Private.Glyph {
        objectName: "glyph"
        x: 10
        y: (root.height - 18) / 2
        width: 18
        height: 18
        visible: root.glyph_path !== ""
        path_data: root.glyph_path
        color: Theme.text_color
    }

    Text {
        objectName: "label"
        x: root.icon !== "" ? 38 : 10
        width: Math.max(0, root.width - (root.icon !== "" ? 48 : 20))
        height: root.height
        text: root.text
        color: Theme.text_color
        font.pixelSize: 14
        font.weight: root.active ? Font.Medium : Font.Normal
        elide: Text.ElideRight
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }

    Private.TabFocusPoint {
        id: key_point
        height: root.height
        onActivated: root.clicked()
    }
}
