// One personal API usage record: when and which direction with the Token total on the first
// line, the vendor, minutes and status with the details button on the second, and, while
// expanded, the Token breakdown below them. The row shows the four texts as the application
// formatted them; only `expanded` is its own. The list re-creates every row on each history
// refresh, so the row uses plain Texts and makes its details text only when expanded.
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
    readonly property real details_height: details.item ? details.item.implicitHeight : 0

    component Line: Text {
        textFormat: Text.PlainText
        font.pixelSize: Theme.length_12
        lineHeightMode: Text.FixedHeight
        lineHeight: 18
        color: Theme.muted_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    implicitHeight: Sizes.usage_row_height(expanded, details_height)
    height: implicitHeight
    radius: Theme.radius_medium
    color: Theme.page_background_color
    border.width: 1
    border.color: Theme.border_color

    Line {
        objectName: "when"
        x: 14
        y: 14
        width: Math.max(root.inner_width - tokens.width - 12, 0)
        height: 24
        text: root.when_text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    Text {
        id: tokens
        objectName: "tokens"
        x: 14 + root.inner_width - width
        y: 14
        height: 24
        text: root.tokens_text
        textFormat: Text.PlainText
        font.pixelSize: Theme.length_16
        font.weight: Font.DemiBold
        verticalAlignment: Text.AlignVCenter
        color: Theme.text_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Line {
        objectName: "title"
        x: 14
        y: 45
        width: Math.max(root.inner_width - details_button.width - 12, 0)
        height: 28
        text: root.title_text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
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
    Loader {
        id: details
        objectName: "details"
        active: root.expanded
        x: 14
        y: 80
        width: root.inner_width
        sourceComponent: Line {
            objectName: "detail"
            width: root.inner_width
            height: implicitHeight
            text: root.detail_text
            wrapMode: Text.WordWrap
        }
    }
}
