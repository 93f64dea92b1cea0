// One arrow button of the ScrollBar: a 15 × 15 touch area with a filled triangle.
import QtQuick
import Orvane.Ui

MouseArea {
    id: root

    // The arrow towards the start (up, or left on a horizontal bar).
    property bool up: true
    property bool horizontal: false
    // The list look (the voice pick list's arrows): the arrow's own corner radius and fill follow
    // its state, and it shows only while it can move the list.
    property bool list_style: false
    // 0 at rest, 1 hovered, 2 pressed.
    readonly property int arrow_state: pressed ? 2 : containsMouse ? 1 : 0
    // 1 while the arrow can move the list, 0 at that end of the list.
    readonly property int visibility_state: enabled ? 1 : 0

    width: 15
    height: 15
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    opacity: !list_style || visibility_state === 1 ? 1 : 0

    Rectangle {
        objectName: "arrow_frame"
        anchors.fill: parent
        visible: root.list_style
        radius: root.arrow_state === 1 ? 4 : 6
        color: Theme.transparent_color
    }
    // The 8 × 6 drawing (6 × 8 on a horizontal bar) keeps its aspect ratio: the glyph box has the
    // drawing's proportions.
    Glyph {
        objectName: "arrow_glyph"
        x: root.horizontal ? 4 : 3.5
        y: root.horizontal ? 3.5 : 4
        width: root.horizontal ? 6 : 8
        height: root.horizontal ? 8 : 6
        view_width: width
        view_height: height
        filled: true
        path_data: root.horizontal ? (root.up ? "M 6 0 L 0 4 L 6 8 Z" : "M 0 0 L 6 4 L 0 8 Z")
                 : root.up ? "M 0 6 L 4 0 L 8 6 Z" : "M 0 0 L 4 6 L 8 0 Z"
        color: root.list_style ? (root.arrow_state === 2 ? Theme.list_arrow_pressed_color : Theme.list_arrow_color)
               : root.containsMouse ? Theme.icon_muted_color : Theme.scroll_thumb_color
    }
}
