// The muted line above the first caption: "Today" and the time the session's captions began.
import QtQuick
import Orvane.Ui

BodyText {
    property string mode_text: ""

    text: Tr.t("今天", "Today") + " " + mode_text
    font_size: 12
    line_height: 18
    horizontal_alignment: Text.AlignHCenter
    color: Theme.muted_color
    height: implicitHeight
}
