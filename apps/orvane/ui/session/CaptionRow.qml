// One row of the caption list: the caption card centred in a column at most 696 wide with
// 32 px margins. Row 0 also carries the list's header above its card (20 px of top padding,
// the failure banner with a 20 px gap, the day line with 4 and 20 px around it); the last row
// keeps 12 px below its card.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // Set by the list view.
    required property int index
    required property bool mine
    required property string original
    required property string translation
    // The caption list whose values the row reads.
    property var list: null

    readonly property real row_width: list ? list.row_width : 0
    readonly property real column_width: Math.min(row_width, 760) - 64
    readonly property real column_x: (row_width - column_width) / 2
    readonly property bool first: index === 0
    readonly property bool last: list ? index === list.rows.count - 1 : false
    readonly property bool failed: list ? list.failed : false
    readonly property string mode_text: list ? list.mode_text : ""
    readonly property real header_height: first ? header.implicitHeight : 0

    width: row_width
    height: card.height + 24 + header_height + (last ? 12 : 0)

    Column {
        id: header
        objectName: "list_header"
        visible: root.first
        x: root.column_x
        width: root.column_width
        topPadding: 20

        Loader {
            objectName: "CaptionConnectionBanner"
            width: root.column_width
            active: root.first && root.failed
            visible: active
            sourceComponent: ReadyConnectionBanner {
                window: root.list ? root.list.window : null
                width: root.column_width
            }
        }
        Item {
            visible: root.first && root.failed
            width: root.column_width
            height: 20
        }
        Item {
            visible: root.first && root.mode_text !== ""
            width: root.column_width
            height: 4
        }
        Loader {
            objectName: "CaptionDayLine"
            width: root.column_width
            active: root.first && root.mode_text !== ""
            visible: active
            sourceComponent: CaptionDayLine {
                width: root.column_width
                mode_text: root.mode_text
            }
        }
        Item {
            visible: root.first && root.mode_text !== ""
            width: root.column_width
            height: 20
        }
    }

    TranscriptPanel {
        id: card
        objectName: "caption_card"
        x: root.column_x
        y: root.header_height
        width: root.column_width
        is_own: root.mine
        source_text: root.original
        translation_text: root.translation
        meta_text: root.list ? root.list.time_text(root.index) : ""
        speaker_name: root.list ? root.list.venue_label : ""
        own_tag: root.list ? root.list.my_tag : "EN"
        other_tag: root.list ? root.list.their_tag : "EN"
    }
}
