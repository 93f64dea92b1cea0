// A settings row with a drop-down style field: a label and an optional wrapping hint on the
// left, a 260 × 38 field on the right showing `value_text`, a 1 px divider at the bottom. The
// field holds no list: it asks the host to open its pick list (`open_requested`), placed with
// `field_position`, and the host writes `open` and the value back. Focus reaches the field by
// Tab or `focus_field()`, never by a click; Tab and Shift+Tab in the field are reported through
// `tab_pressed` and leave focus where it is.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors
import "../private" as Private
import "../private/keys.js" as KeyRules

Item {
    id: root

    property string label: ""
    property string hint: ""
    property string value_text: ""
    property bool open: false

    signal open_requested()
    signal tab_pressed(bool shift)

    readonly property bool focused: focus_scope.activeFocus
    readonly property real text_width: width - 276
    // An empty hint takes no height.
    readonly property real hint_height: hint === "" ? 0 : hint_text.implicitHeight
    // The field is 38 high, taller only for a value that needs more than two lines.
    readonly property real field_height: value_text_item.lineCount > 2 ? Math.max(38, Math.ceil(value_text_item.implicitHeight) + 12) : 38
    readonly property real row_height: Math.max(hint_height + 23, field_height) + 25
    // The field's top in the row: centred above the divider.
    readonly property real field_y: (height - 1 - field_height) / 2
    // The field's top-left corner in window coordinates, for placing the pick list.
    // Follows every move of the field or of a parent (a scroll, a resize).
    readonly property point field_position: Anchors.window_origin(field_box)

    // Gives keyboard focus to the field (`focus` is a property of every item).
    function focus_field() {
        focus_scope.forceActiveFocus(Qt.OtherFocusReason)
    }

    function request_open() {
        if (root.enabled)
            root.open_requested()
    }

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

    Rectangle {
        id: field_box
        objectName: "field"
        x: root.width - 260
        y: root.field_y
        width: 260
        height: root.field_height
        radius: 8
        color: Theme.surface_color
        border.width: 1
        border.color: root.focused || root.open ? Theme.accent_color : Theme.border_color

        Rectangle {
            objectName: "focus_ring"
            visible: root.focused || root.open
            x: -3
            y: -3
            width: 266
            height: field_box.height + 6
            radius: 11
            color: Theme.transparent_color
            border.width: Theme.focus_ring_width
            border.color: Theme.focus_ring_color
        }

        AccessibleItem {
            objectName: "accessible"
            anchors.fill: parent
            role: Accessible.ComboBox
            Accessible.role: role
            name: root.label
            value: root.value_text
            expandable: true
            expanded: root.open
            // The default action a screen reader runs, beside the expand action; both open.
            press_action: true
            expand_action: true
            focus_item: focus_scope
            onPress_requested: root.request_open()
            onExpand_requested: root.request_open()
        }

        Text {
            id: value_text_item
            objectName: "value"
            x: 12
            y: (field_box.height - height) / 2
            width: 216
            height: implicitHeight
            text: root.value_text
            // Voice names the user gave their clones are shown as written, never as markup.
            textFormat: Text.PlainText
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            // A value longer than the field (the English notice that the saved voice is gone)
            // wraps: two lines of 14 px fit the 38 px field, a third makes the field taller;
            // anything longer is elided on the third line.
            wrapMode: Text.WordWrap
            lineHeight: 0.9
            elide: Text.ElideRight
            maximumLineCount: 3
            color: root.enabled ? Theme.text_color : Theme.muted_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Private.Glyph {
            objectName: "chevron"
            x: 238
            y: 16 + (field_box.height - 38) / 2
            width: 10
            height: 5
            view_width: 10
            view_height: 5
            filled: true
            path_data: "M 0 0 L 5 5 L 10 0 L 8 0 L 5 3 L 2 0 Z"
            color: Theme.muted_color
        }

        MouseArea {
            objectName: "touch"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: root.request_open()
        }

        Item {
            id: focus_scope
            objectName: "focus_scope"
            width: 0
            height: 38
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    root.tab_pressed(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
                } else if (KeyRules.is_activation(event) || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                    event.accepted = true
                    root.request_open()
                } else {
                    event.accepted = false
                }
            }
        }
    }
}
