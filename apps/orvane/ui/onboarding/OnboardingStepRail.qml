// The welcome page's overview of the set-up steps still to come: a bordered card with one
// 52 px row per step, each a numbered circle and the step's name, divided by 1 px lines.
// Informational only.
import QtQuick
import Orvane.Ui

OnboardingCard {
    id: root

    // The names of the steps, in order.
    property var step_names: []

    Repeater {
        model: root.step_names
        delegate: Item {
            id: row
            objectName: "step_row"
            required property int index
            required property string modelData
            width: root.row_width
            height: 52

            Rectangle {
                objectName: "divider"
                visible: row.index < root.step_names.length - 1
                y: 51
                width: row.width
                height: 1
                color: Theme.border_color
            }

            Rectangle {
                x: 16
                y: 15
                width: 22
                height: 22
                radius: 11
                color: Theme.surface_color
                border.width: 1
                border.color: Theme.border_color

                Text {
                    objectName: "number"
                    anchors.centerIn: parent
                    text: String(row.index + 1)
                    font.pixelSize: 11
                    color: Theme.muted_color
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            BodyText {
                objectName: "name"
                x: 50
                width: row.width - 66
                height: 52
                text: row.modelData
                font_size: Theme.length_14
                vertical_alignment: Text.AlignVCenter
                color: Theme.text_color
            }
        }
    }
}
