// The last row of the Hi-Fi Cable card: the cable self-test button and, while the other side's
// audio does not come through the meeting bus yet, "Use Hi-Fi Cable" beside it; the two share
// the row with an 8 px gap, the self-test button alone spans it.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property var window: null

    readonly property bool option_shown: !window || !window.listen_via_meeting_bus
    readonly property real minimum_width: option_shown ? 136 : 64
    readonly property real cell_width: option_shown ? Math.max((width - 8) / 2, 64) : Math.max(width, 64)

    implicitHeight: 30
    height: 30

    Button {
        objectName: "cable_self_test"
        width: root.cell_width
        height: 30
        kind: "secondary"
        enabled: !root.window || !(root.window.translating || root.window.venue_running || root.window.audio_setup_busy)
        text: {
            const w = root.window
            const english = !!w && w.english_ui
            if (w && w.audio_setup_busy)
                return english ? "Testing…" : "检测中…"
            return english ? "Meeting stopped · test cables" : "会议已停止，检测双线路"
        }
        onClicked: if (root.window) root.window.detect_virtual_cables()
    }

    Loader {
        objectName: "UseHifiCableOption"
        active: root.option_shown
        x: root.cell_width + 8
        width: root.cell_width
        height: 30
        sourceComponent: UseHifiCableOption {
            window: root.window
        }
    }
}
