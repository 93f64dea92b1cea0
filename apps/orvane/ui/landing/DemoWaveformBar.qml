// One bar of a demo speaker's waveform: 3 px wide, centred on the 48 px strip's middle line,
// its base height times a level that follows the demo step; tall and opaque while the speaker
// is active, low and faded while it listens. Height and opacity glide over 280 ms.
import QtQuick
import Orvane.Ui
import "landing.js" as Landing

Item {
    id: root

    property real base_height: 0
    // The bar's place, 0 to 11 (a Repeater fills it).
    required property int index
    property bool active: false
    property int step: 0
    property real panel_width: 0

    readonly property real level: Landing.bar_level(active, step, index)
    property real bar_height: base_height * level

    Behavior on bar_height {
        NumberAnimation { duration: 280; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    x: Landing.bar_x(panel_width, index)
    y: (48 - bar_height) / 2
    width: 3
    height: bar_height
    // The opacity the fade ends at.
    readonly property real target_opacity: active ? 1 : 0.35
    opacity: target_opacity

    Behavior on opacity {
        NumberAnimation { duration: 280; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    Rectangle {
        objectName: "bar"
        width: 3
        height: root.bar_height
        radius: 2
        color: Theme.landing_accent_color
    }
}
