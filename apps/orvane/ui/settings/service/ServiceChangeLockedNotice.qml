// The one grey line under the service list while a translation runs: the service cannot be
// changed now. Never wrapped; always 22 px.
import QtQuick
import Orvane.Ui

BodyText {
    implicitHeight: 22
    height: 22
    text: Tr.t("翻译进行中不能切换服务", "Stop translating before changing service")
    font_size: Theme.length_12
    color: Theme.muted_color
    vertical_alignment: Text.AlignVCenter
}
