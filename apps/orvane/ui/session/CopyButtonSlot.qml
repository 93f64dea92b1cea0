// The copy button at the end of a route-card row, shown only before start-up has filled the
// window: the "copy" glyph and "Copy", label width + 50 wide, copying the row's whole device
// name through the window's `copy_text`.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property var window: null
    // The whole device name the button copies.
    property string copy_text: ""

    implicitWidth: copy_label.implicitWidth + 50

    // Measures the word only.
    Text {
        id: copy_label
        objectName: "copy_label"
        visible: false
        text: button.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    Button {
        id: button
        objectName: "copy_button"
        y: (root.height - 30) / 2
        width: root.width
        height: 30
        kind: "ghost"
        icon: "copy"
        label_size: 13
        glyph_padding: 12
        text: Theme.copy_label_text
        accessible_label: text
        onClicked: {
            if (root.window)
                root.window.copy_text(root.copy_text)
        }
    }
}
