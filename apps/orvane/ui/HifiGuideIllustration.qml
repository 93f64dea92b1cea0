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

    Item {
        id: picture
        objectName: "picture"
        width: root.natural_width
        height: root.natural_height
        x: (root.width - width * root.scale_factor) / 2
        y: (root.height - height * root.scale_factor) / 2
        scale: root.scale_factor
        transformOrigin: Item.TopLeft

        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.raised_surface_color
            border.width: 2
            border.color: Theme.border_color
        }
        // A title bar and grey text lines.
        Rectangle {
            x: 0
            y: 0
            width: parent.width
            height: root.download ? 56 : 64
            radius: 18
            color: Theme.segment_fill
            border.width: 2
            border.color: Theme.border_color
        }
        Repeater {
            model: root.download ? [0.7, 0.9, 0.8, 0.55] : [0.6, 0.85, 0.75, 0.5, 0.65]
            Rectangle {
                required property real modelData
                required property int index
                x: 32
                y: (root.download ? 92 : 108) + index * 34
                width: (picture.width - 64) * modelData
                height: 12
                radius: 6
                color: Theme.level_idle_color
            }
        }
        // Download step: the ZIP package row with its accent download button.
        Rectangle {
            visible: root.download
            x: 32
            y: 290
            width: picture.width - 64
            height: 72
            radius: 12
            color: Theme.surface_color
            border.width: 2
            border.color: Theme.border_color

            Rectangle {
                x: 20
                y: 22
                width: 140
                height: 12
                radius: 6
                color: Theme.level_idle_color
            }
            Rectangle {
                x: parent.width - width - 16
                y: 14
                width: 120
                height: 44
                radius: 10
                color: Theme.accent_color

                IconButton {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "download"
                    color: Theme.on_accent_color
                }
            }
        }
        // Install step: the installer's wide remove button.
        Rectangle {
            visible: !root.download
            x: (picture.width - width) / 2
            y: picture.height - height - 64
            width: 420
            height: 96
            radius: 14
            color: Theme.surface_color
            border.width: 2
            border.color: Theme.border_color

            IconButton {
                anchors.centerIn: parent
                width: 40
                height: 40
                name: "trash"
                color: Theme.text_color
            }
        }
    }
}
