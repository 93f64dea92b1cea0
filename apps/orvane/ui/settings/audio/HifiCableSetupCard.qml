// The Hi-Fi Cable section of the Audio settings page: the cable's header row with its status
// badge, the application's detail line, the guide and "Detect again" buttons, the outcome of
// the last re-detection while there is one, and the cable self-test row while the cable is
// ready. It draws no frame of its own. Fixed texts follow the window's language flag. While the
// sound server is away the cable cannot be checked: the card says so, as the page's other cable
// row does, in place of the state read before the server went, and offers neither the install
// nor the cable test.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property var window: null

    readonly property bool english: !!window && window.english_ui
    readonly property bool refreshing: !!window && window.audio_devices_refreshing
    readonly property string status_line_text: window ? window.audio_devices_status_text : ""
    readonly property bool unchecked: !!window && !!window.sound_server_away
    readonly property bool cable_ready: !!window && window.hifi_cable_ready && !unchecked

    implicitHeight: column.implicitHeight
    height: implicitHeight

    Column {
        id: column
        width: root.width
        topPadding: 16
        spacing: 10

        CopyableCardField {
            objectName: "hifi_header"
            width: column.width
            title: "Hi-Fi Cable"
            description: root.english ? "Separates meeting audio from translated speech" : "分开会议原声与翻译语音"
            status_label: root.unchecked ? (root.english ? "Can't check now" : "暂时无法检查")
                          : root.window ? root.window.hifi_cable_status_text : ""
            ready: root.cable_ready
        }

        BodyText {
            objectName: "hifi_detail"
            width: column.width
            height: implicitHeight
            text: root.unchecked
                  ? (root.english ? "Can't check while the sound service is unavailable" : "声音服务不可用，暂时无法检查")
                  : root.window ? root.window.hifi_cable_status_detail : ""
            font_size: Theme.length_12
            wrap: Text.WordWrap
            color: Theme.muted_color
        }

        Item {
            objectName: "hifi_buttons"
            width: column.width
            height: 30
            readonly property real cell_width: Math.max((width - 8) / 2, 64)

            Button {
                objectName: "hifi_guide"
                width: parent.cell_width
                height: 30
                kind: "secondary"
                opens: true
                text: !!root.window && root.window.hifi_cable_missing && !root.unchecked
                      ? (root.english ? "Install Hi-Fi Cable" : "安装 Hi-Fi Cable")
                      : (root.english ? "Setup guide" : "查看配置引导")
                onClicked: if (root.window) root.window.open_hifi_cable_guide(2)
            }
            Button {
                objectName: "hifi_detect_again"
                x: parent.cell_width + 8
                width: parent.cell_width
                height: 30
                kind: "secondary"
                enabled: !root.window || !(root.window.audio_setup_busy || root.window.audio_devices_refreshing)
                text: root.refreshing ? (root.english ? "Detecting…" : "检测中…")
                                      : (root.english ? "Detect again" : "重新检测")
                onClicked: if (root.window) root.window.redetect_audio_devices()
            }
        }

        Loader {
            objectName: "hifi_status_line"
            active: root.status_line_text !== ""
            visible: active
            width: column.width
            sourceComponent: BodyText {
                height: implicitHeight
                text: root.status_line_text
                font_size: Theme.length_12
                wrap: Text.WordWrap
                color: Theme.muted_color
            }
        }

        Loader {
            objectName: "CableSelfTestRow"
            active: root.cable_ready
            visible: active
            width: column.width
            sourceComponent: CableSelfTestRow {
                window: root.window
            }
        }
    }
}
