// A 51 px row of the ready summary's cards: an 18 px icon cell, the muted label (112 px, a longer
// label wrapping onto a second line), the row's own cells after them and, on the summary's rows, the
// row's status mark, with 16 px padding and 12 px spacing. Draws nothing of its own: the card behind
// it gives background and dividers.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    property string icon_name: ""
    property string label_text: ""
    property real label_width: 112
    // The summary's rows end with their status mark (ready or not).
    property bool mark_shown: false
    property bool ready: false
    // The width the row is laid out over: its own unless the card solves it for another.
    property real solve_width: width
    default property alias cells: cells_layout.data
    readonly property alias label_item: label
    // The width the row's own cells share: after padding, icon, label and their spacing.
    readonly property real cells_width: Math.max(solve_width - 74 - label_width, 0)

    implicitHeight: 51
    height: 51

    RowLayout {
        x: 16
        width: Math.max(root.solve_width - 32, 0)
        height: root.height
        spacing: 12

        Item {
            Layout.preferredWidth: 18
            Layout.fillHeight: true
            Icon {
                y: (parent.height - 18) / 2
                name: root.icon_name
            }
        }
        Text {
            id: label
            objectName: "row_label"
            Layout.preferredWidth: root.label_width
            Layout.fillHeight: true
            text: root.label_text
            font.pixelSize: 13
            color: Theme.muted_color
            verticalAlignment: Text.AlignVCenter
            // Two lines of 13 px fit the 51 px row; a label that would need a third is elided.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            lineHeight: 0.95
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The cells' own layout stands in a plain cell, not in this layout: a layout inside a
        // layout leaves it to the outer one to lay it out again, and a cell that appeared,
        // disappeared or changed its size after the first pass kept its stale box (a Copy
        // button 0 high over the row's value, a field 0 wide). Standing alone, it lays itself
        // out again on every such change.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: cells_layout.implicitWidth
            RowLayout {
                id: cells_layout
                anchors.fill: parent
                spacing: 12
            }
        }
        RowStatusMark {
            objectName: "row_mark"
            visible: root.mark_shown
            Layout.preferredWidth: 18
            Layout.fillHeight: true
            ready: root.ready
        }
    }
}
