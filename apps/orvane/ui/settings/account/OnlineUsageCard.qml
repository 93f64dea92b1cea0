// The managed service's per-minute charges are listed on the website; this card opens it.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    title: Tr.t("在官网查看用量与账单", "View usage and billing online")
    description: Tr.t("按分钟计费的会话、模型、开始与结束时间及扣费明细统一在官网查询。",
                      "Find per-minute session charges, models, start and end times on the website.")
    action_text: Tr.t("打开用量网页", "Open usage page")
    action_kind: Sizes.cards.online_usage.kind
    action_width: Sizes.cards.online_usage.button_width
    divider: Sizes.cards.online_usage.divider
}
