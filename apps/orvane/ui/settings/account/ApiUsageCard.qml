// Leads from the account view to the personal API Token usage of this computer.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    title: Tr.t("API 用量", "API usage")
    description: Tr.t("查看本机自带 API 的 Token 记录", "View personal API Token records from this computer")
    action_text: Tr.t("查看用量", "View usage")
    action_kind: Sizes.cards.api_usage.kind
    action_width: Sizes.cards.api_usage.button_width
    divider: Sizes.cards.api_usage.divider
}
