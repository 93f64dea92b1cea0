// The floating card of the translated-voice monitor, opened from the toolbar's monitor line: a
// transparent layer over the window that closes the card on any click outside it, and the card
// right-aligned with the monitor line's box, 12 px above it. The body's changes go to the
// window's callbacks as they are.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "popup_placement.js" as Placement

Item {
    id: root

    // The main window.
    property var window: null
    // A popup of the window: it closes as another opens or as Tab leaves it (PopupRule).
    readonly property bool window_popup: true

    readonly property var anchor_box: window ? { x: window.anchor_x, y: window.anchor_y, width: window.anchor_width,
                                                 height: window.anchor_height }
                                             : { x: 0, y: 0, width: 0, height: 0 }
    readonly property var placement: Placement.monitor_card(anchor_box, body.height, width)
    readonly property alias body: body

    function close() {
        if (root.window)
            root.window.anchored_popup_open = false
    }
    function take_focus() {
        body.take_focus()
    }

    MouseArea {
        objectName: "backdrop"
        anchors.fill: parent
        onClicked: root.close()
    }

    Item {
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: body.height
        Private.Shadow {
            corner_radius: Theme.radius_medium
        }
    }

    SpeakMonitorCardBody {
        id: body
        objectName: "speak_monitor_body"
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        monitor_enabled: root.window ? root.window.speak_monitor_enabled : true
        monitor_volume: root.window ? root.window.speak_monitor_volume : 15
        output_ready: root.window ? root.window.translation_output_ready : true
        monitor_status_text: root.window ? root.window.speak_monitor_status_text : ""
        onClose_requested: root.close()
        onEnabled_changed: (enabled) => {
            if (root.window)
                root.window.set_speak_monitor_enabled(enabled)
        }
        onVolume_previewed: (percent) => {
            if (root.window)
                root.window.preview_speak_monitor_volume(percent)
        }
        onVolume_committed: (percent) => {
            if (root.window)
                root.window.set_speak_monitor_volume(percent)
        }
    }
}
