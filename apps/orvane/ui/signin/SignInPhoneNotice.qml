// The status line of the card's phone part: the application's progress or error text, else a
// hint; a number that belongs to another account is shown in red. Linking a phone (the card
// without its Google part), it tells why the sign-in methods could not be loaded.
import QtQuick
import Orvane.Ui
import "../landing/landing.js" as Landing

Text {
    id: root

    // The main window.
    property var window: null

    // The application writes exactly this sentence when the number belongs to another account.
    readonly property string conflict_sentence: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。"
    readonly property string status: window ? window.sms_status_text : ""
    readonly property bool conflict: status === conflict_sentence

    readonly property bool methods_unavailable: !!window && window.near(window.sign_in_step, 2)
                                                && Landing.sign_in_methods_unavailable(window.account_status_text)

    text: conflict ? Tr.t(conflict_sentence, "This phone number belongs to another account. Please link an unregistered phone number.")
        : status !== "" ? window.sms_status_display_text
        : methods_unavailable ? window.account_status_display_text
        : window && window.sms_sign_in_offered
          ? (window.near(window.sign_in_step, 2) ? Tr.t("将向该手机号发送绑定验证码", "A linking code will be sent to this phone number")
                                                 : Tr.t("验证码短信可能产生运营商费用", "The SMS code may incur carrier charges"))
          : Tr.t("短信登录暂不可用", "SMS sign-in is unavailable")
    // The sign-in service's messages are shown as written, never read as markup.
    textFormat: Text.PlainText
    color: conflict ? Theme.danger_color : Theme.muted_color
    font.pixelSize: 12
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
