// A blurred drop shadow under its parent's shape: a nine-patch from the shadow image provider,
// stretched to the parent's size. Nothing is drawn while `color` is fully transparent.
import QtQuick

BorderImage {
    id: root

    property real corner_radius: 8
    property real blur: 8
    property real offset_x: 0
    property real offset_y: 2
    property color color

    // How far the blur reaches outside the shape (three standard deviations of blur / 2).
    readonly property int margin: blur > 0 ? Math.ceil(1.5 * blur) : 0
    readonly property int patch_border: 2 * margin + Math.ceil(corner_radius)

    x: offset_x - margin
    y: offset_y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
    visible: color.a > 0
    source: color.a > 0 ? "image://orvane-shadow/" + corner_radius + "/" + blur + "/" + String(color).substring(1) : ""
    border.left: Math.min(patch_border, Math.floor(width / 2))
    border.right: Math.min(patch_border, Math.floor(width / 2))
    border.top: Math.min(patch_border, Math.floor(height / 2))
    border.bottom: Math.min(patch_border, Math.floor(height / 2))
    horizontalTileMode: BorderImage.Stretch
    verticalTileMode: BorderImage.Stretch
    cache: true
    smooth: true
}
