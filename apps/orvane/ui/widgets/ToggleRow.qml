// The two-option switch: a pill track with two labelled segments; the first stands for false,
// the second for true. It never changes `value` itself: `toggled` reports the activated
// segment's value (also when it is already chosen) and the host writes `value` back.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property string first_label: ""
    property string second_label: ""
    property bool value: false
    // A host whose own focus scope holds the keys for the switch (Left, Right, Space) sets this
    // while that scope has the focus: the chosen segment then reads focused to assistive
    // clients and is told as the focus, the other one when the choice changes.
    property bool chosen_reads_focused: false

    signal toggled(bool value)

    readonly property real first_label_width: first_measure.implicitWidth
    readonly property real second_label_width: second_measure.implicitWidth

    // How far a host squeezed the switch below its preferred width; the labels then elide.
    readonly property real squeeze: Math.max(implicitWidth - width, 0)

    implicitWidth: first_label_width + second_label_width + 56
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight

    // Natural label widths in the label font; never drawn.
    Text {
        id: first_measure
        visible: false
        text: root.first_label
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    Text {
        id: second_measure
        visible: false
        text: root.second_label
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: 10
        color: Theme.hover_overlay_color
    }

    // Laid out directly (3 px padding, 2 px apart), so the geometry is current at once.
    Item {
        x: 3
        y: 3
        Private.ToggleSegment {
            id: first_segment
            objectName: "first"
            width: Math.max(root.first_label_width + 24 - root.squeeze / 2, 0)
            label: root.first_label
            chosen: !root.value
            highlighted: chosen && root.chosen_reads_focused
            onActivated: root.toggled(false)
        }
        Private.ToggleSegment {
            objectName: "second"
            x: first_segment.width + 2
            width: Math.max(root.second_label_width + 24 - root.squeeze / 2, 0)
            label: root.second_label
            chosen: root.value
            highlighted: chosen && root.chosen_reads_focused
            onActivated: root.toggled(true)
        }
    }
}
