// The text of the signed-out landing page: BodyText in the landing's own face, size and colour,
// with lines 1.6 × the font size apart, a weight chosen by `strong`, and no caret. Its height
// fits its text unless the host fixes it; an empty text keeps one natural line.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string text: ""
    property string font_family: Theme.brand_font_family
    property real font_size: 16
    property bool strong: false
    readonly property int font_weight: strong ? Font.Medium : Font.Normal
    property alias color: label.color
    property int vertical_alignment: Text.AlignTop
    property int horizontal_alignment: Text.AlignLeft
    property real letter_spacing: 0
    property real line_height: font_size * 1.6
    // Wraps at word boundaries within the width; the height then counts every line.
    property bool wrap: false

    implicitWidth: Math.max(label.implicitWidth, probe.implicitWidth)
    // An empty text is one natural line of the face high.
    implicitHeight: Math.max(text === "" ? 0 : label.implicitHeight, probe.implicitHeight)

    // One text node to assistive clients, as a Text is (not the toolkit's node for an item).
    readonly property bool reads_as_text: true
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    Text {
        id: label
        objectName: "label"
        anchors.fill: parent
        text: root.text
        // The landing's status line carries the sign-in services' messages: shown as written.
        textFormat: Text.PlainText
        color: Theme.landing_text_color
        font.family: root.font_family
        font.pixelSize: root.font_size
        font.weight: root.font_weight
        font.letterSpacing: root.letter_spacing
        verticalAlignment: root.vertical_alignment
        horizontalAlignment: root.horizontal_alignment
        lineHeightMode: Text.FixedHeight
        lineHeight: root.line_height
        wrapMode: root.wrap ? Text.WordWrap : Text.NoWrap
    }

    // One natural line of the same face: hidden text is still measured, never painted, and
    // kept out of accessibility like BodyText's.
    Text {
        id: probe
        objectName: "probe"
        visible: false
        text: "Mg"
        font: label.font
        lineHeight: 1
        Accessible.ignored: true
    }
}
