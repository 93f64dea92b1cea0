// The hairline above an optional row of the ready content's two cards. It is created with the
// row below it, under the same condition, so a card never shows a divider without its row.
import QtQuick
import Orvane.Ui

Rectangle {
    height: 1
    implicitHeight: 1
    color: Theme.border_color
}
