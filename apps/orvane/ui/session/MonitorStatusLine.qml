// The toolbar's "Monitor" button: a headphones glyph and the label in the accent colour on an
// accent tint while the translated-voice monitor is on, grey otherwise (a faint tint under the
// pointer). A click, Space or Return while focused (Tab only) and the accessible default action
// fire `clicked`; the accessible name tells the state and the mix volume. `report_bounds`
// publishes its window rectangle; it runs again whenever the line moves or resizes.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/anchors.js" as Anchors
import "../private/glyphs.js" as Glyphs

Item {
    id: root

    property bool monitor_enabled: false
    property int monitor_volume: 15
    property bool card_open: false

    signal clicked()
    signal bounds_changed(var rect)

    readonly property bool focused: focus_point.activeFocus
    readonly property real line_width: label_measure.implicitWidth + 44
    readonly property color content_color: monitor_enabled ? Theme.accent_color : Theme.muted_color
    readonly property string accessible_label: monitor_enabled
        ? Tr.t("耳返已开启，混入音量 {}%", "Translated monitoring is on, mix volume {}%").replace("{}", String(monitor_volume))
        : Tr.t("耳返已关闭", "Translated monitoring is off")
    readonly property point window_origin: Anchors.window_origin(root)
    readonly property var bounds: Anchors.rect(window_origin.x, window_origin.y, line_width, 42)
    property bool reporting: false

    function report_bounds() {
        root.reporting = true
        root.bounds_changed(root.bounds)
    }

    onBoundsChanged: {
        if (root.reporting)
            root.bounds_changed(root.bounds)
    }

    implicitWidth: line_width
    implicitHeight: 42
    width: line_width
    height: 42

    Text {
        id: label_measure
        visible: false
        text: label.text
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 12
        color: root.monitor_enabled ? Theme.accent_tint_color
             : touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.focused
        x: -3
        y: -3
        width: root.width + 6
        height: 48
        radius: 14
        color: Theme.transparent_color
        border.width: Theme.focus_ring_width
        border.color: Theme.focus_ring_color
    }

    Private.Glyph {
        objectName: "icon"
        x: 8
        y: 12
        width: 18
        height: 18
        stroke_width: 1.7
        path_data: Glyphs.line_icon_path("headphones")
        color: root.content_color
    }

    Text {
        id: label
        objectName: "label"
        x: 32
        width: Math.max(implicitWidth, label_measure.implicitWidth)
        height: 42
        text: Tr.t("耳返", "Monitor")
        color: root.content_color
        font.pixelSize: 14
        font.weight: Font.Medium
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    AccessibleItem {
        objectName: "accessible"
        anchors.fill: parent
        role: Accessible.Button
        Accessible.role: role
        name: root.accessible_label
        expandable: true
        expanded: root.card_open
        press_action: true
        focus_item: focus_point
        onPress_requested: root.clicked()
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }

    Private.TabFocusPoint {
        id: focus_point
        height: 42
        onActivated: root.clicked()
    }
}
