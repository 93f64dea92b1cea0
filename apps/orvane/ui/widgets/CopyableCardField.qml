// The read-only status row of the Audio settings page: a card icon, a name in monospace, a
// wrapping explanation, and a status pill with a coloured dot at the right edge; a 1 px line
// closes the row. It takes no input.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string title: ""
    property string description: ""
    property string status_label: ""
    property bool ready: false

    readonly property real pill_width: pill_text.implicitWidth + 32
    readonly property real text_width: width - 50 - pill_width
    readonly property real preferred_height: Math.max(description_text.implicitHeight + 23, 24) + 25

    implicitHeight: preferred_height
    height: preferred_height

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    Icon {
        objectName: "icon"
        x: 0
        y: (root.height - 1 - 18) / 2
        width: 18
        height: 18
        name: "card"
        color: Theme.text_color
    }

    BodyText {
        objectName: "title"
        x: 34
        y: 12
        width: root.text_width
        height: 21
        text: root.title
        font_family: Theme.mono_font_family
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: description_text
        objectName: "description"
        x: 34
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.description
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Rectangle {
        objectName: "pill"
        x: root.width - root.pill_width
        y: (root.height - 1 - 24) / 2
        width: root.pill_width
        height: 24
        radius: Theme.length_12
        color: root.ready ? Theme.success_tint_color : Theme.warning_tint_color

        Rectangle {
            objectName: "dot"
            x: 10
            y: 9
            width: 6
            height: 6
            radius: 3
            color: root.ready ? Theme.success_color : Theme.warning_color
        }

        Text {
            id: pill_text
            objectName: "pill_text"
            x: 22
            width: implicitWidth
            height: 24
            text: root.status_label
            // The status word is the application's: never read as markup.
            textFormat: Text.PlainText
            font.pixelSize: Theme.length_12
            font.weight: Font.Medium
            verticalAlignment: Text.AlignVCenter
            color: root.ready ? Theme.success_color : Theme.warning_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
