// The busy indicator: a faint ring with a quarter arc spinning once every 800 ms, read from the
// UI's animation clock so every indicator turns in step. `small` gives the 12 px variant.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property bool small: false
    property color color: Theme.text_color

    readonly property real radius: small ? 6 : 9
    readonly property real line_width: small ? 1.5 : 2
    // Degrees clockwise.
    readonly property real angle: (AnimClock.ms % 800) * 360 / 800

    width: 2 * radius
    height: 2 * radius
    implicitWidth: 2 * radius
    implicitHeight: 2 * radius

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        color: Theme.transparent_color
        border.width: root.line_width
        border.color: Theme.border_color
        radius: root.radius
    }

    Item {
        objectName: "spinner"
        anchors.fill: parent
        rotation: root.angle
        transformOrigin: Item.Center

        Private.Glyph {
            objectName: "arc"
            anchors.fill: parent
            view_width: 18
            view_height: 18
            stroke_width: root.line_width
            path_data: "M 3 3 Q 4.5378 1.2568 6.7689 0.6089 Q 9 -0.039 11.2311 0.6089 Q 13.4622 1.2568 14.9992 2.9991"
            color: root.color
        }
    }

    AnimClockUser {}
}
