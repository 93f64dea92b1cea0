// The line under the voice choice that says why a voice cannot be changed now (grey, while a
// translation runs) or that the last voice change did not go through (red). The application
// writes its notices in Chinese; only the save failure is told apart from the rest.
import QtQuick
import Orvane.Ui

BodyText {
    id: root

    property bool translating: false
    // The application's last voice-setting notice ("" after a successful change).
    property string notice: ""

    readonly property string save_failed_notice: "音色设置保存失败，请重试"

    height: implicitHeight
    font_size: Theme.length_12
    wrap: Text.WordWrap
    text: translating ? Tr.t("翻译中不能更改音色，请先停止翻译", "Stop translation before changing voices")
        : notice === save_failed_notice ? Tr.t("音色设置保存失败，请重试", "Couldn't save the voice setting; try again")
        : Tr.t("已保存的音色不可用，请重新选择", "The saved voice is unavailable; choose another voice")
    color: translating ? Theme.muted_color : Theme.danger_color
}
