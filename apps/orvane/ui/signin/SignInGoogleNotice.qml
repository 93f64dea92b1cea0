// The muted line under the card's Google button: the application's account status when there
// is one, else what Google sign-in or linking does.
import QtQuick
import Orvane.Ui

Text {
    id: root

    // The main window.
    property var window: null

    readonly property string status: window ? window.account_status_text : ""

    text: status !== "" ? window.account_status_display_text
        : window && window.near(window.sign_in_step, 1)
          ? Tr.t("绑定不会退出当前账号；取消或失败不会改动账号",
                 "Linking never signs you out; cancelling or failing leaves the account unchanged")
          : Tr.t("将在系统浏览器中安全登录；Orvane 不获取你的 Google 密码",
                 "Sign-in opens in your system browser; Orvane never sees your Google password")
    // The sign-in service's messages are shown as written, never read as markup.
    textFormat: Text.PlainText
    color: Theme.muted_color
    font.pixelSize: 12
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
