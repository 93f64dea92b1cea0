// Takes a press on a scroll area's viewport that no control of its content takes: on its texts
// and pictures, between its rows, below its last one. The scroll area would keep such a press
// from the card beneath it, so a card that takes the keyboard focus on a press beside its
// controls hears it here. Declare it first in the Flickable, under the content: the controls
// above it get their presses as before, and a drag that starts on it still scrolls the area.
import QtQuick

MouseArea {
    id: root

    // The scroll area whose viewport it spans, wherever the content is scrolled to.
    property Flickable flickable: null

    x: flickable ? flickable.contentX : 0
    y: flickable ? flickable.contentY : 0
    width: flickable ? flickable.width : 0
    height: flickable ? flickable.height : 0
    acceptedButtons: Qt.LeftButton
}
