// One arrow button of the ScrollBar: a 15 × 15 touch area with a filled triangle.
import QtQuick
import Orvane.Ui

MouseArea {
    id: root

    property bool up: true

    width: 15
    height: 15
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton

    Glyph {
        x: 3.5
        y: 4
        width: 8
        height: 6
        view_width: 8
        view_height: 6
        filled: true
        path_data: root.up ? "M 0 6 L 4 0 L 8 6 Z" : "M 0 0 L 4 6 L 8 0 Z"
        color: root.containsMouse ? Theme.icon_muted_color : Theme.scroll_thumb_color
    }
}
