// A row of the account page: a title, an optional description under it, and one Button at the
// right edge that starts the row's action. The row spans the page and keeps 28 px free on both
// sides; it computes its own height, the host gives the width.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

Item {
    id: root

    property string title: ""
    property string description: ""
    property string action_text: ""
    property string action_kind: ""
    property bool divider: false
    property real action_width: 96
    property bool action_enabled: true
    // A glyph before the button's text (an IconButton name); empty for a text-only button.
    property string action_icon: ""
    // Width the host keeps free between the texts and the button for an element of its own.
    property real text_reserve: 0

    signal action()

    readonly property real content_width: width - 56
    readonly property real text_width: Sizes.text_width(content_width, action_width, text_reserve)
    readonly property real row_height: Sizes.card_height(description !== "", description_text.implicitHeight, divider)
    readonly property alias button: button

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
        overflow: Text.ElideRight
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
        id: button
        objectName: "action"
        x: 28 + root.content_width - root.action_width
        y: Sizes.button_y(root.height, root.divider)
        width: root.action_width
        height: 30
        text: root.action_text
        kind: root.action_kind
        icon: root.action_icon
        label_size: 13
        glyph_padding: 12
        enabled: root.action_enabled
        onClicked: root.action()
    }
}
