// Stands where the usage records would be while there are none: a tinted 108 px card that says
// the records come after a translation with the user's own key.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

Rectangle {
    id: root

    implicitHeight: Sizes.empty_state_height
    height: implicitHeight
    radius: Theme.radius_medium
    color: Theme.link_hover_color
    clip: true

    Column {
        x: 20
        y: 20
        width: Math.max(root.width - 40, 0)
        spacing: 8

        BodyText {
            objectName: "title"
            width: parent.width
            height: implicitHeight
            text: Tr.t("暂无自带 API 用量", "No personal API usage yet")
            font_size: Theme.length_16
            font_weight: Font.DemiBold
            line_height: 24
            color: Theme.text_color
        }
        BodyText {
            objectName: "explanation"
            width: parent.width
            height: implicitHeight
            text: Tr.t("使用自带 API 完成翻译后，用量会显示在这里。服务商未返回的 Token 不会计为 0。",
                       "Your personal API usage will appear here after a translation. Unreported Token usage is not counted as zero.")
            font_size: Theme.length_12
            wrap: Text.WordWrap
            color: Theme.muted_color
        }
    }
}
