// The account page's invitation to sign in, shown while nobody is: what signing in gives and
// the "Sign in" button, dimmed while another account request runs.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property bool account_busy: false

    title: Tr.t("登录 Orvane", "Sign in to Orvane")
    description: Tr.t("登录后查看余额、绑定登录方式和使用记录。", "Sign in to view your balance, link sign-in methods and review usage.")
    action_text: Tr.t("登录", "Sign in")
    action_kind: Sizes.cards.sign_in.kind
    action_width: Sizes.cards.sign_in.button_width
    action_enabled: !account_busy
    divider: Sizes.cards.sign_in.divider
}
