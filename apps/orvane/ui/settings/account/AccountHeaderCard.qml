// The account view's identity header: a user badge, then the account name and its sign-in
// methods, or "Not signed in" and an invitation to sign in. The card grows with the hint.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

Rectangle {
    id: root

    property bool signed_in: false
    property string account_name: ""
    // The sign-in methods line, already in the interface language.
    property string methods_text: ""

    readonly property real text_width: Math.max(width - 90, 0)
    // The window's own placeholder ("未登录", not signed in) stands in account_name until the
    // application writes the account; signed in with it, the card reads as for an account
    // without a name, as the session header's chip does, never "not signed in" in either language.
    readonly property string shown_name: account_name === "未登录" ? "" : account_name

    implicitHeight: Sizes.header_height(hint.implicitHeight)
    height: implicitHeight
    color: Theme.page_background_color
    border.width: 1
    border.color: Theme.border_color
    radius: Theme.radius_medium

    Rectangle {
        objectName: "badge"
        x: 16
        y: (root.height - height) / 2
        width: 44
        height: 44
        radius: 22
        color: Theme.link_hover_color

        Icon {
            x: 11
            y: 11
            width: 22
            height: 22
            name: "user"
            color: Theme.accent_color
        }
    }

    BodyText {
        objectName: "title"
        x: 74
        y: 16
        width: root.text_width
        height: 24
        text: root.signed_in ? root.shown_name : Tr.t("尚未登录", "Not signed in")
        font_size: Theme.length_20
        font_weight: Font.DemiBold
        line_height: 24
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: hint
        objectName: "hint"
        x: 74
        y: 44
        width: root.text_width
        height: implicitHeight
        text: root.signed_in ? root.methods_text
                             : Tr.t("使用 Google 或手机号登录，管理账号与余额",
                                    "Sign in with Google or a phone number to manage your account and balance.")
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
}
