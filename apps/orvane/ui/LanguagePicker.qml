// The labelled drop-down row of the Service settings page choosing the language of one side:
// title and wrapping description on the left, a 260 px button with the current `value` on the
// right and, while `open`, an option popup that unfolds under the button inside the row (the
// row grows). The picker never changes `open`: it reports `clicked` and `option_chosen(index)`
// and the host writes the state back. Focus reaches the button by Tab only.
import QtQuick
import Orvane.Ui
import "private" as Private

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
    property int direction_index: 0
    property string option_text_a: ""
    property string option_text_b: ""

    signal clicked()
    signal option_chosen(int index)

    readonly property bool focused: focus_scope.activeFocus
    readonly property real text_width: width - 276
    readonly property real description_height: description_text.implicitHeight
    readonly property real closed_height: Math.max(description_height + 23, 38) + 25
    readonly property real button_y: (closed_height - 1 - 38) / 2
    readonly property int option_count: options === undefined || options === null ? 0
        : options.length !== undefined ? options.length
        : options.count !== undefined ? options.count : 0
    readonly property real list_height: option_count === 0 ? 82 : Math.min(40 * option_count + 8, 320)
    readonly property real hint_block_height: hint === "" ? 0 : hint_measure.implicitHeight + 17
    readonly property real popup_height: list_height + hint_block_height
    readonly property real preferred_height: open ? button_y + 38 + 6 + popup_height + 13 : closed_height

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    implicitHeight: preferred_height
    height: preferred_height

    // The wrapped height of the hint in the popup; never drawn.
    Text {
        id: hint_measure
        visible: false
        width: 234
        text: root.hint
        font.pixelSize: 12
        wrapMode: Text.WordWrap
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
            color: root.enabled ? Theme.text_color : Theme.muted_color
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
            acceptedButtons: Qt.LeftButton
            onClicked: root.activate()
        }

        Private.TabFocusPoint {
            id: focus_scope
            height: 38
            onActivated: root.activate()
        }
    }

    Loader {
        active: root.open
        x: root.width - 260
        y: root.button_y + 38 + 6
        width: 260
        height: root.popup_height
        sourceComponent: Rectangle {
            objectName: "popup"
            radius: Theme.length_8
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.border_color

            Loader {
                active: root.option_count > 0
                width: 260
                height: root.list_height
                sourceComponent: ScrollHost {
                    objectName: "option_list"
                    // 4 px above and below the two entries.
                    content_height: 8 + 2 * 40
                    Column {
                        x: 4
                        y: 4
                        width: 250
                        Private.LanguageOptionRow {
                            objectName: "option_a"
                            width: 250
                            label: root.option_text_a
                            current: root.direction_index === 0
                            onChosen: root.option_chosen(0)
                        }
                        Private.LanguageOptionRow {
                            objectName: "option_b"
                            width: 250
                            label: root.option_text_b
                            current: root.direction_index === 1
                            onChosen: root.option_chosen(1)
                        }
                    }
                }
            }

            Loader {
                active: root.option_count === 0
                width: 260
                height: 82
                sourceComponent: Text {
                    objectName: "empty_state"
                    text: Tr.t("暂无可选语言", "No languages available")
                    font.pixelSize: 12
                    color: Theme.muted_color
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Loader {
                active: root.hint !== ""
                y: root.list_height
                width: 260
                height: root.hint_block_height
                sourceComponent: Item {
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.border_color
                    }
                    Text {
                        objectName: "hint"
                        x: 13
                        y: 8
                        width: 234
                        text: root.hint
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                        color: Theme.muted_color
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
