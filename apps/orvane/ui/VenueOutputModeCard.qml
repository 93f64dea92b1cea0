// The venue output-mode choice below the summary card. Stand-in until the card is built: its
// first 32 px row under 8 px of padding.
import QtQuick

Item {
    property var window: null

    implicitHeight: 40
    height: 40
}
