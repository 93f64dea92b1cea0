// The bordered card of the onboarding pages: its rows (declared as children) stack 1 px inside
// the border with no spacing, each as wide as the card less the border; the card is as tall as
// its rows plus the border.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    default property alias rows: column.data
    readonly property real row_width: width - 2

    implicitHeight: column.implicitHeight + 2
    height: implicitHeight
    color: Theme.surface_color
    border.width: 1
    border.color: Theme.border_color
    radius: Theme.radius_medium

    Column {
        id: column
        objectName: "rows"
        x: 1
        y: 1
        width: root.row_width
        spacing: 0
    }
}
