// A one-line "label … value [Copy]" row: the label on the left at its full width, the value in
// monospace right-aligned 16 px before the copy button (or against the right edge while the
// button is hidden). A value wider than its room (the English headphones entry of the meeting
// speaker) wraps onto a second right-aligned line, and the row grows by that line's 21 px; only
// beyond two lines is it elided. The button only reports `copy_clicked`; the host decides what
// is copied. 54 px high (75 with a two-line value), plus a 1 px divider while `show_divider`.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string label: ""
    property string value: ""
    property bool show_copy_button: true
    property bool show_divider: true

    signal copy_clicked()

    readonly property real button_width: copy_button.implicitWidth
    readonly property real button_reserve: show_copy_button ? button_width + 16 : 0
    readonly property real value_room: Math.max(0, width - label_text.implicitWidth - 16 - button_reserve)
    readonly property real value_width: Math.min(value_measure.implicitWidth, value_room)
    readonly property bool two_lines: value_measure.implicitWidth > value_room + 0.5
    readonly property real field_height: two_lines ? 75 : 54

    implicitHeight: show_divider ? field_height + 1 : field_height
    height: implicitHeight

    Rectangle {
        objectName: "divider"
        visible: root.show_divider
        y: root.field_height
        width: root.width
        height: 1
        color: Theme.border_color
    }

    Text {
        id: label_text
        objectName: "label"
        y: 16.5
        width: implicitWidth
        height: 21
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.length_14
        verticalAlignment: Text.AlignVCenter
        color: Theme.text_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: value_measure
        visible: false
        text: root.value
        textFormat: Text.PlainText
        font.family: Theme.mono_font_family
        font.pixelSize: Theme.length_14
    }

    Text {
        objectName: "value"
        x: root.width - root.button_reserve - root.value_width
        y: 16.5
        width: root.value_width
        height: root.two_lines ? 42 : 21
        visible: width > 0
        text: root.value
        textFormat: Text.PlainText
        font.family: Theme.mono_font_family
        font.pixelSize: Theme.length_14
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: root.two_lines ? Text.AlignRight : Text.AlignLeft
        lineHeight: 21
        lineHeightMode: Text.FixedHeight
        wrapMode: root.two_lines ? Text.Wrap : Text.NoWrap
        elide: Text.ElideRight
        maximumLineCount: root.two_lines ? 2 : 1
        color: Theme.text_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Button {
        id: copy_button
        objectName: "copy_button"
        visible: root.show_copy_button
        x: root.width - width
        y: 12
        width: implicitWidth
        height: 30
        icon: "copy"
        label_size: 13
        glyph_padding: 12
        text: Theme.copy_label_text
        onClicked: root.copy_clicked()
    }
}
