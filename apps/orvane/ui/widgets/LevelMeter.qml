// The small live audio-level meter: five thin bars that rise with `level` (clamped to 0..1)
// while `active`, green; 4 px grey stubs otherwise. Every change eases over 90 ms. A bar's
// height is in whole pixels: a level that moves by less than a pixel of a bar (a steady tone,
// the noise floor) changes nothing drawn, so it starts no easing and the window draws no frame
// for it; the meter is written with every block of captured sound.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property bool active: false
    property real level: 0

    readonly property real clamped_level: Math.min(Math.max(level, 0), 1)
    readonly property color bar_color: active ? Theme.success_color : Theme.level_idle_color

    width: 23
    height: 14
    implicitWidth: 23
    implicitHeight: 14

    Repeater {
        // Each bar's rise at full level.
        model: [6, 10, 8, 10, 6]
        Rectangle {
            objectName: "bar" + index
            required property int index
            required property int modelData
            x: 5 * index
            y: 14 - height
            width: 3
            height: 4 + (root.active ? Math.round(root.clamped_level * modelData) : 0)
            radius: 2
            color: root.bar_color
            Behavior on height { NumberAnimation { duration: 90; easing.type: Easing.Linear } }
            Behavior on color { ColorAnimation { duration: 90; easing.type: Easing.Linear } }
        }
    }
}
