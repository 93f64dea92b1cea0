// One caption entry of a conversation, styled as a chat message. Own speech sits right-aligned
// in a rounded grey bubble, spoken text first; the other side's is full width without a
// bubble, translation first. A pending translation shows "Translating" with a blinking caret;
// an archived caption has nothing pending, and one saved without a translation says so.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property bool is_own: false
    property string source_text: ""
    property string translation_text: ""
    property string speaker_name: ""
    property string meta_text: ""
    property string own_tag: "ZH"
    property string other_tag: "EN"
    // A caption of a saved session: its translation will never arrive.
    property bool archived: false

    readonly property bool pending: translation_text === ""
    readonly property string placeholder: archived ? Tr.t("无译文", "No translation") : Tr.t("正在翻译", "Translating")
    readonly property string speaker_label: speaker_name !== "" ? speaker_name : is_own ? Tr.t("我", "Me") : Tr.t("对方", "Them")
    readonly property string first_line_text: is_own ? source_text : pending ? placeholder : translation_text
    readonly property string second_line_text: is_own ? (pending ? placeholder : translation_text) : source_text
    readonly property string tag_text: is_own ? own_tag : other_tag
    readonly property real tag_width: tag_label.implicitWidth + 12
    readonly property real bubble_width: is_own
        ? Math.min(0.78 * width, Math.max(first_line_measure.implicitWidth,
                                          tag_label.implicitWidth + 12 + 8 + second_line_measure.implicitWidth + (pending ? 5 : 0)) + 32)
        : width
    readonly property real padding_x: is_own ? 16 : 0
    readonly property real padding_y: is_own ? 10 : 0
    readonly property real content_width: bubble_width - 2 * padding_x
    // Padding, the first line, 4 px, the second row (at least 21 px), padding.
    readonly property real second_row_height: Math.max(second_line.height, 21)
    readonly property real bubble_height: first_line.height + 4 + second_row_height + 2 * padding_y

    implicitHeight: 22 + bubble_height
    height: implicitHeight

    onIs_ownChanged: header.order_cells()

    // The header cells, 8 px apart: the meta note before the label on own captions, after it
    // on the other side's. Laid out directly so every width is current at once.
    readonly property real meta_width: meta_text === "" ? 0 : meta.implicitWidth
    readonly property real header_width: speaker.implicitWidth + (meta_text === "" ? 0 : meta_width + 8)

    Item {
        id: header
        objectName: "header"
        x: root.is_own ? root.width - width : 0
        width: root.header_width
        height: 18

        // The item order follows the reading order, which accessibility reports.
        function order_cells() {
            const own_order = children[0] === meta
            if (own_order !== root.is_own) children = root.is_own ? [meta, speaker] : [speaker, meta]
        }
        Component.onCompleted: order_cells()

        // Also the note's measure, so it stays even while hidden.
        Text {
            id: meta
            objectName: "meta"
            visible: root.meta_text !== ""
            x: root.is_own ? 0 : speaker.implicitWidth + 8
            height: 18
            text: root.meta_text
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            lineHeight: 1
            color: Theme.muted_color
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: speaker
            objectName: "speaker"
            x: root.is_own && root.meta_text !== "" ? root.meta_width + 8 : 0
            height: 18
            text: root.speaker_label
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.text_color
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The line the caret follows while the translation is pending: the placeholder, first on
    // the other side's captions and second on own ones.
    readonly property Item pending_line: is_own ? second_line : first_line

    // The lines' natural widths, which size an own bubble, measured apart from the lines it
    // holds: a wrapped line's own implicit width can follow the width the bubble gives it, and
    // the bubble's width would then depend on itself.
    Text {
        id: first_line_measure
        visible: false
        text: root.first_line_text
        textFormat: Text.PlainText
        font.pixelSize: 16
        Accessible.ignored: true
    }
    Text {
        id: second_line_measure
        visible: false
        text: root.second_line_text
        textFormat: Text.PlainText
        font.pixelSize: 14
        Accessible.ignored: true
    }

    // The bubble holds its lines directly: the first line at the padding, then 4 px lower the
    // tag box (2 px into its 20 px cell) and, 8 px after it, the second line. Each line is a
    // plain Text with a fixed line height; that height is above the natural line of its size,
    // so an empty line still keeps one line of height.
    Rectangle {
        objectName: "bubble"
        x: root.is_own ? root.width - width : 0
        y: 22
        width: root.bubble_width
        height: root.bubble_height
        radius: root.is_own ? 18 : 0
        color: root.is_own ? Theme.own_bubble_color : Theme.transparent_color

        Text {
            id: first_line
            objectName: "first_line"
            x: root.padding_x
            y: root.padding_y
            width: root.content_width
            height: implicitHeight
            text: root.first_line_text
            textFormat: Text.PlainText
            color: !root.is_own && root.pending ? Theme.muted_color : Theme.text_color
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 25.6
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            objectName: "tag_box"
            x: root.padding_x
            y: root.padding_y + first_line.height + 4 + 2
            width: root.tag_width
            height: 18
            radius: 4
            color: Theme.transparent_color
            border.width: 1
            border.color: Theme.border_color
            Text {
                id: tag_label
                objectName: "tag"
                x: (parent.width - width) / 2
                y: (18 - height) / 2
                text: root.tag_text
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 10
                color: Theme.muted_color
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Text {
            id: second_line
            objectName: "second_line"
            x: root.padding_x + root.tag_width + 8
            y: root.padding_y + first_line.height + 4
            width: Math.max(root.content_width - root.tag_width - 8, 0)
            height: implicitHeight
            text: root.second_line_text
            textFormat: Text.PlainText
            color: Theme.muted_color
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 21
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // 3 px after the placeholder's natural width, as tall as its font, centred on its line
        // and 2 px lower; it blinks with every other caret.
        Loader {
            active: root.pending && !root.archived
            sourceComponent: Rectangle {
                objectName: "caret"
                x: root.pending_line.x + root.pending_line.implicitWidth + 3
                y: root.pending_line.y + (root.pending_line.height - root.pending_line.font.pixelSize) / 2 + 2
                width: 2
                height: root.pending_line.font.pixelSize
                color: Theme.muted_color
                opacity: AnimClock.caret_opacity(AnimClock.ms)

                AnimClockUser {}
            }
        }
    }
}
