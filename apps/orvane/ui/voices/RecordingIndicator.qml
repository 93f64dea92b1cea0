// The reference-audio page's line while a recording runs: "Recording · 00:07" and, 12 px to
// its right, a 120 × 8 level meter whose fill grows from the middle of its track. Display only.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The input level; drawn clamped to 0..1.
    property real level: 0
    // The elapsed time as the application writes it ("mm:ss"), shown unchanged.
    property string elapsed_text: ""

    // The fill grows from the middle of the 120 px track.
    readonly property real fill_width: 120 * Math.min(Math.max(level, 0), 1)
    readonly property real fill_x: (120 - fill_width) / 2

    implicitWidth: label.implicitWidth + 12 + 120
    implicitHeight: Math.max(label.implicitHeight, 8)
    height: implicitHeight

    Text {
        id: label
        objectName: "label"
        width: Math.max(Math.min(implicitWidth, root.width - 132), 0)
        height: root.height
        text: Tr.t("正在录制", "Recording") + " · " + root.elapsed_text
        textFormat: Text.PlainText
        color: Theme.text_color
        font.pixelSize: Theme.length_14
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        objectName: "track"
        x: label.width + 12
        width: 120
        height: 8
        radius: 4
        color: Theme.border_color

        Rectangle {
            objectName: "fill"
            x: root.fill_x
            width: root.fill_width
            height: 8
            radius: 4
            color: Theme.accent_color
        }
    }
}
