// The heading that opens a group of rows on the settings and account pages: one bold 13 px
// line with 20 px above it (4 px when `compact`). As a list row of its own it is 47.5 px high
// (31.5 px compact).
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    property string title: ""
    property bool compact: false

    readonly property real heading_y: compact ? 4 : 20
    readonly property real row_height: heading_y + 19.5 + 8

    implicitHeight: row_height
    Layout.minimumHeight: row_height
    Layout.maximumHeight: row_height
    Layout.fillWidth: true

    BodyText {
        id: heading
        objectName: "heading"
        x: 0
        y: root.heading_y
        width: root.width
        height: 19.5
        text: root.title
        font_size: 13
        font_weight: Font.DemiBold
        color: Theme.text_color
        // One line: a title wider than the section is cut at its right edge, not drawn past it.
        clip: true
    }
}
