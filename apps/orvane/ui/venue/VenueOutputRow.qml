// The editor of one extra venue output (the first row is output 2): its title with a Remove
// button, then its target language and its playback speaker, each on a line of its own. It
// keeps nothing: it shows the row record and reports every edit through the card; the whole row
// is locked while a venue session runs.
import QtQuick
import Orvane.Ui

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

    height: 138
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
    readonly property real label_column_width: Math.max(language_label.implicitWidth, speaker_label.implicitWidth)
    readonly property real picker_width: Math.max(width - 24 - label_column_width - 12, 0)

    Item {
        objectName: "language_line"
        x: 12
        y: 50
        width: root.width - 24
        height: 34

        BodyText {
            id: language_label
            objectName: "language_label"
            height: 34
            text: Tr.t("目标语言", "Target language")
            font_size: 12
            color: Theme.muted_color
            vertical_alignment: Text.AlignVCenter
            line_height: 34
        }
        VenueOutputPicker {
            id: language_picker
            objectName: "language_picker"
            x: root.label_column_width + 12
            width: root.picker_width
            height: 34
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
        objectName: "speaker_line"
        x: 12
        y: 92
        width: root.width - 24
        height: 34

        BodyText {
            id: speaker_label
            objectName: "speaker_label"
            height: 34
            text: Tr.t("播报扬声器", "Playback speaker")
            font_size: 12
            color: Theme.muted_color
            vertical_alignment: Text.AlignVCenter
            line_height: 34
        }
        VenueOutputPicker {
            id: speaker_picker
            objectName: "speaker_picker"
            x: root.label_column_width + 12
            width: root.picker_width
            height: 34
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
