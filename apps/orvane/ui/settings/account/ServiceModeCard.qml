// The access mode in force (Orvane's pay-as-you-go service or the user's own API keys), what
// it means, and the button that asks for the other one. No switch while a session runs.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

AccountActionRow {
    id: root

    property bool managed_access: false
    property bool session_running: false
    property bool account_busy: false

    // The mode asked for: true the managed service, false the user's own keys.
    signal access_mode_requested(bool managed)

    title: managed_access ? Tr.t("Orvane 按量服务", "Orvane pay-as-you-go") : Tr.t("个人 API 模式", "Personal API mode")
    description: session_running ? Tr.t("翻译进行中，请停止后再切换服务方式", "Stop translation before changing the service mode.")
               : managed_access ? Tr.t("无需本机密钥，按所选模型每分钟计费，双向和多输出不加倍",
                                       "No local key required. Pay the selected model\u2019s per-minute rate, shared across directions and outputs.")
               : Tr.t("使用自己的服务商密钥，不扣除 Orvane 余额", "Use your own provider key without spending your Orvane balance.")
    action_text: managed_access ? Tr.t("使用个人 API", "Use own API") : Tr.t("改用 Orvane", "Use Orvane")
    action_kind: Sizes.cards.service_mode.kind
    action_width: Sizes.cards.service_mode.button_width
    action_enabled: !account_busy && !session_running
    divider: Sizes.cards.service_mode.divider

    onAction: root.access_mode_requested(!root.managed_access)
}
