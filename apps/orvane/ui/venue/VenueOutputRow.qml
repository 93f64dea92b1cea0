// The editor of one extra venue output (the first row is output 2): its title with a Remove
// button, then its target language and its playback speaker, each on a line of its own. It
// keeps nothing: it shows the row record and reports every edit through the card; the whole row
// is locked while a venue session runs.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Rectangle {
    id: root

    // The output mode card (locking, languages, callbacks).
    property var card: null
    // Position among the extra outputs, and the record: speakers (labels), speaker_index,
    // target_index.
    required property int index
    property var row: ({})

    readonly property bool locked: card ? card.outputs_locked : false
    readonly property string title_text: Tr.t("输出", "Output") + " " + (index + 2)
    readonly property alias remove_button: remove_button
    readonly property alias language_picker: language_picker
    readonly property alias speaker_picker: speaker_picker

    height: speaker_line.y + speaker_line.height + 12
    radius: Theme.radius_medium
    color: Theme.surface_color
    border.width: 1
    border.color: Theme.border_color

    Item {
        objectName: "header_line"
        x: 12
        y: 12
        width: root.width - 24
        height: 30
        BodyText {
            objectName: "title"
            height: 30
            text: root.title_text
            font_size: 14
            color: Theme.text_color
            vertical_alignment: Text.AlignVCenter
            line_height: 30
        }
        Button {
            id: remove_button
            objectName: "remove_button"
            x: parent.width - width
            width: 76
            height: 30
            kind: "ghost"
            text: Tr.t("移除", "Remove")
            focus_on_click: true
            enabled: !root.locked
            onClicked: {
                if (root.card && !root.locked)
                    root.card.remove_output(root.index)
            }
        }
    }

    // The two pickers each take a line of their own, the labels in one column before them, so
    // the speaker's label ("System default (selected at Start) · <device>") has the row's width.
    // Each line is laid out as the row's cells are: 12 px in from both edges, 12 px apart, the
    // line as high as its label and its list (at least 32 px) allow.
    readonly property real label_column_width: Math.max(language_label.implicitWidth, speaker_label.implicitWidth)
    // The cells' places (a list's own width moves nothing after it); the list takes the rest.
    readonly property var line: Rules.venue_output_row_layout(width, [label_column_width, 0])
    readonly property real picker_width: Math.max(line.content_width - (line.x[1] - line.x[0]), 0)
    function line_height(picker) {
        const label = {minimum: 34, preferred: 34, maximum: 34}
        const list = {minimum: picker.implicitHeight, preferred: picker.implicitHeight, maximum: Number.MAX_VALUE}
        return Rules.venue_output_row_vertical([label, list], [1]).minimum
    }

    Item {
        id: language_line
        objectName: "language_line"
        y: 50
        width: root.width
        height: root.line_height(language_picker)

        BodyText {
            id: language_label
            objectName: "language_label"
            x: root.line.x[0]
            height: parent.height
            text: Tr.t("目标语言", "Target language")
            font_size: 12
            color: Theme.muted_color
            vertical_alignment: Text.AlignVCenter
            line_height: 34
        }
        VenueOutputPicker {
            id: language_picker
            objectName: "language_picker"
            x: root.line.x[1]
            width: root.picker_width
            height: parent.height
            entries: root.card && root.card.target_languages ? Array.from(root.card.target_languages.values) : []
            current_index: root.row && root.row.target_index !== undefined ? root.row.target_index : -1
            accessible_label: root.title_text + " · " + Tr.t("目标语言", "Target language")
            enabled: !root.locked
            onPicked: (index) => {
                if (root.card && !root.locked)
                    root.card.set_output_choice(root.index, 4, index)
            }
        }
    }

    Item {
        id: speaker_line
        objectName: "speaker_line"
        y: language_line.y + language_line.height + 8
        width: root.width
        height: root.line_height(speaker_picker)

        BodyText {
            id: speaker_label
            objectName: "speaker_label"
            x: root.line.x[0]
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
            x: root.line.x[1]
            width: root.picker_width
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
    }
}
