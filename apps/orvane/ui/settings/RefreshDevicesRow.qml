// The Audio devices page's header button: asks the application for fresh device lists on every
// press, with no busy state of its own.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Button {
    id: root

    property var window: null

    objectName: "refresh_devices_button"
    width: Rules.refresh_devices_row_width(!!window && window.english_ui)
    height: 30
    icon: "refresh"
    label_size: 13
    glyph_padding: 12
    text: Tr.t("刷新设备", "Refresh devices")
    focus_on_click: true
    onClicked: if (root.window) root.window.refresh_audio_devices()
}
