// The labelled drop-down row of the Service settings page choosing the language of one side:
// title and wrapping description on the left, a 260 px button with the current `value` on the
// right and, while `open`, the option list (MyLanguageOptions) that unfolds under the button
// inside the row (the row grows). The picker never changes `open`: it reports `clicked` and
// `option_chosen(index)` and the host writes the state back. Focus reaches the button by Tab
// only. While `choices_enabled` is false the button and the language rows do nothing; the two
// fixed choices of an empty `options` list stay usable.
import QtQuick
import Orvane.Ui
import "../../private" as Private
import "service_page_rules.js" as Rules

Item {
    id: root

    property string title: ""
    property string description: ""
    property string value: ""
    property bool open: false
    // The option rows (an array or a list model); their count sets the popup's height.
    property var options: []
    // Read by the option list beside `options`; the picker only hands it on.
    property var option_details: []
    property string hint: ""
    // The current choice: a fixed choice (0, 1) or a row of `options`; -1 none.
    property int selected_index: 0
    // Separate from `enabled`, which would also disable the fixed choices of the open list.
    property bool choices_enabled: true
    property string option_text_a: ""
    property string option_text_b: ""

    signal clicked()
    signal option_chosen(int index)

    readonly property bool focused: focus_scope.activeFocus
    readonly property real text_width: width - 276
    readonly property real description_height: description_text.implicitHeight
    readonly property real closed_height: Math.max(description_height + 23, 38) + 25
    readonly property real button_y: (closed_height - 1 - 38) / 2
    readonly property int option_count: Rules.count_of(options)
    readonly property real list_height: Rules.option_list_height(option_count)
    readonly property real hint_block_height: Rules.hint_area_height(hint, hint_measure.implicitHeight)
    readonly property real popup_height: list_height + hint_block_height
    readonly property real preferred_height: open ? button_y + 38 + 6 + popup_height + 13 : closed_height

    function activate() {
        if (root.enabled && root.choices_enabled)
            root.clicked()
    }

    implicitHeight: preferred_height
    height: preferred_height

    // The wrapped height of the hint in the popup; never drawn.
    BodyText {
        id: hint_measure
        visible: false
        width: 234
        text: root.hint
        font_size: Theme.length_12
        wrap: Text.WordWrap
    }

    Rectangle {
        objectName: "divider"
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    BodyText {
        objectName: "title"
        y: 12
        width: root.text_width
        height: 21
        text: root.title
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: description_text
        objectName: "description"
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.description
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Rectangle {
        objectName: "button"
        x: root.width - 260
        y: root.button_y
        width: 260
        height: 38
        radius: Theme.length_8
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        Rectangle {
            objectName: "focus_ring"
            visible: root.focused
            x: -3
            y: -3
            width: 266
            height: 44
            radius: Theme.length_12
            color: Theme.transparent_color
            border.width: Theme.focus_ring_width
            border.color: Theme.focus_ring_color
        }

        AccessibleItem {
            objectName: "accessible"
            anchors.fill: parent
            role: Accessible.ComboBox
            Accessible.role: role
            name: root.title
            value: root.value
            expandable: true
            expanded: root.open
            expand_action: true
            enabled: root.choices_enabled
            focus_item: focus_scope
            onExpand_requested: root.activate()
        }

        Text {
            objectName: "value"
            x: 12
            width: 218
            height: 38
            text: root.value
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: root.choices_enabled ? Theme.text_color : Theme.muted_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Chevron {
            objectName: "chevron"
            x: 236
            y: 16
        }

        MouseArea {
            objectName: "touch"
            anchors.fill: parent
            enabled: root.choices_enabled
            acceptedButtons: Qt.LeftButton
            onClicked: root.activate()
        }

        Private.TabFocusPoint {
            id: focus_scope
            enabled: root.choices_enabled
            height: 38
            onActivated: root.activate()
        }
    }

    Loader {
        objectName: "MyLanguageOptions"
        active: root.open
        x: root.width - 260
        y: root.button_y + 38 + 6
        width: 260
        height: root.popup_height
        sourceComponent: MyLanguageOptions {
            objectName: "popup"
            picker: root
        }
    }
}
