// One entry of the onboarding wizard's progress rail: a 22 px badge and the step's name. The
// badge holds the step number while the step is current or still to come and a check mark once
// the user has passed it; the current step is drawn filled and its name emphasised. No input.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "onboarding.js" as Onboarding

Item {
    id: root

    // Position in the rail from 0, the step's name, and the wizard's current step.
    property int index: 0
    property string step_name: ""
    property real step: 0

    readonly property string state_name: Onboarding.rail_state(step, index)
    readonly property bool active: state_name === "current"
    readonly property bool done: state_name === "done"
    readonly property int number: index + 1

    width: 232
    height: 40

    Rectangle {
        objectName: "badge"
        x: 10
        y: 9
        width: 22
        height: 22
        radius: 11
        color: root.active ? Theme.text_color : root.done ? Theme.success_tint_color : Theme.surface_color
        border.width: root.active || root.done ? 0 : 1
        border.color: Theme.border_color

        Loader {
            active: root.done
            x: 5
            y: 6
            width: 12
            height: 10
            sourceComponent: Private.Glyph {
                objectName: "check_mark"
                view_width: 12
                view_height: 10
                stroke_width: 1.5
                path_data: "M1 5L4.5 8.5L11 1"
                color: Theme.success_color
            }
        }

        Loader {
            active: !root.done
            anchors.centerIn: parent
            sourceComponent: Text {
                objectName: "number"
                text: String(root.number)
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: root.active ? Theme.on_strong_color : Theme.muted_color
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Text {
        objectName: "name"
        x: 44
        width: 178
        height: 40
        text: root.step_name
        font.pixelSize: Theme.length_14
        font.weight: root.active ? Font.Medium : Font.Normal
        color: root.active ? Theme.text_color : Theme.muted_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        // The wizard's current step is told as the selected one.
        Accessible.selected: root.active
    }
}
