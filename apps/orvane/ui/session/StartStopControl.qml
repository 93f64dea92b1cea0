// The toolbar's start/stop pill: one control for every session state of both modes. Its label,
// glyph, look and enabled state follow the window's session flags; a click, Space or Return
// while focused (Tab only) and the accessible default action run the window's toggle_session
// while enabled. It is as wide as its label + 68. A signed-out venue page draws it at full
// opacity, muted, though it does not react.
import QtQuick
import Orvane.Ui
import "../private/start_rules.js" as StartRules

Item {
    id: root

    property var window: null

    readonly property bool reachable: window !== null
    readonly property bool venue: reachable && window.near(window.active_mode, 2)
    readonly property bool busy: reachable && window.session_busy
    readonly property bool connecting: reachable && window.session_connecting
    readonly property bool failed: reachable && window.session_failed
    readonly property bool audio_ready: reachable && window.audio_ready
    readonly property bool signed_in: reachable && window.signed_in

    readonly property string label: busy && connecting ? Tr.t("取消", "Cancel")
        : busy ? Tr.t("停止", "Stop")
        : failed ? Tr.t("重新开始", "Start again")
        : !audio_ready && reachable && window.sound_server_away ? Tr.t("声音服务不可用", "No sound service")
        : !audio_ready ? Tr.t("选择音频来源", "Choose audio")
        : !(reachable && window.service_access_ready) ? Tr.t("设置密钥以开始", "Set key to start")
        : venue ? Tr.t("开始口译", "Start interpretation") : Tr.t("开始翻译", "Start")
    readonly property string icon: busy && connecting ? "close" : busy ? "stop" : failed ? "refresh" : "play"
    readonly property string kind: !busy ? "primary" : connecting ? "secondary" : "dark"
    readonly property bool control_enabled: StartRules.start_allowed(window)
    readonly property bool forced_opaque: venue && !busy && !signed_in
    readonly property real label_width: label_measure.implicitWidth

    implicitWidth: label_width + 68
    implicitHeight: 42

    // Measures the label at the pill's type; never drawn.
    Text {
        id: label_measure
        visible: false
        text: root.label
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    Button {
        id: pill
        objectName: "pill"
        anchors.fill: parent
        enabled: root.control_enabled
        text: root.label
        icon: root.icon
        kind: root.kind
        label_size: 14
        label_weight: Font.DemiBold
        glyph_padding: 16
        corner_radius: 21
        forced_opaque: root.forced_opaque
        onClicked: {
            if (root.window)
                root.window.toggle_session()
        }
    }
}
