// The audio device row of the Audio settings page: PickerField's row design with a hover tint
// instead of an accent border, no open or disabled state, Tab left to the window, and an
// optional live level meter between the label and the field. Activating the field asks the host
// to open the device choice. A device or source label longer than the field wraps as
// PickerField's value does: two lines fit the 38 px field, a third makes it taller.
import QtQuick
import Orvane.Ui
import "../../private" as Private

Item {
    id: root

    property string label: ""
    property string hint: ""
    property string value_text: ""
    property bool show_level: false
    property bool level_active: false
    property real level: 0

    signal open_requested()

    readonly property bool focused: focus_scope.activeFocus
    readonly property real text_width: width - 276 - (show_level ? 39 : 0)
    readonly property real hint_height: hint === "" ? 0 : hint_text.implicitHeight
    // The field is 38 high, taller only for a label that needs more than two lines.
    readonly property real field_height: value_text_item.lineCount > 2
                                         ? Math.max(38, Math.ceil(value_text_item.implicitHeight) + 12) : 38
    readonly property real row_height: Math.max(hint_height + 23, field_height) + 25
    readonly property string accessible_label: label + ": " + value_text

    implicitHeight: row_height
    height: row_height

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "label"
        y: 12
        width: root.text_width
        height: 21
        text: root.label
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: hint_text
        objectName: "hint"
        visible: root.hint !== ""
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.hint
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Loader {
        objectName: "DeviceRowLevelMeter"
        active: root.show_level
        x: root.width - 299
        y: (root.height - 15) / 2
        sourceComponent: LevelMeter {
            objectName: "level_meter"
            active: root.level_active
            level: root.level
        }
    }

    Rectangle {
        id: field_box
        objectName: "field"
        x: root.width - 260
        y: (root.height - 1 - height) / 2
        width: 260
        height: root.field_height
        radius: 8
        color: touch.containsMouse ? Theme.hover_overlay_color : Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        Rectangle {
            objectName: "focus_ring"
            visible: root.focused
            x: -3
            y: -3
            width: 266
            height: field_box.height + 6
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
            press_action: true
            // Its press opens the device dialog.
            opens: true
            focus_item: focus_scope
            onPress_requested: root.open_requested()
        }

        Text {
            id: value_text_item
            objectName: "value"
            x: 12
            y: (field_box.height - height) / 2
            width: 218
            height: implicitHeight
            text: root.value_text
            // Device names come from the sound system: never read as markup.
            textFormat: Text.PlainText
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            // "Meeting speakers · Hi-Fi Cable (recommended)" and long device names take a second
            // line rather than an ellipsis; anything longer than three lines is elided.
            wrapMode: Text.Wrap
            lineHeight: 0.9
            elide: Text.ElideRight
            maximumLineCount: 3
            color: Theme.text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Chevron {
            objectName: "chevron"
            x: 236
            y: 16 + (field_box.height - 38) / 2
        }

        MouseArea {
            id: touch
            objectName: "touch"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onClicked: root.open_requested()
        }

        Private.TabFocusPoint {
            id: focus_scope
            height: 38
            onActivated: root.open_requested()
        }
    }
}
