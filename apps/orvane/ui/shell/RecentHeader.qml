// The "Recent" caption above the navigation rail's recent sessions.
import QtQuick
import Orvane.Ui

Item {
    implicitWidth: 232
    implicitHeight: 38

    readonly property alias text: caption.text

    Text {
        id: caption
        anchors.fill: parent
        text: Tr.t("最近", "Recent")
        color: Theme.muted_color
        font.pixelSize: 12
        verticalAlignment: Text.AlignBottom
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
