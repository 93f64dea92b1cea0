// The signed-in account's balance line and its breakdown, the insufficient-balance mark while
// the balance does not cover a minimum session, and "Top up". The two lines arrive already in
// the interface language.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property string balance_text: ""
    property string breakdown_text: ""
    property bool insufficient: false
    property bool account_busy: false

    title: balance_text
    description: breakdown_text
    action_text: Tr.t("充值", "Top up")
    action_kind: Sizes.cards.balance.kind
    action_width: Sizes.cards.balance.button_width
    action_enabled: !account_busy
    divider: Sizes.cards.balance.divider
    text_reserve: insufficient ? Sizes.insufficient_label_reserve : 0

    // The mark stands between the texts and the button, so it is read before "Top up".
    Component.onCompleted: {
        const items = []
        for (let i = 0; i < root.children.length; ++i) {
            const item = root.children[i]
            if (item === root.button)
                items.push(insufficient_label)
            if (item !== insufficient_label)
                items.push(item)
        }
        root.children = items
    }

    Loader {
        id: insufficient_label
        objectName: "InsufficientBalanceLabel"
        active: root.insufficient
        x: 28 + root.content_width - root.action_width - 12 - Sizes.insufficient_label_width
        y: 12
        sourceComponent: InsufficientBalanceLabel {}
    }
}
