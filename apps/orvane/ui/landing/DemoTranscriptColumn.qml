// One speaker's turn in the landing page's demo: a language chip, the speaker with the turn's
// status on the same line, the sentence as spoken and its translation (grey while the turn is
// in progress, blue once delivered). It reports the height its wrapped texts need.
import QtQuick
import Orvane.Ui
import "landing.js" as Landing

Item {
    id: root

    property string speaker_label: ""
    property bool in_progress: false
    property bool partner: false
    property string spoken_text: ""
    property string status_text: ""
    property string translated_text: ""
    readonly property real content_height: Landing.transcript_height(spoken.implicitHeight, translation.implicitHeight)

    height: content_height

    Rectangle {
        objectName: "chip"
        width: 32
        height: 32
        radius: 8
        color: root.partner ? Theme.landing_partner_chip_color : Theme.landing_selected_color

        ConversationText {
            objectName: "chip_label"
            width: 32
            height: 32
            text: root.partner ? "EN" : "ZH"
            font_size: 12
            strong: true
            color: root.partner ? Theme.landing_muted_color : Theme.landing_accent_dark_color
            horizontal_alignment: Text.AlignHCenter
            vertical_alignment: Text.AlignVCenter
        }
    }

    Item {
        objectName: "text_block"
        x: 44
        width: root.width - 44
        height: root.content_height

        ConversationText {
            objectName: "speaker_line"
            width: parent.width
            height: 19.2
            text: root.speaker_label
            font_size: 12
            color: Theme.landing_muted_color
        }
        ConversationText {
            objectName: "status_line"
            width: parent.width
            height: 19.2
            text: root.status_text
            font_size: 12
            color: Theme.landing_muted_color
            horizontal_alignment: Text.AlignRight
        }
        ConversationText {
            id: spoken
            objectName: "spoken_sentence"
            y: 23.2
            width: parent.width
            text: root.spoken_text
            wrap: true
        }
        ConversationText {
            id: translation
            objectName: "translation"
            y: spoken.implicitHeight + 27.2
            width: parent.width
            height: Math.max(implicitHeight, 24)
            text: root.translated_text
            font_size: 14
            wrap: true
            color: root.in_progress ? Theme.landing_muted_color : Theme.landing_accent_dark_color
        }
    }
}
