// One entry of LanguagePicker's option list: a direction glyph, the label and, on the current
// entry, a check mark. Focus by Tab; a click, Space or Return fires `chosen`.
import QtQuick
import Orvane.Ui
import "." as Private
import "keys.js" as KeyRules
import "glyphs.js" as Glyphs

Item {
    id: root

    property string label: ""
    property bool current: false

    signal chosen()

    height: 40
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.chosen()

    Keys.onPressed: (event) => {
        if (KeyRules.is_activation(event)) {
            event.accepted = true
            root.chosen()
        } else {
            event.accepted = false
        }
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 8
        color: touch.pressed ? Theme.pressed_overlay_color
             : touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.activeFocus
        anchors.fill: parent
        radius: 8
        color: Theme.transparent_color
        border.width: 2
        border.color: Theme.row_focus_ring_color
    }

    Private.Glyph {
        objectName: "glyph"
        x: 10
        y: 11
        width: 18
        height: 18
        path_data: "M 4 12 L 20 12 M 14 6 L 20 12 L 14 18"
        color: Theme.muted_color
    }

    Text {
        objectName: "label"
        x: 38
        width: Math.max(root.width - 38 - 34, 0)
        height: 40
        text: root.label
        font.pixelSize: 14
        font.weight: root.current ? Font.Medium : Font.Normal
        color: Theme.text_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Private.Glyph {
        objectName: "check_mark"
        visible: root.current
        x: root.width - 28
        y: 11
        width: 18
        height: 18
        path_data: Glyphs.check_mark_path
        color: Theme.accent_color
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.chosen()
    }
}
