// The outline icon of the signed-out landing page: one stroked shape on the 24-unit grid,
// chosen by `icon` (exact, case-sensitive); any other name draws the right arrow.
import QtQuick
import QtQuick.Shapes
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property string icon: ""
    property alias color: glyph.color

    readonly property string path_data: {
        switch (icon) {
        case "globe":
            return "M 3 12 A 9 9 0 1 0 21 12 A 9 9 0 1 0 3 12 M 8 12 A 4 9 0 1 0 16 12 A 4 9 0 1 0 8 12 M 3 12 L 21 12"
        case "shield":
            return "M 12 3 L 20 6 L 20 12 C 20 16 16 19 12 21 C 8 19 4 16 4 12 L 4 6 Z M 8 12 L 11 15 L 16 9"
        case "voice":
            return "M 4 10 L 4 14 M 8 6 L 8 18 M 12 3 L 12 21 M 16 7 L 16 17 M 20 10 L 20 14"
        case "caption":
            return "M 6 5 L 18 5 A 3 3 0 0 1 21 8 L 21 16 A 3 3 0 0 1 18 19 L 6 19 A 3 3 0 0 1 3 16 L 3 8 A 3 3 0 0 1 6 5 M 7 10 L 17 10 M 7 14 L 13 14"
        case "pause":
            return "M 8 5 L 8 19 M 16 5 L 16 19"
        case "play":
            return "M 8 5 L 19 12 L 8 19 Z"
        default:
            return "M 4 12 L 20 12 M 14 6 L 20 12 L 14 18"
        }
    }

    width: 20
    height: 20
    Accessible.ignored: true

    Private.Glyph {
        id: glyph
        objectName: "glyph"
        anchors.fill: parent
        stroke_width: 1.5
        cap_style: ShapePath.RoundCap
        join_style: ShapePath.RoundJoin
        path_data: root.path_data
        color: Theme.landing_icon_color
    }
}
