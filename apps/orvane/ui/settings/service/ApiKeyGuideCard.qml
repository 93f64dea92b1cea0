// The Service page's pointer to the web guide on personal API keys: title, one line and an
// "Open guide" button. The button clears the last failure and asks the application to open the
// guide for the selected service; a failure message the application leaves replaces the line
// until the next press.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property string guide_description: w && w.api_key_guide_error_text !== ""
        ? RuntimeText.localize(w.api_key_guide_error_text)
        : Tr.t("在哪里获取千问、豆包密钥、在哪里填写，以及常见错误的处理",
               "Where to get Qwen and Doubao keys, where to enter them, and how to fix common errors")
    readonly property real button_width: label_measure.implicitWidth + 26
    readonly property real text_width: button_width > 0 ? width - (button_width + 16) : width
    readonly property real card_height: Rules.text_row_height(guide_description === "" ? 0 : description.implicitHeight, 30, 1)
    readonly property alias button: guide_button

    function open_guide() {
        if (!w)
            return
        w.api_key_guide_error_text = ""
        w.open_api_key_guide(w.provider_index)
    }

    implicitHeight: card_height
    height: card_height

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "title"
        y: 12
        width: root.text_width
        height: 21
        text: Tr.t("API 密钥配置指南", "API key setup guide")
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: description
        objectName: "description"
        visible: root.guide_description !== ""
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.guide_description
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Text {
        id: label_measure
        visible: false
        text: guide_button.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    Button {
        id: guide_button
        objectName: "guide_button"
        x: root.width - root.button_width
        y: (root.height - 1 - 30) / 2
        width: root.button_width
        height: 30
        kind: "secondary"
        focus_on_click: true
        text: Tr.t("打开指南", "Open guide")
        onClicked: root.open_guide()
    }
}
