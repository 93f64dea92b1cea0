// Whether a Google account can sign in to the signed-in account, and the button that links
// one. Once linked, the button only reports it.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property bool linked: false
    property bool account_busy: false

    readonly property var look: linked ? Sizes.cards.linked : Sizes.cards.google

    title: Tr.t("Google 账号", "Google account")
    description: linked ? Tr.t("已绑定，可使用 Google 登录此账号", "Linked. Use Google to sign in to this account.")
                        : Tr.t("绑定尚未关联其他 Orvane 账号的 Google 账号",
                               "Link a Google account not associated with another Orvane account.")
    action_text: linked ? Tr.t("已绑定", "Linked") : Tr.t("绑定", "Link")
    action_kind: look.kind
    action_width: look.button_width
    action_enabled: !linked && !account_busy
    divider: Sizes.cards.google.divider
}
