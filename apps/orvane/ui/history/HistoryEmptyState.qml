// What the history page shows while there is no record and no search: a clock, "No sessions
// yet", when captions are saved, and a button back to meeting translation.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

Rectangle {
    id: root

    // The main window (the button writes its active_mode).
    property var window: null

    readonly property real content_width: Math.min(width - 64, 360)
    readonly property string button_text: Tr.t("开始会议翻译", "Start meeting translation")

    function open_meeting_translation() {
        if (root.window)
            root.window.active_mode = 0
    }

    color: Theme.page_background_color

    Column {
        objectName: "content_column"
        x: (root.width - root.content_width) / 2
        y: 96
        width: root.content_width

        Item {
            width: parent.width
            height: 40
            // The clock face and hands, stroked 1.6 view-box units at 28 px.
            Private.Glyph {
                objectName: "clock"
                x: (parent.width - 28) / 2
                width: 28
                height: 28
                path_data: Glyphs.line_icon_path("clock")
                stroke_width: 1.6 * 28 / 24
                color: Theme.muted_color
            }
        }
        BodyText {
            objectName: "title"
            width: parent.width
            height: 19.2
            text: Tr.t("还没有会话记录", "No sessions yet")
            font_size: 16
            font_weight: Font.DemiBold
            line_height: 19.2
            color: Theme.text_color
            horizontal_alignment: Text.AlignHCenter
        }
        Item {
            width: parent.width
            height: 8
        }
        BodyText {
            id: explanation
            objectName: "explanation"
            width: parent.width
            height: implicitHeight
            text: Tr.t("每次会议翻译结束后，字幕会自动保存在这里，可以搜索和导出。",
                       "Captions are saved after each meeting translation session. Search and export them here.")
            font_size: 14
            color: Theme.muted_color
            wrap: Text.WordWrap
            horizontal_alignment: Text.AlignHCenter
        }
        Item {
            width: parent.width
            height: 16
        }
        Item {
            objectName: "button_row"
            width: parent.width
            height: 39
            // The label's natural width; never shown.
            Text {
                id: measure
                visible: false
                text: root.button_text
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Button {
                objectName: "start_button"
                x: (parent.width - width) / 2
                width: measure.implicitWidth + 60
                height: 39
                kind: "secondary"
                icon: "wave"
                text: root.button_text
                label_size: 14
                glyph_padding: 16
                onClicked: root.open_meeting_translation()
            }
        }
    }
}
