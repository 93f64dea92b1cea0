// The single-line input box of the signed-out landing page: a white 48 px box with a 1 px
// border that turns blue while the input has keyboard focus, a grey hint while the text is
// empty and a 3 px ring 7 px outside the box. Not `editable`: the text stays visible and
// selectable but read-only, and Return does nothing. Every change of the input's text, typed
// or set by assistive tools, is reported through `edited`; the host keeps `text` current.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string text: ""
    property bool editable: true
    property string accessible_label: ""
    property string placeholder: ""
    readonly property alias input: input

    // The input's new text after an edit.
    signal edited(string value)
    // Return in the input while editable.
    signal accepted()

    height: 48

    // A write that replaced the input's own text (an assistive tool's) must not cut the link.
    onTextChanged: {
        if (input.text !== root.text)
            input.text = root.text
    }

    Rectangle {
        objectName: "box"
        anchors.fill: parent
        radius: 8
        color: Theme.landing_surface_color
        border.width: 1
        border.color: input.activeFocus ? Theme.landing_accent_color : Theme.landing_field_border_color

        ConversationText {
            objectName: "hint"
            x: 13
            width: root.width - 26
            height: 48
            text: root.text === "" ? root.placeholder : ""
            color: Theme.landing_hint_color
            vertical_alignment: Text.AlignVCenter
        }

        TextInput {
            id: input
            objectName: "input"
            x: 13
            width: root.width - 26
            height: 48
            text: root.text
            readOnly: !root.editable
            clip: true
            color: Theme.landing_text_color
            font.family: Theme.brand_font_family
            font.pixelSize: 16
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessible_label
            Accessible.readOnly: !root.editable
            onTextChanged: {
                if (text !== root.text)
                    root.edited(text)
            }
            onAccepted: {
                if (root.editable)
                    root.accepted()
            }
        }

        Rectangle {
            objectName: "focus_ring"
            x: -7
            y: -7
            width: root.width + 14
            height: 62
            radius: 12
            visible: input.activeFocus
            color: Theme.transparent_color
            border.width: 3
            border.color: Theme.landing_accent_color
        }
    }
}
