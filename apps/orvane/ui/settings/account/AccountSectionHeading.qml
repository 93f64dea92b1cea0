// The six section titles of the account page, one component chosen by `section`: on the
// account view "sign_in_methods", "balance", "service_mode" and "account_information"; on the
// API usage view "personal_api_usage" (the compact form) and "managed_service_usage".
import QtQuick
import Orvane.Ui

SettingsSection {
    id: root

    property string section: ""

    compact: section === "personal_api_usage"
    height: row_height
    title: {
        switch (section) {
        case "sign_in_methods": return Tr.t("登录方式", "Sign-in methods")
        case "balance": return Tr.t("余额", "Balance")
        case "service_mode": return Tr.t("服务方式", "Service mode")
        case "account_information": return Tr.t("账号信息", "Account information")
        case "personal_api_usage": return Tr.t("自带 API · Token 用量", "Personal API · Token usage")
        case "managed_service_usage": return Tr.t("托管服务用量", "Managed service usage")
        default: return ""
        }
    }
}
