// The start/stop shortcut at the right end of the toolbar's status row: two key caps and
// "Start / Stop". The caps read "Ctrl" and "Enter" on Windows forms (`windows`), otherwise "⌘"
// and a return glyph. It only displays.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property bool windows: true

    readonly property real modifier_width: modifier_key.implicitWidth + 14
    readonly property real enter_width: windows ? enter_key.implicitWidth + 14 : 24
    readonly property real hint_width: modifier_width + 4 + enter_width + 4 + action_label.implicitWidth

    implicitWidth: hint_width
    implicitHeight: 18.5
    width: hint_width
    height: 18.5

    component KeyCap: Rectangle {
        height: 18.5
        radius: 6
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color
    }
    component KeyText: Text {
        color: Theme.muted_color
        font.family: Theme.mono_font_family
        font.pixelSize: 11
        font.letterSpacing: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    KeyCap {
        objectName: "modifier_cap"
        width: root.modifier_width
        KeyText {
            id: modifier_key
            objectName: "modifier_key"
            x: (parent.width - implicitWidth) / 2
            y: (18.5 - implicitHeight) / 2
            text: root.windows ? "Ctrl" : "⌘"
        }
    }

    KeyCap {
        objectName: "enter_cap"
        x: root.modifier_width + 4
        width: root.enter_width
        KeyText {
            id: enter_key
            objectName: "enter_key"
            visible: root.windows
            x: (parent.width - implicitWidth) / 2
            y: (18.5 - implicitHeight) / 2
            text: "Enter"
            Accessible.ignored: !visible
        }
        Loader {
            objectName: "return_glyph"
            active: !root.windows
            x: (parent.width - 12) / 2
            y: 3.25
            sourceComponent: Icon {
                width: 12
                height: 12
                name: "return"
                color: Theme.muted_color
            }
        }
    }

    Text {
        id: action_label
        objectName: "action_label"
        x: root.modifier_width + 4 + root.enter_width + 4
        width: implicitWidth
        height: 18.5
        text: Tr.t("开始 / 停止", "Start / Stop")
        color: Theme.muted_color
        font.pixelSize: Theme.length_12
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
