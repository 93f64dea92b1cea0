// One row of a settings page: a one-line title, an optional wrapped description below it and a
// control (the row's child) at the right-hand end, centred above the 1 px divider at the bottom.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string title: ""
    property string description: ""
    // Width and height of the control at the right-hand end (0 wide: the texts take the row).
    property real control_width: 0
    property real control_height: 36
    default property alias control: control_slot.data

    readonly property real text_width: control_width > 0 ? width - (control_width + 16) : width
    readonly property bool description_shown: description !== ""
    readonly property real text_block_height: description_shown ? description_text.implicitHeight + 2 + 21 : 21

    implicitHeight: Math.max(text_block_height, control_height) + 24 + 1
    height: implicitHeight

    BodyText {
        objectName: "row_title"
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
        id: description_text
        objectName: "row_description"
        y: 35
        width: root.text_width
        height: implicitHeight
        visible: root.description_shown
        text: root.description
        font_size: 12
        wrap: Text.Wrap
        color: Theme.muted_color
    }

    Item {
        id: control_slot
        objectName: "control_slot"
        x: root.width - root.control_width
        y: (root.height - 1 - root.control_height) / 2
        width: root.control_width
        height: root.control_height
    }

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }
}
