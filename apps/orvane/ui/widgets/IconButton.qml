// The glyph of icon buttons and fields: one of nine line glyphs chosen by `name`, drawn in
// `color`. It draws only; the Button around it handles input, focus and accessibility.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

Item {
    id: root

    // "close", "copy", "refresh", "download", "search", "trash", "stop", "play" or "wave",
    // matched exactly; any other name draws nothing and keeps the box.
    property string name: ""
    property alias color: glyph.color

    readonly property string path_data: Glyphs.button_path(name)

    width: 18
    height: 18

    Private.Glyph {
        id: glyph
        objectName: "glyph"
        anchors.fill: parent
        visible: root.path_data !== ""
        path_data: root.path_data
        filled: root.name === "play" || root.name === "stop"
        color: Theme.text_color
    }
}
