// The busy line of a voice page: a small spinner at the top left, 8 px, then a grey one-line
// text clipped at its right edge. Display only.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string text: ""

    implicitWidth: 12 + 8 + label.implicitWidth
    implicitHeight: Math.max(12, label.implicitHeight)
    height: implicitHeight

    StatusDot {
        objectName: "spinner"
        small: true
        Accessible.ignored: true
    }

    Text {
        id: label
        objectName: "label"
        x: 20
        width: Math.max(Math.min(implicitWidth, root.width - 20), 0)
        height: root.height
        text: root.text
        color: Theme.muted_color
        font.pixelSize: Theme.length_14
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
