// Short feedback at the bottom centre of the window: a rounded bubble in the theme's inverted
// colours with one centred, wrapping line of text. It takes no input and no focus.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property string text: ""

    // The bubble's geometry: 28 px wider than the text line (at most the window less 64 px),
    // 16 px taller than the text, its bottom edge 96 px above the window's.
    readonly property real bubble_width: Math.min(single_line.implicitWidth + 28, width - 64)
    readonly property real bubble_height: message.implicitHeight + 16

    // Measures the text on one line.
    Item {
        width: 0
        height: 0
        clip: true
        BodyText {
            id: single_line
            text: root.text
            font_size: 13
            line_height: 19.5
            Accessible.ignored: true
        }
    }

    Item {
        id: bubble
        objectName: "toast_bubble"
        x: (root.width - width) / 2
        y: root.height - height - 96
        width: root.bubble_width
        height: root.bubble_height

        Private.Shadow {
            corner_radius: 10
            blur: 12
            offset_x: 0
            offset_y: 4
        }

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.text_color
        }

        BodyText {
            id: message
            objectName: "toast_text"
            x: 14
            y: 8
            width: bubble.width - 28
            text: root.text
            font_size: 13
            line_height: 19.5
            color: Theme.on_strong_color
            wrap: Text.WordWrap
            horizontal_alignment: Text.AlignHCenter
        }
    }
}
