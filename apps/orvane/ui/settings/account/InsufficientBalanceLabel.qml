// The red "Insufficient balance" mark of the balance card, 126 px wide, 12 px left of its button.
import QtQuick
import Orvane.Ui
import "account_sizes.js" as Sizes

BodyText {
    id: root

    width: Sizes.insufficient_label_width
    height: 21
    text: Tr.t("余额不足", "Insufficient balance")
    font_size: Theme.length_12
    vertical_alignment: Text.AlignVCenter
    color: Theme.danger_color
}
