// The sentence under the two language pickers that says who speaks and hears which language:
// composed from the meeting languages once they are published, else one of the two fixed
// sentences of the translation direction.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property string sentence: {
        const english = Tr.index === 1
        if (!w)
            return Rules.route_summary(false, [], 0, 0, english, 0)
        const ready = w.meeting_language_options_ready
        const names = ready ? Rules.language_names(w.meeting_language_options, w.english_ui) : []
        return Rules.route_summary(ready, names, w.meeting_source_index, w.meeting_language_position,
                                   ready ? w.english_ui : english, w.direction_index)
    }

    implicitHeight: sentence_text.implicitHeight + 6
    height: implicitHeight

    BodyText {
        id: sentence_text
        objectName: "summary"
        y: 6
        width: root.width
        height: implicitHeight
        text: root.sentence
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
}
