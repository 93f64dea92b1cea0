// Whether a phone number can sign in to the signed-in account, and the button that links one.
// The number itself is never shown.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property bool linked: false
    property bool account_busy: false

    readonly property var look: linked ? Sizes.cards.linked : Sizes.cards.phone

    title: Tr.t("手机号码", "Phone number")
    description: linked ? Tr.t("已绑定，可使用手机号登录此账号", "Linked. Use your phone to sign in to this account.")
                        : Tr.t("绑定尚未注册其他 Orvane 账号的手机号",
                               "Link a phone number not registered to another Orvane account.")
    action_text: linked ? Tr.t("已绑定", "Linked") : Tr.t("绑定", "Link")
    action_kind: look.kind
    action_width: look.button_width
    action_enabled: !linked && !account_busy
    divider: Sizes.cards.phone.divider
}
