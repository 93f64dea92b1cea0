// One caption of an archived session: a TranscriptPanel centred in a column of at most 696 px
// (32 px free on each side), 24 px of space under it, 20 px more above the first caption and
// 12 px more below the last. Venue captions are labelled "Venue"; empty language codes fall
// back on the speaker and the session's language.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    property string original: ""
    property string translation: ""
    property string source_code: ""
    property string target_code: ""
    property string time: ""
    property bool mine: false
    property bool venue: false
    // The row's position in the captions, and their count.
    property int row_index: 0
    property int row_count: 0
    property bool session_english: false

    readonly property real content_width: Math.min(width, 760) - 64
    readonly property real top_inset: row_index === 0 ? 20 : 0
    readonly property real bottom_inset: row_index === row_count - 1 ? 12 : 0
    readonly property var tags: Rules.caption_tags(source_code, target_code, mine, session_english)
    readonly property alias panel: panel

    implicitHeight: top_inset + panel.bubble_height + 46 + bottom_inset
    height: implicitHeight

    TranscriptPanel {
        id: panel
        objectName: "panel"
        x: (root.width - width) / 2
        y: root.top_inset
        width: root.content_width
        is_own: root.mine
        source_text: root.original
        translation_text: root.translation
        archived: true
        speaker_name: root.venue ? Tr.t("会场", "Venue") : ""
        meta_text: root.time
        // The chip names the language of the second line: the translation on own captions,
        // the original on the other side's.
        own_tag: root.tags.translation
        other_tag: root.tags.original
    }
}
