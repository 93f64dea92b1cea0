// One archived session in the history list: a 61 px card with its title and summary, under a
// day heading when it is the first record of its day. A click, Space or Return while it has
// the keyboard focus (Tab only) and the accessible default action each fire `opened`.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property string record_id: ""
    property string title: ""
    property string summary: ""
    property string day_label: ""
    property bool starts_day: false
    // The record is the one open in the detail.
    property bool selected: false
    // The row is a stop of the toolkit's Tab chain (off: its host gives it the focus by Tab).
    property bool tab_stop: true

    signal opened(string record_id)

    readonly property bool keyboard_focused: focus_point.activeFocus
    readonly property bool hovered: touch.containsMouse
    readonly property real card_y: starts_day ? 34 : 0

    function open() {
        root.opened(root.record_id)
    }
    // The row's own keyboard focus (the host walks the records by Tab).
    function take_focus(reason) {
        focus_point.forceActiveFocus(reason)
    }

    implicitHeight: starts_day ? 95 : 61
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: root.title + ", " + root.summary
    Accessible.onPressAction: root.open()

    Loader {
        objectName: "day_header_loader"
        active: root.starts_day
        width: root.width
        sourceComponent: HistoryDayHeader {
            objectName: "day_header"
            width: root.width
            text: root.day_label
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        y: root.card_y
        width: root.width
        height: 61
        radius: Theme.length_8
        // Selection wins over the pointer and the keyboard focus.
        color: root.selected ? Theme.pressed_overlay_color
             : (root.hovered || root.keyboard_focused) ? Theme.hover_overlay_color : Theme.transparent_color
        border.width: root.keyboard_focused ? 2 : 0
        border.color: Theme.row_focus_ring_color

        // Plain texts with the body text's fixed 1.5 line height: every keystroke in the search
        // field replaces the whole list, so each row stays as light as it can.
        Text {
            objectName: "title"
            x: 10
            y: 10
            width: root.width - 20
            height: 21
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.length_14
            font.weight: Font.Medium
            color: Theme.text_color
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: 21
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "summary"
            x: 10
            y: 33
            width: root.width - 20
            height: 18
            text: root.summary
            textFormat: Text.PlainText
            font.pixelSize: Theme.length_12
            color: Theme.muted_color
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: 18
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Private.TabFocusPoint {
        id: focus_point
        height: root.height
        // The host walks its records by Tab itself (`take_focus`) and takes the key here.
        activeFocusOnTab: root.tab_stop
        onActivated: root.open()
    }

    MouseArea {
        id: touch
        objectName: "touch"
        y: root.card_y
        width: root.width
        height: 61
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.open()
    }
}
