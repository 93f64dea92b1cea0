// A one-line selector button: the current choice as `title` with an optional " · detail",
// then a down chevron. Activation (click, Space or Return while focused, the accessible
// default action) fires `clicked`; the host owns the menu and reports it open through
// `expanded`. A click also gives the card keyboard focus, so its ring stays after a click.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors
import "../private" as Private

Item {
    id: root

    property string title: ""
    property string detail: ""
    property bool expanded: false
    // What the choice is for (the row's label: "My microphone"), told to assistive clients
    // beside the choice itself.
    property string purpose: ""

    signal clicked()

    readonly property bool focused: focus_scope.activeFocus
    readonly property real natural_width: title_measure.implicitWidth + detail_measure.implicitWidth + 40
    readonly property string accessible_label: detail === "" ? title : title + " · " + detail
    // The card's origin in window coordinates, for placing the host's menu.
    // Follows every move of the card or of a parent (a scroll, a resize).
    readonly property point absolute_position: Anchors.window_origin(root)
    readonly property real available_width: width - 40
    readonly property real title_width: detail === "" ? available_width
                                                      : Math.min(available_width, title_measure.implicitWidth)
    readonly property real detail_width: Math.max(width - (title_width + 8) - 32, 0)

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    implicitWidth: natural_width
    implicitHeight: 32
    height: 32

    // Natural widths of the two texts on one line; never drawn.
    Text {
        id: title_measure
        visible: false
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: 14
    }
    Text {
        id: detail_measure
        visible: false
        text: root.detail === "" ? "" : " · " + root.detail
        textFormat: Text.PlainText
        font.pixelSize: 14
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 8
        // The open menu keeps the tint even on a disabled card; hovering tints only an enabled one.
        color: root.expanded || (root.enabled && touch.containsMouse) ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.focused
        x: -3
        y: -3
        width: root.width + 6
        height: 38
        radius: 12
        color: Theme.transparent_color
        border.width: Theme.focus_ring_width
        border.color: Theme.focus_ring_color
    }

    AccessibleItem {
        objectName: "accessible"
        anchors.fill: parent
        role: Accessible.Button
        Accessible.role: role
        name: root.accessible_label
        description: root.purpose
        expandable: true
        expanded: root.expanded
        press_action: true
        focus_item: focus_scope
        onPress_requested: root.activate()
    }

    Text {
        objectName: "title"
        x: 8
        width: root.title_width
        height: 32
        text: root.title
        // Device names and voice labels are shown as written, never read as markup.
        textFormat: Text.PlainText
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: root.enabled ? Theme.text_color : Theme.muted_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        objectName: "detail"
        x: 8 + root.title_width
        width: root.detail_width
        height: 32
        text: detail_measure.text
        textFormat: Text.PlainText
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.muted_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Private.Glyph {
        objectName: "chevron"
        x: root.width - 26
        y: 7
        width: 18
        height: 18
        stroke_width: 1.7
        path_data: "M 6 9 L 12 15 L 18 9"
        color: Theme.muted_color
    }

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: focus_scope.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: root.activate()
    }

    Private.TabFocusPoint {
        id: focus_scope
        height: 32
        onActivated: root.activate()
    }
}
