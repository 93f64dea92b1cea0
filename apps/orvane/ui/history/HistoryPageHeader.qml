// The 52 px bar at the top of the history page: the page title at the left and, at the right,
// the note that records stay on this device. Display only.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Rectangle {
    id: root

    implicitHeight: 52
    implicitWidth: title.implicitWidth + note.implicitWidth + 38
    color: Theme.page_background_color

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 16
        spacing: 0

        Text {
            id: title
            objectName: "title"
            Layout.preferredHeight: 52
            text: Tr.t("历史记录", "History")
            color: Theme.text_color
            font.pixelSize: 16
            font.weight: Font.DemiBold
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        Text {
            id: note
            objectName: "note"
            Layout.preferredHeight: 52
            text: Tr.t("记录只保存在本机", "Stored only on this device")
            color: Theme.muted_color
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
