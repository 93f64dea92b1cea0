// One route of the routes editor: its title in a column as wide as the editor's widest title,
// then the input-language and spoken-output pickers sharing the rest of the width.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // 0 "I speak → They hear", 1 "They speak → I hear".
    property int route: 0
    property var editor: null

    readonly property real title_width: editor ? editor.route_title_width : 52
    readonly property real picker_width: Math.max((width - title_width - 24) / 2, 0)

    implicitHeight: Math.max(title.implicitHeight, input_pair.implicitHeight, output_pair.implicitHeight)
    height: implicitHeight

    Text {
        id: title
        objectName: "route_title"
        width: root.title_width
        height: root.height
        text: root.route === 0 ? Tr.t("我说 → 对方听", "I speak → They hear") : Tr.t("对方说 → 我听", "They speak → I hear")
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.text_color
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RouteLanguagePair {
        id: input_pair
        x: root.title_width + 12
        width: root.picker_width
        route: root.route
        side: 0
        editor: root.editor
    }

    RouteLanguagePair {
        id: output_pair
        x: root.title_width + 12 + root.picker_width + 12
        width: root.picker_width
        route: root.route
        side: 1
        editor: root.editor
    }
}
