// The 34 px heading above the first record of a day: the day's label in muted 12 px.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The day's label as the application wrote it ("Today", "Yesterday" or a date).
    property string text: ""

    implicitHeight: 34

    BodyText {
        objectName: "day_label"
        x: 10
        y: 12
        width: root.width - 20
        height: 18
        text: root.text
        font_size: Theme.length_12
        color: Theme.muted_color
        overflow: Text.ElideRight
    }
}
