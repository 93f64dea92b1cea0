// The held reference audio in two lines: its name (elided; "Recorded audio" when the name is
// empty) and its details (clipped). Display only.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string name: ""
    property string details: ""

    implicitHeight: name_line.implicitHeight + 4 + details_line.implicitHeight
    height: implicitHeight

    Text {
        id: name_line
        objectName: "name"
        width: root.width
        text: root.name !== "" ? root.name : Tr.t("录制的音频", "Recorded audio")
        textFormat: Text.PlainText
        color: Theme.text_color
        font.pixelSize: Theme.length_14
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        objectName: "details"
        id: details_line
        y: name_line.implicitHeight + 4
        width: root.width
        text: root.details
        textFormat: Text.PlainText
        color: Theme.muted_color
        font.pixelSize: Theme.length_12
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
