// A row of the account page: a title, an optional description under it, and one Button at the
// right edge that starts the row's action. The row computes its own height; the host gives
// the width.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string title: ""
    property string description: ""
    property string action_text: ""
    property string action_kind: ""
    property bool divider: false

    signal action()

    readonly property real content_width: width - 56
    readonly property real text_width: content_width - 112
    readonly property real row_height: (description === "" ? 54 : Math.max(21 + 2 + description_text.implicitHeight, 30) + 24)
                                       + (divider ? 1 : 0)

    implicitHeight: row_height
    height: row_height

    Rectangle {
        objectName: "divider"
        visible: root.divider
        x: 28
        y: root.height - 1
        width: root.content_width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "title"
        x: 28
        y: 12
        width: root.text_width
        height: 21
        text: root.title
        font_size: Theme.length_14
        color: Theme.text_color
    }

    BodyText {
        id: description_text
        objectName: "description"
        visible: root.description !== ""
        x: 28
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.description
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Button {
        objectName: "action"
        x: 28 + root.content_width - 96
        y: (root.height - 1 - 30) / 2
        width: 96
        height: 30
        text: root.action_text
        kind: root.action_kind
        onClicked: root.action()
    }
}
