// A device field of the session toolbar: an 18 px line icon, a small role line over the device
// name and, for the "mic" icon, the five input level bars at the right end. A click, Space or
// Return while focused (Tab only) and the accessible default action fire `clicked` while
// enabled. `report_bounds` publishes its window rectangle (height always 40); it runs again
// whenever the control moves or `content_width` changes.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/anchors.js" as Anchors

Item {
    id: root

    property string icon: ""
    property string role_text: ""
    property string value_text: ""
    property bool picker_open: false
    property bool show_level: false
    property real level: 0
    property bool default_device_selected: false
    property real content_width: Math.min(natural_width, 210)

    signal clicked()
    signal bounds_changed(var rect)

    readonly property bool mic: icon === "mic"
    readonly property bool focused: focus_point.activeFocus
    readonly property real natural_width: Math.max(role_measure.implicitWidth, value_measure.implicitWidth) + 46
                                          + (mic ? 31 : 0)
    readonly property point window_origin: Anchors.window_origin(root)
    readonly property var bounds: Anchors.rect(window_origin.x, window_origin.y, content_width, 40)
    // Reports start once the host has run the start-up step.
    property bool reporting: false

    function activate() {
        if (root.enabled)
            root.clicked()
    }
    function report_bounds() {
        root.reporting = true
        root.bounds_changed(root.bounds)
    }

    onBoundsChanged: {
        if (root.reporting)
            root.bounds_changed(root.bounds)
    }

    width: content_width
    height: 40
    implicitWidth: content_width
    implicitHeight: 40

    Text {
        id: role_measure
        visible: false
        text: root.role_text
        textFormat: Text.PlainText
        font.pixelSize: 11
    }
    Text {
        id: value_measure
        visible: false
        text: root.value_text
        textFormat: Text.PlainText
        font.pixelSize: 13
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 14
        color: touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
    }

    FocusRing {
        objectName: "focus_ring"
        visible: root.focused
    }

    Icon {
        objectName: "icon"
        x: 10
        y: 11
        name: root.icon
    }

    Column {
        objectName: "text_column"
        x: 36
        y: 5
        width: root.width - 46 - (root.mic ? 31 : 0)
        height: 30
        spacing: 0

        Text {
            objectName: "role_line"
            width: parent.width
            height: 13
            text: root.role_text
            // Application texts are shown as written: a device name that looks like markup
            // ("<b>Desk</b>", "&amp;") keeps its characters.
            textFormat: Text.PlainText
            color: Theme.muted_color
            font.pixelSize: 11
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // A cut that falls just after a word reads without the space before "…" ("System
        // default ·…", not "System default · …").
        Private.ElidedName {
            objectName: "device_line"
            room: parent.width
            height: 17
            text: root.value_text
            textFormat: Text.PlainText
            color: root.default_device_selected ? Theme.muted_color : Theme.text_color
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        objectName: "level_bars"
        active: root.mic
        x: root.width - 33
        y: 13
        sourceComponent: LevelMeter {
            active: root.show_level && !root.default_device_selected
            level: root.level
        }
    }

    AccessibleItem {
        objectName: "accessible"
        anchors.fill: parent
        role: Accessible.Button
        Accessible.role: role
        name: root.role_text + ": " + root.value_text
        expandable: true
        expanded: root.picker_open
        press_action: true
        focus_item: focus_point
        onPress_requested: root.activate()
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.activate()
    }

    Private.TabFocusPoint {
        id: focus_point
        height: 40
        onActivated: root.activate()
    }
}
