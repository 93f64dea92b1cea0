// Shown while the browser could not open the top-up page: the link in a read-only field to
// copy, and a second try at opening it (not while another account request runs).
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

Item {
    id: root

    property string url: ""
    property bool account_busy: false

    signal copy_requested(string text)
    signal reopen_requested()

    readonly property real block_width: Sizes.recharge_panel_width(width)

    implicitWidth: Sizes.recharge_panel_width(0)
    implicitHeight: Sizes.recharge_panel_height(description.implicitHeight)
    height: implicitHeight

    BodyText {
        id: description
        objectName: "description"
        y: 16
        width: root.block_width
        height: implicitHeight
        text: Tr.t("无法打开系统浏览器。可复制以下充值链接并在浏览器中打开：",
                   "The system browser could not be opened. Copy this recharge link and open it in a browser:")
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
    TextField {
        objectName: "link_field"
        y: description.y + description.height + 6
        width: Math.max(root.block_width, Sizes.recharge_field_minimum_width)
        height: 38
        text: root.url
        read_only: true
        accessible_label: Tr.t("充值链接", "Recharge link")
    }
    Button {
        objectName: "copy_link"
        y: description.y + description.height + 6 + 38 + 6
        width: 96
        height: 30
        kind: "secondary"
        text: Tr.t("复制链接", "Copy link")
        onClicked: root.copy_requested(root.url)
    }
    Button {
        objectName: "open_again"
        x: 104
        y: description.y + description.height + 6 + 38 + 6
        width: 96
        height: 30
        kind: "primary"
        text: Tr.t("重试打开", "Open again")
        enabled: !root.account_busy
        onClicked: root.reopen_requested()
    }
}
