// A blurred drop shadow under its parent's shape: nine-patches from the shadow image provider,
// stretched to the parent's size. Both theme colours are prepared as constant images and the
// one of the current theme is shown, so a theme switch only flips visibility.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property real corner_radius: 8
    property real blur: 8
    property real offset_x: 0
    property real offset_y: 2
    property color light_color: Theme.shadow_light_color
    property color dark_color: Theme.shadow_dark_color

    // How far the blur reaches outside the shape (three standard deviations of blur / 2).
    readonly property int margin: blur > 0 ? Math.ceil(1.5 * blur) : 0
    readonly property int patch_border: 2 * margin + Math.ceil(corner_radius)

    function source_for(shadow) {
        return shadow.a > 0 ? "image://orvane-shadow/" + corner_radius + "/" + blur + "/" + String(shadow).substring(1) : ""
    }

    x: offset_x - margin
    y: offset_y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0

    Repeater {
        model: 2
        BorderImage {
            required property int index
            readonly property color shadow: index === 1 ? root.dark_color : root.light_color
            anchors.fill: parent
            visible: shadow.a > 0
            opacity: (index === 1) === Theme.dark ? 1 : 0
            source: root.source_for(shadow)
            border.left: Math.min(root.patch_border, Math.floor(root.width / 2))
            border.right: Math.min(root.patch_border, Math.floor(root.width / 2))
            border.top: Math.min(root.patch_border, Math.floor(root.height / 2))
            border.bottom: Math.min(root.patch_border, Math.floor(root.height / 2))
            horizontalTileMode: BorderImage.Stretch
            verticalTileMode: BorderImage.Stretch
            cache: true
            smooth: true
        }
    }
}
