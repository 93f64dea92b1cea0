// The last row of the meeting route card: where the other side's audio comes from, as a pill
// that opens the device picker on the incoming-audio sources, and "Install Hi-Fi" at its end
// while the Hi-Fi Cable is missing.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui
import "../private/anchors.js" as Anchors

ReadyCardRow {
    id: root

    property var window: null

    readonly property alias source_field: source_field
    readonly property bool install_shown: window ? window.hifi_cable_missing : false
    // With "Install Hi-Fi" the pill's cell and the action share the cells' width, the action
    // at least 64 wide.
    readonly property real install_width: install_shown ? Math.max((cells_width - 12) / 2, 64) : 0
    readonly property real holder_width: install_shown ? Math.max(cells_width - 12 - install_width, 0) : cells_width

    icon_name: "monitor"
    label_text: window && window.english_ui ? "Incoming audio" : "对方声音来源"

    Item {
        id: holder
        Layout.preferredWidth: root.holder_width
        Layout.fillHeight: true

        SourceCard {
            id: source_field
            objectName: "incoming_audio_field"
            purpose: root.label_text
            readonly property point origin: Anchors.window_origin(source_field)
            x: -8
            y: 9.5
            width: Math.min(natural_width, holder.width + 8)
            title: root.window ? root.window.list_text(root.window.listen_sources, root.window.listen_source_index) : ""
            enabled: root.window ? !root.window.translating && !root.window.venue_running
                                   && !root.window.audio_setup_busy : true
            expanded: root.window ? root.window.device_picker_open && root.window.device_picker_mode
                                    && root.window.near(root.window.device_picker_role, 5) : false
            onClicked: {
                if (root.window)
                    root.window.open_device_picker(false, 5)
            }
            function report_anchor() {
                const w = root.window
                if (!w)
                    return
                const box = Anchors.opener_rect(source_field, 32)
                if (!Anchors.same_rect(w.device_anchor_rect_5, box))
                    w.device_anchor_rect_5 = box
            }
            onOriginChanged: report_anchor()
            onWidthChanged: report_anchor()
            Component.onCompleted: report_anchor()
        }
    }
    Loader {
        objectName: "InstallHifiRow"
        active: root.install_shown
        visible: active
        Layout.preferredWidth: root.install_width
        Layout.fillHeight: true
        sourceComponent: InstallHifiRow {
            window: root.window
        }
    }
}
