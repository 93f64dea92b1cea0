// The red line under the Service page's voice box: the application's notice about the last
// voice choice (refused or not saved), in the interface language.
import QtQuick
import Orvane.Ui

BodyText {
    property var window: null

    height: implicitHeight
    text: window ? RuntimeText.localize(window.voice_selection_notice_text) : ""
    font_size: Theme.length_12
    wrap: Text.WordWrap
    color: Theme.danger_color
}
