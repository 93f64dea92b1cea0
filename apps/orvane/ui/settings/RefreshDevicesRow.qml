// The Audio devices page's header button: asks the application for fresh device lists on every
// press, with no busy state of its own.
import QtQuick
import Orvane.Ui

Button {
    id: root

    property var window: null

    objectName: "refresh_devices_button"
    width: window && window.english_ui ? 144 : 100
    height: 30
    icon: "refresh"
    text: Tr.t("刷新设备", "Refresh devices")
    focus_on_click: true
    onClicked: if (root.window) root.window.refresh_audio_devices()
}
