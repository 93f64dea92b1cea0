// "Use Hi-Fi Cable": asks the application to take the other side's meeting audio from the
// Hi-Fi Cable. Blocked (dimmed, inert) while a translation, a venue session or an audio set-up
// step runs.
import QtQuick
import Orvane.Ui

Button {
    id: root

    property var window: null

    objectName: "use_hifi_cable"
    kind: "secondary"
    height: 30
    enabled: !window || !(window.translating || window.venue_running || window.audio_setup_busy)
    text: window && window.english_ui ? "Use Hi-Fi Cable" : "使用 Hi-Fi Cable"
    onClicked: if (root.window) root.window.use_hifi_cable()
}
