// The red-tinted card a session page shows when a session failed: what stopped it (the service
// could not be reached, its connection broke, or a device went away), what happened (the
// default sentence or the page's error text), "Retry" where the page offers it, "Check
// service and key" where the service may be the cause, and "Top up" where the balance ran out. Its height is the content column's plus 30; the page gives the
// width.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    property string service_name: ""
    property string message: ""
    // What stopped the session: 0 the service could not be reached (or refused), 1 the
    // connection to it broke after it was made, 2 a device went away, 3 the start's device check
    // refused a device, 4 the Orvane service stopped or refused it for the account's balance, 5
    // the sound service went away (and the session's devices with it).
    // Only 0 offers "Check service and key": neither the key nor the service settings explain
    // the others; 4 offers "Top up" in its place.
    property int cause: 0
    // Whether Retry is shown: a page shows it only while a retry can work.
    property bool retry_offered: true

    signal retry()
    signal check_service()
    signal top_up()

    readonly property string title_text: cause === 4 ? Tr.t("余额不足", "Insufficient balance")
        : cause === 5 ? Tr.t("声音服务不可用", "The sound service is unavailable")
        : cause === 3 ? Tr.t("所选音频设备无法使用", "A chosen audio device can't be used")
        : cause === 2 ? Tr.t("音频设备已断开", "An audio device was disconnected")
        : (cause === 1 ? Tr.t("与 {} 的连接已中断", "The connection to {} was interrupted")
                       : Tr.t("无法连接到 {}", "Couldn't connect to {}")).replace("{}", () => service_name)
    readonly property bool check_shown: cause === 0
    readonly property bool top_up_shown: cause === 4
    readonly property string explanation_text: message !== "" ? message
        : Tr.t("网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。",
               "The network dropped or the service is unavailable. Translation stopped; captions so far are kept.")
    readonly property bool buttons_shown: retry_offered || check_shown || top_up_shown
    // Title, 2 px, explanation, then 10 px and the 30 px button row while a button shows.
    readonly property real column_height: title.height + 2 + explanation.height + (buttons_shown ? 10 + 30 : 0)
    readonly property real banner_height: column_height + 30
    readonly property bool retry_focused: retry_button.activeFocus

    // Gives the keyboard focus to Retry, as a Tab there does.
    function focus_retry() {
        retry_button.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: banner_height
    height: banner_height
    Layout.minimumHeight: banner_height
    Layout.maximumHeight: banner_height

    Rectangle {
        objectName: "card"
        anchors.fill: parent
        radius: 12
        color: Theme.danger_tint_color
        border.width: 1
        border.color: Theme.danger_border_color
    }

    // The natural widths of the two labels in the Button's label font; never drawn.
    Text {
        id: retry_measure
        visible: false
        text: retry_button.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    Text {
        id: check_measure
        visible: false
        text: check_button.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    Text {
        id: top_up_measure
        visible: false
        text: top_up_button.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    Icon {
        objectName: "alert"
        x: 17
        y: 16
        width: 18
        height: 18
        name: "alert"
        color: Theme.danger_color
    }

    // The content column, laid out directly so the banner's height is current at once.
    Item {
        id: column
        objectName: "column"
        x: 47
        y: 15
        width: root.width - 64
        height: root.column_height

        BodyText {
            id: title
            objectName: "title"
            width: column.width
            height: implicitHeight
            text: root.title_text
            font_size: 14
            font_weight: Font.DemiBold
            line_height: 21
            wrap: Text.WordWrap
            color: Theme.text_color
        }
        BodyText {
            id: explanation
            objectName: "explanation"
            y: title.height + 2
            width: column.width
            height: implicitHeight
            text: root.explanation_text
            // The failure notice carries the service's own words; shown as written.
            font_size: 12
            line_height: 18
            wrap: Text.WordWrap
            color: Theme.muted_color
        }
        Item {
            objectName: "buttons"
            visible: root.buttons_shown
            y: explanation.y + explanation.height + 10
            height: 30
            Button {
                id: retry_button
                objectName: "retry"
                width: retry_measure.implicitWidth + 50
                height: 30
                kind: "secondary"
                icon: "refresh"
                // The glyph stands 6 px before the label; with the 13 px the plain Check button
                // keeps at each end, that makes the label + 50 of the width.
                glyph_spacing: 6
                // Both buttons take the focus on a click as well as on Tab, so a click shows the ring.
                focus_on_click: true
                text: Tr.t("重试", "Retry")
                visible: root.retry_offered
                onClicked: root.retry()
            }
            Button {
                id: check_button
                objectName: "check_service"
                x: root.retry_offered ? retry_button.width + 8 : 0
                width: check_measure.implicitWidth + 26
                height: 30
                kind: "ghost"
                visible: root.check_shown
                focus_on_click: true
                text: Tr.t("检查服务与密钥", "Check service and key")
                onClicked: root.check_service()
            }
            Button {
                id: top_up_button
                objectName: "top_up"
                x: root.retry_offered ? retry_button.width + 8 : 0
                width: top_up_measure.implicitWidth + 26
                height: 30
                kind: "ghost"
                visible: root.top_up_shown
                focus_on_click: true
                text: Tr.t("充值", "Top up")
                onClicked: root.top_up()
            }
        }
    }
}
