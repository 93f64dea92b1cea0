// The session state pill at the right end of the session header: a spinner ("connecting") or a
// 6 px dot ("live", "danger", "success") 10 px from its left edge, the state label and, while
// `show_timer`, the monospace elapsed time 10 px from its right end. The tone picks the tint and
// the label colour; any other tone looks idle without a mark. It is as wide as it needs to be.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string tone: "idle"
    property string state_label: ""
    property string timer_text: ""
    property bool show_timer: false
    property real chip_height: 24
    property real corner_radius: 12

    readonly property bool idle_tone: tone === "idle"
    readonly property bool spinner_shown: tone === "connecting"
    readonly property bool dot_shown: tone === "live" || tone === "danger" || tone === "success"
    readonly property real label_x: idle_tone ? 10 : spinner_shown ? 28 : 22
    readonly property real timer_allowance: show_timer ? timer_measure.implicitWidth + 6 : 0
    readonly property real preferred_width: label_measure.implicitWidth + 20
                                            + (idle_tone ? 0 : spinner_shown ? 18 : 12) + timer_allowance

    implicitWidth: preferred_width
    implicitHeight: chip_height
    width: preferred_width
    height: chip_height

    // Natural widths of the label and the timer on one line; never drawn.
    Text {
        id: label_measure
        visible: false
        text: root.state_label
        font.pixelSize: Theme.length_12
    }
    Text {
        id: timer_measure
        visible: false
        text: root.timer_text
        font.family: Theme.mono_font_family
        font.pixelSize: Theme.length_12
    }

    Rectangle {
        id: pill
        objectName: "pill"
        width: root.width
        height: root.chip_height
        radius: root.corner_radius
        color: root.tone === "live" ? Theme.accent_tint_color
             : root.tone === "danger" ? Theme.danger_tint_color
             : root.tone === "success" ? Theme.success_tint_color : Theme.hover_overlay_color

        Loader {
            objectName: "StateChipSpinner"
            active: root.spinner_shown
            x: 10
            y: (root.chip_height - 12) / 2
            width: 12
            height: 12
            sourceComponent: StatusDot {
                small: true
                color: Theme.muted_color
            }
        }

        Loader {
            objectName: "StateChipDot"
            active: root.dot_shown
            x: 10
            y: (root.chip_height - 6) / 2
            width: 6
            height: 6
            sourceComponent: Rectangle {
                objectName: "dot"
                radius: 3
                color: root.tone === "live" ? Theme.accent_color
                     : root.tone === "danger" ? Theme.danger_color : Theme.success_color
            }
        }

        Text {
            objectName: "state_label"
            x: root.label_x
            width: root.width - root.label_x - 10 - root.timer_allowance
            height: root.chip_height
            text: root.state_label
            color: root.tone === "live" ? Theme.accent_color
                 : root.tone === "danger" ? Theme.danger_color
                 : root.tone === "success" ? Theme.success_color : Theme.muted_color
            font.pixelSize: Theme.length_12
            horizontalAlignment: root.idle_tone ? Text.AlignHCenter : Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "timer"
            visible: root.show_timer
            x: root.width - 10 - timer_measure.implicitWidth
            width: timer_measure.implicitWidth
            height: root.chip_height
            text: root.timer_text
            color: Theme.accent_color
            font.family: Theme.mono_font_family
            font.pixelSize: Theme.length_12
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
}
