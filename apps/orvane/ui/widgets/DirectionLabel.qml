// The compact drop-down trigger naming one translation direction: a muted `caption`, the
// chosen `value` in stronger type and, while enabled, a small down-chevron. Activation (click,
// Space or Return while focused, the accessible default or expand action) fires `clicked`; the
// host opens its own menu and reports it back through `expanded`. Focus comes by Tab only.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property string caption: ""
    property string value: ""
    property bool expanded: false
    property real spacing: 6
    property real horizontal_padding: 10
    property bool align_start: false
    // Whether the caption is drawn. A host short of room may draw the value alone; the caption
    // stays in the accessible label, so a screen reader still hears what the field is for.
    property bool caption_shown: true

    signal clicked()

    readonly property bool focused: focus_scope.activeFocus
    readonly property string accessible_label: caption + " " + value
    // The caption's natural width, drawn or not.
    readonly property real caption_width: caption_text.implicitWidth
    // The width the drawn caption takes with its gap to the value (0 while it is not drawn).
    readonly property real caption_room: caption_shown ? caption_text.implicitWidth + spacing : 0
    readonly property real content_width: caption_room + value_text.implicitWidth + (enabled ? spacing + 14 : 0)
    readonly property real preferred_width: content_width + 2 * horizontal_padding

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    implicitWidth: preferred_width
    implicitHeight: 36
    height: 36

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: Theme.length_8
        color: root.enabled && (root.expanded || touch.containsMouse) ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.focused
        x: -3
        y: -3
        width: root.width + 6
        height: 42
        radius: Theme.length_12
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
        expandable: true
        expanded: root.expanded
        press_action: true
        expand_action: true
        focus_item: focus_scope
        onPress_requested: root.activate()
        onExpand_requested: root.activate()

        // Inside the node, so the toolkit's own focus notice names the node.
        Private.TabFocusPoint {
            id: focus_scope
            height: 36
            onActivated: root.activate()
        }
    }

    // The cells, laid out directly: centred in the width, or packed after the left padding.
    Item {
        objectName: "row"
        x: root.align_start ? root.horizontal_padding : (root.width - root.content_width) / 2
        width: root.content_width
        height: 36

        Text {
            id: caption_text
            objectName: "caption"
            visible: root.caption_shown
            height: 36
            text: root.caption
            font.pixelSize: Theme.length_14
            color: Theme.muted_color
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: value_text
            objectName: "value"
            x: root.caption_room
            height: 36
            text: root.value
            font.pixelSize: Theme.length_14
            font.weight: Font.Medium
            color: Theme.text_color
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Loader {
            active: root.enabled
            x: value_text.x + value_text.width + root.spacing
            width: 14
            height: 36
            sourceComponent: Private.Glyph {
                objectName: "chevron"
                width: 14
                height: 36
                stroke_width: 1.7
                path_data: "M 6 9 L 12 15 L 18 9"
                color: Theme.muted_color
            }
        }
    }

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.activate()
    }

}
