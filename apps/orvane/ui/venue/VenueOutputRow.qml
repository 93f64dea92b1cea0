// The editor of one extra venue output (the first row is output 2), always 112 px high: its
// title, its target language and a Remove button on the header line, then its playback speaker
// on the picker line below, with the attention mark at its end while that speaker is not one
// that exists now. It keeps nothing: it shows the row record and reports every edit through the
// card; the whole row is locked while a venue session runs.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules
import "../private/focus_reveal.js" as FocusRevealRules

Rectangle {
    id: root

    // The output mode card (locking, languages, callbacks).
    property var card: null
    // Position among the extra outputs, and the record: speakers (labels), speaker_index,
    // target_index, speaker_ready.
    required property int index
    property var row: ({})

    readonly property bool locked: card ? card.outputs_locked : false
    readonly property bool speaker_ready: !root.row || root.row.speaker_ready === undefined || !!root.row.speaker_ready
    // A speaker that went away marks the row: the page scrolls the least that shows the row,
    // once the rows around it have settled, as it shows a control that takes the focus; the
    // user sees which output to mend without looking for it.
    // The same when the page is made again with the row marked (the interface language
    // switched) and when the page's view changes height (the window resized), so the marked row
    // does not end up under the toolbar.
    onSpeaker_readyChanged: {
        if (!root.speaker_ready)
            Qt.callLater(root.reveal_row)
    }
    Component.onCompleted: {
        if (!root.speaker_ready)
            Qt.callLater(root.reveal_row)
    }
    property Item reveal_area: null
    Connections {
        target: root.reveal_area
        function onHeightChanged() {
            if (!root.speaker_ready)
                Qt.callLater(root.reveal_row)
        }
    }
    function reveal_row() {
        if (root.speaker_ready || !root.visible)
            return
        FocusRevealRules.settle(root)
        const revealer = FocusRevealRules.enclosing(root)
        if (!revealer)
            return
        root.reveal_area = revealer.flickable
        revealer.reveal(root, 0, 0, root.width, root.height, Theme.focus_ring_gap + Theme.focus_ring_width)
    }
    // The mark's cell at the picker line's end (18 px and an 8 px gap) while it shows.
    readonly property real mark_room: speaker_ready ? 0 : 26
    readonly property string title_text: Tr.t("输出", "Output") + " " + (index + 2)
    readonly property alias remove_button: remove_button
    readonly property alias language_picker: language_picker
    readonly property alias speaker_picker: speaker_picker

    // The lines' places and heights: the header line (30 px) at y 12, the picker line (34 px) 8 px
    // below it, ending at y 84; the 28 px under it hold nothing but the background.
    readonly property real header_y: 12
    readonly property real header_height: 30
    readonly property real picker_line_y: 50
    readonly property real picker_line_height: 34

    height: 112
    radius: Theme.radius_medium
    color: Theme.surface_color
    border.width: 1
    border.color: Theme.border_color

    // The header line's cells, 12 px in from both edges and 12 px apart: the title, the language
    // label and the language list (as wide as its longest language, never into Remove), then the
    // free width, then Remove at the right end. The speaker list thus has the picker line's whole
    // width after its label, where a device name as long as "System default (selected at
    // Start) · <device>" is shown whole, which a third of the line beside the language list cut.
    readonly property real remove_width: 76
    readonly property var header_cells: Rules.venue_output_row_layout(
        width, [title.implicitWidth, language_label.implicitWidth, 0])
    readonly property real language_width: Math.max(Math.min(Math.max(language_picker.preferred_width, 96),
        width - 12 - remove_width - 12 - header_cells.x[2]), 0)
    readonly property var picker_cells: Rules.venue_output_row_layout(width, [speaker_label.implicitWidth, 0])

    BodyText {
        id: title
        objectName: "title"
        x: root.header_cells.x[0]
        y: root.header_y
        height: root.header_height
        text: root.title_text
        font_size: 14
        color: Theme.text_color
        vertical_alignment: Text.AlignVCenter
        line_height: 30
    }
    // Remove comes first in the focus order, then the language list, then the speaker list.
    Button {
        id: remove_button
        objectName: "remove_button"
        x: root.width - 12 - width
        y: root.header_y
        width: root.remove_width
        height: root.header_height
        kind: "ghost"
        text: Tr.t("移除", "Remove")
        focus_on_click: true
        enabled: !root.locked
        onClicked: {
            if (root.card && !root.locked)
                root.card.remove_output(root.index)
        }
    }

    BodyText {
        id: language_label
        objectName: "language_label"
        x: root.header_cells.x[1]
        y: root.header_y
        height: root.header_height
        text: Tr.t("目标语言", "Target language")
        font_size: 12
        color: Theme.muted_color
        vertical_alignment: Text.AlignVCenter
        line_height: 30
    }
    // As tall as the speaker list, centred on the 30 px header line.
    VenueOutputPicker {
        id: language_picker
        objectName: "language_picker"
        x: root.header_cells.x[2]
        y: root.header_y + (root.header_height - root.picker_line_height) / 2
        width: root.language_width
        height: root.picker_line_height
        entries: root.card && root.card.target_languages ? Array.from(root.card.target_languages.values) : []
        current_index: root.row && root.row.target_index !== undefined ? root.row.target_index : -1
        accessible_label: root.title_text + " · " + Tr.t("目标语言", "Target language")
        enabled: !root.locked
        onPicked: (index) => {
            if (root.card && !root.locked)
                root.card.set_output_choice(root.index, 4, index)
        }
    }
    Item {
        id: picker_line
        objectName: "picker_line"
        y: root.picker_line_y
        width: root.width
        height: root.picker_line_height

        BodyText {
            id: speaker_label
            objectName: "speaker_label"
            x: root.picker_cells.x[0]
            height: parent.height
            text: Tr.t("播报扬声器", "Playback speaker")
            font_size: 12
            color: Theme.muted_color
            vertical_alignment: Text.AlignVCenter
            line_height: 34
        }
        VenueOutputPicker {
            id: speaker_picker
            objectName: "speaker_picker"
            x: root.picker_cells.x[1]
            width: Math.max(root.picker_cells.content_width - (root.picker_cells.x[1] - root.picker_cells.x[0])
                            - root.mark_room, 0)
            height: parent.height
            entries: root.row && root.row.speakers ? Array.from(root.row.speakers) : []
            current_index: root.row && root.row.speaker_index !== undefined ? root.row.speaker_index : -1
            accessible_label: root.title_text + " · " + Tr.t("播报扬声器", "Playback speaker")
            enabled: !root.locked
            onPicked: (index) => {
                if (root.card && !root.locked)
                    root.card.set_output_choice(root.index, 1, index)
            }
        }
        RowStatusMark {
            objectName: "speaker_mark"
            visible: !root.speaker_ready
            x: speaker_picker.x + speaker_picker.width + 8
            height: parent.height
            ready: root.speaker_ready
        }
    }
}
