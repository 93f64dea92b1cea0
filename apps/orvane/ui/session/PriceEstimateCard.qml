// The price strip of the summary card (signed in with the Orvane service): the balance, the
// selected model's per-minute rate and the time the balance lasts, in one line that scrolls
// sideways when it is wider than the strip. It writes where its three label/value pairs are
// (rows 0-2 of the window's price lists) for the configuration guide.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui
import "../private/anchors.js" as Anchors

ReadyCardRow {
    id: root

    property var window: null

    readonly property string balance_text: window ? RuntimeText.localize(window.balance_amount_text) : ""
    readonly property string rate_text: window && window.price_value_text !== ""
        ? Tr.t("{} / 分钟", "{} / min").replace("{}", () => window.price_value_text) : Tr.t("待定", "Pending")
    readonly property string time_text: window ? window.minutes_left_display_text : ""
    readonly property alias strip: strip

    // Row `row` of the five price lists: the label's x and middle, the value's two ends and
    // middle, in window coordinates.
    function publish(row, label, value) {
        const w = root.window
        if (!w || !w.price_label_x)
            return
        const label_at = Anchors.window_origin(label)
        const value_at = Anchors.window_origin(value)
        Anchors.set_row(w.price_label_x, row, label_at.x)
        Anchors.set_row(w.price_label_mid_y, row, label_at.y + 25.5)
        Anchors.set_row(w.price_value_left, row, value_at.x)
        Anchors.set_row(w.price_value_right, row, value_at.x + value.implicitWidth)
        Anchors.set_row(w.price_value_mid_y, row, value_at.y + 25.5)
    }
    function publish_all() {
        publish(0, root.label_item, balance_value)
        publish(1, rate_label, rate_value)
        publish(2, time_label, time_value)
    }
    Component.onCompleted: publish_all()

    icon_name: "wallet"
    label_text: Tr.t("余额", "Balance")

    // One text of the strip: one line, as wide as its text, 51 high.
    component PriceText: Text {
        property bool muted: false
        height: 51
        font.pixelSize: 14
        color: muted ? Theme.muted_color : Theme.text_color
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A value text that reports its row again whenever it moves or changes width.
    component PriceValue: PriceText {
        id: value
        property int row: 0
        property Item label: null
        readonly property point origin: Anchors.window_origin(value)
        onOriginChanged: root.publish(row, label, value)
        onImplicitWidthChanged: root.publish(row, label, value)
    }

    Flickable {
        id: strip
        objectName: "price_strip"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        // The row ends in a 10 px gap before its (empty) filler, so a strip scrolled to its end
        // keeps that gap after the estimated time.
        contentWidth: Math.max(width, price_row.implicitWidth + 10)
        contentHeight: 51
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        Row {
            id: price_row
            objectName: "price_row"
            height: 51
            spacing: 10

            PriceValue {
                id: balance_value
                objectName: "balance_value"
                row: 0
                label: root.label_item
                text: root.balance_text
            }
            PriceText {
                muted: true
                text: "·"
            }
            PriceText {
                id: rate_label
                muted: true
                font.pixelSize: 13
                text: Tr.t("模型单价", "Model rate")
            }
            PriceValue {
                id: rate_value
                objectName: "rate_value"
                row: 1
                label: rate_label
                text: root.rate_text
            }
            PriceText {
                muted: true
                text: "·"
            }
            PriceText {
                id: time_label
                muted: true
                font.pixelSize: 13
                text: Tr.t("预计时长", "Estimated time")
            }
            PriceValue {
                id: time_value
                objectName: "time_value"
                row: 2
                label: time_label
                text: root.time_text
            }
        }
    }
}
