// The history page's right column while no record is open: one muted line, at its natural
// size, centred in the column.
import QtQuick
import Orvane.Ui

Item {
    id: root

    Text {
        objectName: "hint"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: implicitWidth
        height: implicitHeight
        text: Tr.t("选择左侧的一条记录", "Select a record on the left")
        color: Theme.muted_color
        font.pixelSize: Theme.length_14
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
