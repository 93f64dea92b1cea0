// Signs the account out on this device; dimmed while another account request runs.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    property bool account_busy: false

    title: Tr.t("退出此账号", "Sign out of this account")
    description: Tr.t("仅退出这台电脑，余额和本机历史记录会保留", "Signs out on this device only; your balance and local history stay.")
    action_text: Tr.t("退出登录", "Sign out")
    action_kind: Sizes.cards.sign_out.kind
    action_width: Sizes.cards.sign_out.button_width
    action_enabled: !account_busy
    divider: Sizes.cards.sign_out.divider
}
