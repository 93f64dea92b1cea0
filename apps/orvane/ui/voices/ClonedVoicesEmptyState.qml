// The voice manager's line while it lists no voice: one grey text centred in a 60 px band.
import QtQuick
import Orvane.Ui

Item {
    id: root

    implicitWidth: label.implicitWidth
    implicitHeight: 60
    height: 60

    Text {
        id: label
        objectName: "label"
        anchors.fill: parent
        text: Tr.t("还没有可用的克隆音色", "No cloned voices available yet")
        color: Theme.muted_color
        font.pixelSize: Theme.length_14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
