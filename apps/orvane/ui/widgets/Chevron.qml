// The small downward V beside a value that opens a menu or list; 10 × 6 at every placement.
import QtQuick
import Orvane.Ui
import "../private" as Private

Private.Glyph {
    width: 10
    height: 6
    view_width: 10
    view_height: 6
    stroke_width: 1.5
    path_data: "M 1 1 L 5 5 L 9 1"
    color: Theme.text_color
}
