// Text with measured line spacing: every line is exactly `line_height` tall (1.5 × the font
// size unless the host says otherwise), and the widget is never smaller than one natural line
// of "Mg", so an empty BodyText keeps one line of height. An optional caret blinks after the
// text, in step with every other caret (AnimClock).
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string text: ""
    property real font_size: Theme.length_14
    property int font_weight: Font.Normal
    // Empty: the application's default family.
    property string font_family: ""
    property alias color: label.color
    property int wrap: Text.NoWrap
    // Text.ElideNone (the default) clips a text that runs past the widget's box at its edges;
    // the elide modes end it with "…" instead.
    property int overflow: Text.ElideNone
    property int horizontal_alignment: Text.AlignLeft
    property int vertical_alignment: Text.AlignTop
    property real line_height: font_size * 1.5
    property bool show_caret: false
    // Shown as written by default: device names, account details, voice names and service
    // messages pass through here and must never be read as markup. A host that writes markup of
    // its own sets Text.StyledText and escapes whatever it did not write.
    property alias text_format: label.textFormat

    // The laid-out text, for hosts that measure it.
    readonly property real content_width: label.contentWidth
    readonly property real content_height: label.contentHeight
    readonly property int line_count: label.lineCount
    // The natural height of one line of the current font: the probe's height.
    readonly property real probe_line_height: probe.implicitHeight
    readonly property real glyph_margin: 4

    implicitWidth: Math.max(label.implicitWidth, probe.implicitWidth)
    // An empty text still lays out one line of `line_height`; the widget is then one natural
    // line high, the probe's height.
    implicitHeight: Math.max(text === "" ? 0 : label.implicitHeight, probe.implicitHeight)

    // One text node to assistive clients, as a Text is (not the toolkit's node for an item).
    readonly property bool reads_as_text: true
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    // With Text.ElideNone a text that runs past the box is clipped there. The clip leaves the
    // glyphs' own overhang (an accent above the first line, a descender below the last, a
    // bearing at either side) a few pixels of room, so a text that fits is never trimmed.
    Item {
        objectName: "overflow_clip"
        x: -root.glyph_margin
        y: -root.glyph_margin
        width: root.width + 2 * root.glyph_margin
        height: root.height + 2 * root.glyph_margin
        clip: root.overflow === Text.ElideNone

        Text {
            id: label
            x: root.glyph_margin
            y: root.glyph_margin
            width: root.width
            height: root.height
            text: root.text
            textFormat: Text.PlainText
            color: Theme.default_text_color
            font.pixelSize: root.font_size
            font.weight: root.font_weight
            font.family: root.font_family !== "" ? root.font_family : Qt.application.font.family
            wrapMode: root.wrap
            elide: root.overflow
            horizontalAlignment: root.horizontal_alignment
            verticalAlignment: root.vertical_alignment
            lineHeightMode: Text.FixedHeight
            lineHeight: root.line_height
        }
    }

    // Measures one natural line. Kept inside a zero-size clipping box so it is laid out but
    // never painted; deliberately not reported to accessibility (a screen reader would read
    // "Mg" beside every text).
    Item {
        width: 0
        height: 0
        clip: true
        Text {
            id: probe
            objectName: "probe"
            // Centred in the widget, as though it were drawn.
            x: (root.width - width) / 2
            y: (root.height - height) / 2
            text: "Mg"
            font: label.font
            lineHeight: 1
            Accessible.ignored: true
        }
    }

    Loader {
        active: root.show_caret
        sourceComponent: Rectangle {
            objectName: "caret"
            x: root.implicitWidth + 3
            y: (root.height - root.font_size) / 2 + 2
            width: 2
            height: root.font_size
            color: Theme.muted_color
            opacity: AnimClock.caret_opacity(AnimClock.ms)

            AnimClockUser {}
        }
    }
}
