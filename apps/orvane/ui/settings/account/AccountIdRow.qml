// The signed-in account's ID (hidden while not known yet) and the button that copies it.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property string account_id: ""

    signal copy_requested(string text)

    title: Tr.t("账号 ID", "Account ID")
    description: account_id
    action_text: Theme.copy_label_text
    action_icon: "copy"
    action_kind: Sizes.cards.account_id.kind
    action_width: Sizes.cards.account_id.button_width
    divider: Sizes.cards.account_id.divider

    onAction: root.copy_requested(root.account_id)
}
