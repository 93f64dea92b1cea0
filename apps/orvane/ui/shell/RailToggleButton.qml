// One of the two small buttons at the foot of the navigation rail: a 40 × 36 rounded body
// showing `text`, or the "sun" or "moon" glyph when `glyph` names one. A click runs it without
// taking the keyboard focus; Tab reaches it, and then it shows its ring.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

// The root is the button's accessible node: focused while its focus point holds the keys.
AccessibleItem {
    id: root

    property string text: ""
    // "sun" or "moon"; empty shows `text` instead.
    property string glyph: ""
    // The accessible name; when empty, `text`.
    property string accessible_label: ""

    signal clicked()

    readonly property bool focused: key_point.activeFocus
    readonly property bool pressed: touch.pressed
    readonly property bool hovered: touch.containsMouse

    implicitWidth: 40
    implicitHeight: 36

    role: Accessible.Button
    name: root.accessible_label !== "" ? root.accessible_label : root.text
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
        color: root.pressed ? Theme.pressed_overlay_color
             : root.hovered ? Theme.hover_overlay_color : Theme.transparent_color

        Loader {
            anchors.fill: parent
            active: root.focused
            sourceComponent: FocusRing {
                objectName: "focus_ring"
            }
        }
    }

    Text {
        objectName: "label"
        visible: root.glyph === ""
        width: root.width
        height: root.height
        text: root.text
        color: Theme.text_color
        font.pixelSize: 14
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Private.Glyph {
        objectName: "sun"
        x: 11
        y: 9
        width: 18
        height: 18
        visible: root.glyph === "sun"
        path_data: Glyphs.sun_path
        color: Theme.text_color
    }

    Private.Glyph {
        objectName: "moon"
        x: 11
        y: 9
        width: 18
        height: 18
        visible: root.glyph === "moon"
        path_data: Glyphs.moon_path
        color: Theme.text_color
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
