// The thin band under the session header while a meeting translation runs: "Use headphones"
// in bold accent blue, 32 px in from both ends. It only displays: no input, no focus, and its
// text is its one accessible element.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    implicitHeight: 26
    height: 26
    color: Theme.page_background_color

    Text {
        objectName: "text"
        x: 32
        width: root.width - 64
        height: 26
        text: Tr.t("建议使用耳机", "Use headphones")
        color: Theme.accent_color
        font.pixelSize: Theme.length_12
        font.weight: Font.Bold
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
