// "Manage Qwen cloned voices": a full-width 36 px outlined button at the end of the voice group
// that opens the voice manager for Qwen voices. It takes the focus by Tab only; Tab and
// Shift+Tab from it are reported to the host (`tab_pressed`) instead of following the window's
// focus chain. Dimmed and inert while a translation runs.
import QtQuick
import Orvane.Ui

Button {
    id: root

    signal tab_pressed(bool backward)

    objectName: "manage_qwen_voices"
    kind: "secondary"
    height: 36
    label_size: 14
    text: Tr.t("管理千问克隆音色", "Manage Qwen cloned voices")

    Keys.onTabPressed: (event) => root.tab_pressed((event.modifiers & Qt.ShiftModifier) !== 0)
    Keys.onBacktabPressed: root.tab_pressed(true)
}
