// The settings dialog's close button: a quiet 36 px square with the close glyph. A click, Space,
// Return or the accessible default action closes the dialog; the focus comes by Tab (or a click)
// and shows the ring.
import QtQuick
import Orvane.Ui

Button {
    id: root

    property var on_close: null

    width: 36
    height: 36
    icon: "close"
    accessible_label: Tr.t("关闭设置", "Close settings")
    focus_on_click: true
    onClicked: if (root.on_close) root.on_close()
}
