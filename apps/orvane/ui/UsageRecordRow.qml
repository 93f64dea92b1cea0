// One personal API usage record: when and which direction with the Token total on the first
// line, the vendor, minutes and status with the details button on the second, and, while
// expanded, the Token breakdown below them. The row shows the four texts as the application
// formatted them; only `expanded` is its own.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

Rectangle {
    id: root

    property string when_text: ""
    property string title_text: ""
    property string tokens_text: ""
    property string detail_text: ""
    property bool expanded: false

    readonly property real inner_width: Math.max(width - 28, 0)
    readonly property alias details_button: details_button

    implicitHeight: Sizes.usage_row_height(expanded, details.implicitHeight)
    height: implicitHeight
    radius: Theme.radius_medium
    color: Theme.page_background_color
    border.width: 1
    border.color: Theme.border_color

    BodyText {
        objectName: "when"
        x: 14
        y: 14
        width: Math.max(root.inner_width - tokens.width - 12, 0)
        height: 24
        text: root.when_text
        text_format: Text.PlainText
        font_size: Theme.length_12
        overflow: Text.ElideRight
        vertical_alignment: Text.AlignVCenter
        color: Theme.muted_color
    }
    BodyText {
        id: tokens
        objectName: "tokens"
        x: 14 + root.inner_width - width
        y: 14
        width: implicitWidth
        height: 24
        text: root.tokens_text
        text_format: Text.PlainText
        font_size: Theme.length_16
        font_weight: Font.DemiBold
        line_height: 24
        vertical_alignment: Text.AlignVCenter
        color: Theme.text_color
    }
    BodyText {
        objectName: "title"
        x: 14
        y: 45
        width: Math.max(root.inner_width - details_button.width - 12, 0)
        height: 28
        text: root.title_text
        text_format: Text.PlainText
        font_size: Theme.length_12
        overflow: Text.ElideRight
        vertical_alignment: Text.AlignVCenter
        color: Theme.muted_color
    }
    Button {
        id: details_button
        objectName: "details_button"
        x: 14 + root.inner_width - width
        y: 45
        width: 104
        height: 28
        kind: "ghost"
        text: root.expanded ? Tr.t("收起明细", "Hide details") : Tr.t("Token 明细", "Token details")
        onClicked: root.expanded = !root.expanded
    }
    BodyText {
        id: details
        objectName: "detail"
        visible: root.expanded
        x: 14
        y: 80
        width: root.inner_width
        height: root.expanded ? implicitHeight : 0
        text: root.detail_text
        text_format: Text.PlainText
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
}
