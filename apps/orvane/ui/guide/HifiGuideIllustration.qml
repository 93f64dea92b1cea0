// A word-free stand-in picture of what the Hi-Fi Cable guide's step shows the user: on the
// download step a web-page card with text lines, a ZIP row and a download button (438 x 469),
// on the install step an installer window with text lines and a wide remove button (906 x 554).
// The drawing keeps its aspect ratio and is centred in the item ("contain"). One accessible
// image node.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // 0: download page; any other value: installer window.
    property int step: 0
    property string accessible_name: ""

    readonly property bool download: step === 0
    readonly property real natural_width: download ? 438 : 906
    readonly property real natural_height: download ? 469 : 554
    readonly property real scale_factor: Math.max(Math.min(width / natural_width, height / natural_height), 0)

    Accessible.role: Accessible.Graphic
    Accessible.name: root.accessible_name

    // Every length of the drawing is given at its natural size and scaled here, so the
    // software renderer draws crisp edges (a scaled item would smear its rounded corners).
    function px(length) {
        return length * root.scale_factor
    }

    Item {
        id: picture
        objectName: "picture"
        width: root.px(root.natural_width)
        height: root.px(root.natural_height)
        x: (root.width - width) / 2
        y: (root.height - height) / 2

        Rectangle {
            anchors.fill: parent
            radius: root.px(18)
            color: Theme.raised_surface_color
            border.width: 1
            border.color: Theme.border_color
        }
        // The title band along the top, square where it meets the page below.
        Rectangle {
            x: 1
            y: 1
            width: parent.width - 2
            height: root.px(root.download ? 56 : 64)
            radius: root.px(17)
            color: Theme.segment_fill

            Rectangle {
                y: parent.height / 2
                width: parent.width
                height: parent.height / 2
                color: Theme.segment_fill
            }
            Rectangle {
                y: parent.height - 1
                width: parent.width
                height: 1
                color: Theme.border_color
            }
        }
        // Grey text lines.
        Repeater {
            model: root.download ? [0.7, 0.9, 0.8, 0.55] : [0.6, 0.85, 0.75, 0.5, 0.65]
            Rectangle {
                required property real modelData
                required property int index
                x: root.px(32)
                y: root.px((root.download ? 92 : 108) + index * 34)
                width: root.px((root.natural_width - 64) * modelData)
                height: root.px(12)
                radius: height / 2
                color: Theme.level_idle_color
            }
        }
        // Download step: the ZIP package row with its accent download button.
        Rectangle {
            visible: root.download
            x: root.px(32)
            y: root.px(290)
            width: root.px(root.natural_width - 64)
            height: root.px(72)
            radius: root.px(12)
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.border_color

            Rectangle {
                x: root.px(20)
                y: root.px(30)
                width: root.px(140)
                height: root.px(12)
                radius: height / 2
                color: Theme.level_idle_color
            }
            Rectangle {
                x: parent.width - width - root.px(16)
                y: root.px(14)
                width: root.px(120)
                height: root.px(44)
                radius: root.px(10)
                color: Theme.accent_color

                IconButton {
                    anchors.centerIn: parent
                    width: Math.max(root.px(24), 12)
                    height: width
                    name: "download"
                    color: Theme.on_accent_color
                }
            }
        }
        // Install step: the installer's wide remove button.
        Rectangle {
            visible: !root.download
            x: (picture.width - width) / 2
            y: picture.height - height - root.px(64)
            width: root.px(420)
            height: root.px(96)
            radius: root.px(14)
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.border_color

            IconButton {
                anchors.centerIn: parent
                width: Math.max(root.px(40), 12)
                height: width
                name: "trash"
                color: Theme.text_color
            }
        }
    }
}
