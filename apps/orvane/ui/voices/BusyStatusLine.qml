// The busy line of a voice page: a small spinner at the top left, 8 px, then a grey one-line
// text clipped at its right edge. `line` picks the page's text: "query" (voice manager),
// "reference" (reference audio) or "service" (voice creation). Display only.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string line: ""

    readonly property string text: line === "query" ? Tr.t("正在查询音色…", "Querying voices…")
        : line === "reference" ? Tr.t("正在处理参考音频…", "Processing reference audio…")
        : line === "service" ? Tr.t("正在请求服务，请稍候…", "Contacting the service…") : ""

    implicitWidth: 12 + 8 + label.implicitWidth
    implicitHeight: Math.max(12, label.implicitHeight)
    height: implicitHeight

    StatusDot {
        objectName: "spinner"
        small: true
        Accessible.ignored: true
    }

    Text {
        id: label
        objectName: "label"
        x: 20
        width: Math.max(Math.min(implicitWidth, root.width - 20), 0)
        height: root.height
        text: root.text
        color: Theme.muted_color
        font.pixelSize: Theme.length_14
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
