// A one-line "label … value [Copy]" row: the label on the left at its full width, the value in
// monospace right-aligned 16 px before the copy button (or against the right edge while the
// button is hidden), elided when it does not fit. The button only reports `copy_clicked`; the
// host decides what is copied. 54 px high, plus a 1 px divider while `show_divider`.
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
    readonly property real value_width: Math.max(0, Math.min(value_measure.implicitWidth,
                                                             width - label_text.implicitWidth - 16 - button_reserve))

    implicitHeight: show_divider ? 55 : 54
    height: implicitHeight

    Rectangle {
        objectName: "divider"
        visible: root.show_divider
        y: 54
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
        height: 21
        visible: width > 0
        text: root.value
        textFormat: Text.PlainText
        font.family: Theme.mono_font_family
        font.pixelSize: Theme.length_14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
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
        text: Theme.copy_label_text
        onClicked: root.copy_clicked()
    }
}
