// The small line pictogram of cards, rows and toolbar controls: one of ten outline glyphs chosen
// by `name`, stroked 1.7 px in `color` (muted by default). No input and no accessible role.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

Item {
    id: root

    // "wallet", "return", "mic", "speaker", "key", "card", "monitor", "user", "shield" or
    // "alert", matched exactly; any other name draws nothing and keeps the box.
    property string name: ""
    property alias color: glyph.color

    readonly property var glyph: Glyphs.icon_glyph(name)

    width: 18
    height: 18

    Private.Glyph {
        id: glyph
        objectName: "glyph"
        anchors.fill: parent
        visible: root.glyph !== null
        path_data: root.glyph ? root.glyph.path : ""
        dots: root.glyph ? root.glyph.dots : ""
        color: Theme.muted_color
    }
}
