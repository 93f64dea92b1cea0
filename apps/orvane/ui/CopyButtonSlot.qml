// The copy button at the end of a route-card row, shown only before start-up has filled the
// window: label width + 50 wide. Stand-in until the button is built.
import QtQuick
import Orvane.Ui

Item {
    property var window: null
    // The whole device name the button copies.
    property string copy_text: ""

    implicitWidth: copy_label.implicitWidth + 50

    Text {
        id: copy_label
        visible: false
        text: Theme.copy_label_text
        font.pixelSize: 13
    }
}
