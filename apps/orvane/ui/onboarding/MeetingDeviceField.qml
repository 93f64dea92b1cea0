// One 52 px row of the meeting device mapping: a caption in a 112 px column, the device name in
// monospace (a second line for a name that does not fit one, elided beyond it) and, optionally, a compact copy button 16 px from the right
// edge. The button only reports `copy`; the host decides what is copied.
import QtQuick
import Orvane.Ui
import "onboarding.js" as Onboarding

Item {
    id: root

    property string label: ""
    property string value: ""
    property bool copy_visible: true
    property bool show_divider: true

    signal copy()

    // The natural width of the copy button's caption.
    readonly property real copy_label_width: copy_measure.implicitWidth
    readonly property real value_width: Onboarding.mapping_value_width(width, copy_label_width, copy_visible)

    implicitHeight: 52
    height: 52

    Rectangle {
        objectName: "divider"
        visible: root.show_divider
        y: 51
        width: root.width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "caption"
        x: 16
        width: 112
        height: 52
        text: root.label
        font_size: 13
        // A caption wider than its column wraps rather than running into the value.
        wrap: Text.WordWrap
        vertical_alignment: Text.AlignVCenter
        color: Theme.muted_color
    }

    BodyText {
        objectName: "value"
        x: 140
        width: Math.max(root.value_width, 0)
        height: 52
        text: root.value
        font_size: Theme.length_14
        font_family: Theme.mono_font_family
        // The name the user must find in the meeting app is read whole: what one line cannot
        // hold wraps onto a second, which the row's height has room for.
        wrap: Text.Wrap
        vertical_alignment: Text.AlignVCenter
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    Text {
        id: copy_measure
        visible: false
        text: Theme.copy_label_text
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    Loader {
        active: root.copy_visible
        x: root.width - width - 16
        y: 11
        width: root.copy_label_width + 50
        height: 30
        sourceComponent: Button {
            objectName: "copy_button"
            icon: "copy"
            label_size: 13
            glyph_padding: 12
            text: Theme.copy_label_text
            onClicked: root.copy()
        }
    }
}
