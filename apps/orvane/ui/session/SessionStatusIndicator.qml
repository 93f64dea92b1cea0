// The session page's view from a start until the first caption: an icon, a title and a detail
// line, centred in a column at most 696 wide. Preparing the audio and connecting show the
// spinner; listening shows the sound-wave glyph. It only informs.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool preparing: window ? window.audio_preparation_pending : false
    readonly property bool connecting: window ? window.session_connecting : false
    readonly property bool english: window ? window.english_ui : false
    readonly property bool venue: window ? window.near(window.active_mode, 2) : false
    readonly property string service_name: window ? window.active_service_name : ""

    readonly property real column_width: Math.min(width - 64, 696)
    readonly property real inner_width: column_width - 64
    readonly property real detail_width: Math.min(inner_width, 360)

    // The two prefixes follow the window's language flag; the rest the interface language.
    readonly property string title_text: preparing ? (english ? "Preparing audio…" : "正在准备音频…")
        : connecting ? (english ? "Connecting to " : "正在连接 ") + service_name
        : Tr.t("正在聆听", "Listening")
    readonly property string detail_text: connecting
        ? Tr.t("通常一两秒就好，连上后就开始聆听。", "Usually takes a second or two; listening starts once connected.")
        : venue ? Tr.t("现场有人开口后，原文和译文会按发言顺序出现在这里。",
                       "When someone speaks, source captions and translations appear in speaking order.")
        : Tr.t("有人开口后，字幕会按发言顺序出现在这里。", "Captions appear here in speaking order once someone talks.")

    Column {
        objectName: "status_column"
        x: (root.width - root.column_width) / 2
        width: root.column_width
        topPadding: 116
        spacing: 8

        Item {
            objectName: "icon_box"
            x: 32
            width: root.inner_width
            height: root.connecting ? 18 : 32

            Loader {
                objectName: "ConnectingSpinner"
                active: root.connecting
                visible: active
                x: (root.inner_width - 18) / 2
                sourceComponent: StatusDot {}
            }
            Loader {
                objectName: "ListeningWaveIcon"
                active: !root.connecting
                visible: active
                x: (root.inner_width - 28) / 2
                y: 2
                width: 28
                height: 28
                sourceComponent: Private.Glyph {
                    path_data: Glyphs.line_icon_glyphs["wave"]
                    color: Theme.muted_color
                }
            }
        }
        BodyText {
            objectName: "title"
            x: 32
            width: root.inner_width
            height: implicitHeight
            text: root.title_text
            font_size: 16
            font_weight: Font.DemiBold
            line_height: 19.2
            horizontal_alignment: Text.AlignHCenter
            color: Theme.text_color
        }
        Item {
            objectName: "detail_box"
            x: 32
            width: root.inner_width
            height: detail.implicitHeight
            BodyText {
                id: detail
                objectName: "detail"
                x: (root.inner_width - root.detail_width) / 2
                width: root.detail_width
                height: implicitHeight
                text: root.detail_text
                font_size: 14
                line_height: 21
                wrap: Text.WordWrap
                horizontal_alignment: Text.AlignHCenter
                color: Theme.muted_color
            }
        }
    }
}
