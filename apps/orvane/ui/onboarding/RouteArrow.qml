// The right-pointing arrow between two boxes of an audio route diagram, 20 × 14.
import QtQuick
import Orvane.Ui
import "../private" as Private

Private.Glyph {
    width: 20
    height: 14
    view_width: 20
    view_height: 14
    stroke_width: 1.5
    path_data: "M1 7H18M13 2L18 7L13 12"
    color: Theme.muted_color
}
