// The playback row's field in meeting translation: where the user hears the other side
// ("Hi-Fi Cable" on the Hi-Fi route, else the headphone route). A click opens the meeting
// speaker picker beside it, a second click closes it; disabled while a session or an audio
// set-up runs. The field hangs 8 px into the space left of its slot.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors

Item {
    id: root

    property var window: null
    // What the field is for (its row's label), told to assistive clients beside the route.
    property string purpose: ""

    readonly property bool hifi_route: window ? window.hifi_cable_ready && window.listen_via_meeting_bus : false
    readonly property bool picker_open: window ? window.device_picker_open && window.device_picker_mode
                                                 && window.near(window.device_picker_role, 6) : false
    readonly property alias field: field

    implicitHeight: 51
    height: 51

    // Reports the field's window box as the meeting speaker picker's anchor, with the view the
    // field is seen in.
    function report_anchor() {
        if (!root.window)
            return
        const box = Anchors.opener_rect(field, 32)
        if (!Anchors.same_rect(root.window.device_anchor_rect_6, box))
            root.window.device_anchor_rect_6 = box
    }

    SourceCard {
        id: field
        objectName: "meeting_speaker_field"
        x: -8
        y: 9.5
        width: Math.min(root.width + 8, natural_width)
        title: root.hifi_route ? "Hi-Fi Cable" : (root.window ? root.window.headphone_route_text : "")
        purpose: root.purpose
        expanded: root.picker_open
        enabled: root.window ? !(root.window.translating || root.window.venue_running || root.window.audio_setup_busy)
                             : false
        onClicked: {
            if (root.window)
                root.window.open_device_picker(false, 6)
        }
        onWidthChanged: root.report_anchor()
        onAbsolute_positionChanged: root.report_anchor()
    }
}
