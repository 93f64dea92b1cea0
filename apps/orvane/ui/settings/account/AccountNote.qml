// The small muted notes of the account page, one component chosen by `note`: "api_usage_scope"
// and "usage_record_limit" explain the usage records; "account_status" shows the account
// result line that the host passes in `status_text`, already in the interface language.
import QtQuick
import Orvane.Ui

BodyText {
    id: root

    property string note: ""
    property string status_text: ""

    height: implicitHeight
    text: {
        switch (note) {
        case "api_usage_scope":
            return Tr.t("仅保存这台电脑的 API 调用记录，费用由模型服务商收取。每次会话按模型及我说／我听分别汇总，重连不重复显示。",
                        "API usage from this computer only, billed by your provider. Each session is grouped by model and Speak / Listen, with reconnects combined.")
        case "usage_record_limit":
            return Tr.t("最多显示最近 100 条记录。展开查看输入、输出及音频／文本 Token；不将分类明细与总量重复相加。",
                        "Up to 100 recent records. Expand for input, output and audio / text Tokens; breakdowns are not added to totals again.")
        case "account_status":
            return status_text
        default:
            return ""
        }
    }
    font_size: Theme.length_12
    wrap: Text.WordWrap
    color: Theme.muted_color
}
