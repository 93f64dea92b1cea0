// The session header's service trigger: the name of the service in effect with a chevron, on a
// tint while hovered or pressed. A click, Space or Return while focused and the accessible
// default action fire `clicked`, only while enabled; it takes keyboard focus on a click and by
// Tab. It publishes its window rectangle through `rect_changed` whenever it moves or resizes.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/anchors.js" as Anchors
import "../widgets/layout_rules.js" as LayoutRules
import "../private/keys.js" as KeyRules

// The root is the trigger's accessible node, so assistive clients read its enabled state.
AccessibleItem {
    id: root

    property string service_name: ""
    property bool chevron_shown: enabled
    // The service menu it opens is open.
    property bool menu_open: false

    signal clicked()
    signal rect_changed(var rect)

    readonly property bool focused: activeFocus
    // Room beside the name: its left inset, and the chevron's room while the chevron shows.
    readonly property real name_chrome: chevron_shown ? 38 : 10
    // The width that shows the whole name (less than the width the host gives while the chevron
    // is hidden: the room kept for it stays blank); what a short row may take: the name keeps
    // its readable floor ("Doubao…", see `readable_name_floor`), and where the row cannot hold
    // even that, the trigger keeps 64 px.
    readonly property real whole_name_width: name_measure.implicitWidth + name_chrome
    readonly property real floor_width: Math.min(whole_name_width,
                                                 LayoutRules.elision_room(floor_measure.implicitWidth) + name_chrome)
    readonly property real least_width: Math.min(floor_width, 64)
    readonly property point window_origin: Anchors.window_origin(root)
    readonly property var window_rect: Anchors.rect(window_origin.x, window_origin.y, width, 36)

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    implicitHeight: 36
    height: 36
    activeFocusOnTab: true

    onWindow_rectChanged: root.rect_changed(root.window_rect)

    role: Accessible.Button
    name: root.service_name
    press_action: true
    expandable: true
    expanded: root.menu_open
    focus_item: root
    onPress_requested: root.activate()
    Accessible.role: role
    Accessible.name: name
    Accessible.onPressAction: root.activate()

    Keys.onPressed: (event) => {
        event.accepted = event.text === " " || KeyRules.is_activation(event)
        if (event.accepted)
            root.activate()
    }

    // Natural widths of the name and of its floor; never drawn.
    Text {
        id: name_measure
        visible: false
        text: root.service_name
        font.pixelSize: Theme.length_16
        font.weight: Font.DemiBold
    }
    Text {
        id: floor_measure
        visible: false
        text: LayoutRules.readable_name_floor(root.service_name)
        font: name_measure.font
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: Theme.length_8
        color: !root.enabled ? Theme.transparent_color
             : touch.pressed ? Theme.pressed_overlay_color
             : touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
    }

    FocusRing {
        objectName: "focus_ring"
        visible: root.focused
    }

    Private.ElidedName {
        objectName: "service_name"
        x: 10
        room: root.width - (root.chevron_shown ? 38 : 10)
        y: (root.height - height) / 2
        text: root.service_name
        color: Theme.text_color
        font.pixelSize: Theme.length_16
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Chevron {
        objectName: "chevron"
        visible: root.chevron_shown
        x: root.width - 23
        y: 15
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: root.activate()
    }
}
