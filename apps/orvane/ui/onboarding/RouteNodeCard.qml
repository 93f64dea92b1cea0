// One box of an audio route diagram: a name line over a smaller label line, both centred and
// wrapping. A highlighted box (the device the meeting app must use) has a strong outline and
// shows both lines in monospace, the name heavier.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    property string title: ""
    property string caption: ""
    property bool highlighted: false

    readonly property real natural_height: title_text.implicitHeight + caption_text.implicitHeight + 22
    readonly property string family: highlighted ? Theme.mono_font_family : ""

    color: Theme.surface_color
    border.width: 1
    border.color: highlighted ? Theme.text_color : Theme.border_color
    radius: 10

    BodyText {
        id: title_text
        objectName: "title"
        x: 9
        y: 11
        width: Math.max(root.width - 18, 0)
        height: implicitHeight
        text: root.title
        font_size: 13
        font_weight: root.highlighted ? Font.Medium : Font.Normal
        font_family: root.family
        wrap: Text.WordWrap
        horizontal_alignment: Text.AlignHCenter
        color: Theme.text_color
    }

    BodyText {
        id: caption_text
        objectName: "caption"
        x: 9
        y: 11 + title_text.height
        width: Math.max(root.width - 18, 0)
        height: implicitHeight
        text: root.caption
        font_size: 11
        font_family: root.family
        wrap: Text.WordWrap
        horizontal_alignment: Text.AlignHCenter
        color: Theme.muted_color
    }
}
