// In personal API mode: the keys are managed on the settings dialog's Service tab.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    title: Tr.t("服务与密钥", "Services & keys")
    description: Tr.t("在翻译服务设置中管理个人 API 配置", "Manage personal API configuration in translation settings.")
    action_text: Tr.t("去配置", "Configure")
    action_kind: Sizes.cards.services_and_keys.kind
    action_width: Sizes.cards.services_and_keys.button_width
    divider: Sizes.cards.services_and_keys.divider
}
