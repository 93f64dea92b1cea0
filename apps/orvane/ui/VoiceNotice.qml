// A notice row of the voice pages: one wrapped text in a tone ("muted", "danger" or
// "warning"), as tall as its text at the width its page gives it. It takes no input.
import QtQuick
import Orvane.Ui

BodyText {
    id: root

    // "muted", "danger" or "warning"; any other tone draws muted.
    property string tone: "muted"

    font_size: Theme.length_12
    wrap: Text.WordWrap
    text_format: Text.PlainText
    color: tone === "danger" ? Theme.danger_color : tone === "warning" ? Theme.warning_text_color : Theme.muted_color
    height: implicitHeight
}
