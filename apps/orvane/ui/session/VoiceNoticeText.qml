// The red line below the summary card with the voice selection's last notice, wrapped to the
// column width; created while the notice is not empty.
import QtQuick
import Orvane.Ui

BodyText {
    property var window: null

    text: window ? window.voice_notice_display_text : ""
    color: Theme.danger_color
    font_size: 12
    wrap: Text.WordWrap
    height: implicitHeight
}
