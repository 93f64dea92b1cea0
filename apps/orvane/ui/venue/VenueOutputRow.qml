// The editor of one extra venue output (the first row is output 2): its title with a Remove
// button, then its target language and its playback speaker. It keeps nothing: it shows the
// row record and reports every edit through the card; the whole row is locked while a venue
// session runs.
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

    height: 112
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

    Row {
        objectName: "picker_line"
        x: 12
        y: 50
        width: root.width - 24
        height: 34
        spacing: 12

        // The two pickers share what the labels leave, 1 : 2.
        readonly property real free_width: Math.max(width - language_label.width - speaker_label.width - 3 * spacing, 0)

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
            width: parent.free_width / 3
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
            width: parent.free_width * 2 / 3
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
