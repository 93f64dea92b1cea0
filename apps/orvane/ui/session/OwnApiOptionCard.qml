// The summary card's notice for own-key billing without a key for the active service: the
// message and "Configure API key", which opens the settings and the key dialog through the
// window's `open_billing_action`. The button is as wide as its caption + 28.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui
import "../private/anchors.js" as Anchors

ReadyCardRow {
    id: root

    property var window: null

    readonly property bool action_enabled: window ? !window.google_sign_in_busy && !window.translating
                                                    && !window.venue_running : true
    readonly property real action_height: 30
    readonly property real action_label_width: measure.implicitWidth
    readonly property real action_width: action_label_width + 28
    // The action button's top-left corner in window coordinates.
    readonly property point anchor_position: Anchors.window_origin(action)
    readonly property alias action: action

    // Writes the button's centre for the configuration guide.
    function report_anchor() {
        const w = root.window
        if (!w)
            return
        const x = root.anchor_position.x + root.action_width * 0.5
        const y = root.anchor_position.y + root.action_height * 0.5
        if (w.own_api_action_point_x !== x)
            w.own_api_action_point_x = x
        if (w.own_api_action_point_y !== y)
            w.own_api_action_point_y = y
    }
    onAnchor_positionChanged: report_anchor()
    onAction_widthChanged: report_anchor()
    Component.onCompleted: report_anchor()

    icon_name: "key"
    label_text: Tr.t("个人 API", "Your own API")

    Text {
        id: measure
        visible: false
        text: action.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    Text {
        objectName: "own_api_message"
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: Tr.t("尚未配置所选模型的 API Key", "No API key for the selected model")
        font.pixelSize: 12
        color: Theme.muted_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        Layout.preferredWidth: root.action_width
        Layout.fillHeight: true
        Button {
            id: action
            objectName: "own_api_action"
            y: (parent.height - root.action_height) / 2
            width: root.action_width
            height: root.action_height
            kind: "primary"
            text: Tr.t("配置 API Key", "Configure API key")
            opens: true
            focus_on_click: true
            enabled: root.action_enabled
            onClicked: {
                if (root.window)
                    root.window.open_billing_action()
            }
        }
    }
}
