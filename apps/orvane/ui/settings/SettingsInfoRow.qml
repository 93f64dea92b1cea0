// A read-only row of a settings page: a one-line title and a wrapped subtitle (line feeds start
// new lines), both plain text, with an optional divider at the bottom. Nothing in it reacts to
// the pointer or the keyboard.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property real trailing_width: 0
    property bool divider: true

    readonly property real text_width: trailing_width > 0 ? width - (trailing_width + 16) : width
    readonly property bool subtitle_shown: subtitle !== ""
    readonly property real text_block_height: subtitle_shown ? subtitle_text.implicitHeight + 2 + 21 : 21

    implicitHeight: text_block_height + 24 + (divider ? 1 : 0)
    height: implicitHeight

    BodyText {
        objectName: "info_title"
        y: 12
        width: root.text_width
        height: 21
        text: root.title
        font_size: 14
        line_height: 21
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: subtitle_text
        objectName: "info_subtitle"
        y: 35
        width: root.text_width
        height: implicitHeight
        visible: root.subtitle_shown
        text: root.subtitle
        font_size: 12
        wrap: Text.Wrap
        color: Theme.muted_color
    }

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        visible: root.divider
        color: Theme.border_color
    }
}
