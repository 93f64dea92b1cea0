// The program's own scroll bar: 15 px across, an arrow at each end and a draggable thumb between
// them; vertical unless `orientation` is Qt.Horizontal (then 15 px high, the arrows at its left
// and right ends). `value` is the viewport's offset (0 at the top or left end, -maximum at the
// other); the bar keeps it in range whenever it writes it and fires `scrolled` after each of its
// own changes. A wheel turn over it moves it, as a native bar takes it. No keyboard handling and
// no accessible role.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/scroll_math.js" as ScrollMath

Item {
    id: root

    property int orientation: Qt.Vertical
    // Content length minus viewport length, never negative.
    property real maximum: 0
    // Visible length of the viewport.
    property real page_size: 0
    property real value: 0
    property real corner_radius: 0
    // How far one click on an arrow moves the content.
    property real arrow_step: 40
    // The arrows' list look (see ScrollBarArrow's list_style).
    property bool list_arrows: false

    signal scrolled()

    readonly property bool horizontal: orientation === Qt.Horizontal
    readonly property real track_length: ScrollMath.track_length(horizontal ? width : height)
    readonly property real thumb_height: ScrollMath.thumb_height(track_length, page_size, maximum)
    readonly property real thumb_y: ScrollMath.thumb_y(track_length, thumb_height, value, maximum)
    readonly property bool dragging: track_touch.pressed && track_touch.on_thumb

    function scroll_to(new_value) {
        root.value = ScrollMath.clamp_value(new_value, root.maximum)
        root.scrolled()
    }

    width: horizontal ? implicitWidth : 15
    height: horizontal ? 15 : implicitHeight

    // The background: the right-hand corners rounded by corner_radius, the left ones square.
    Rectangle {
        anchors.fill: parent
        radius: root.corner_radius
        color: Theme.scroll_bar_color
    }
    Rectangle {
        width: Math.min(root.corner_radius, parent.width)
        height: parent.height
        color: Theme.scroll_bar_color
        visible: root.corner_radius > 0
    }

    Item {
        id: track
        objectName: "track"
        x: root.horizontal ? 15 : 0
        y: root.horizontal ? 0 : 15
        width: root.horizontal ? root.track_length : 15
        height: root.horizontal ? 15 : root.track_length

        Rectangle {
            objectName: "thumb"
            x: root.horizontal ? root.thumb_y : 3.5
            y: root.horizontal ? 3.5 : root.thumb_y
            width: root.horizontal ? root.thumb_height : 8
            height: root.horizontal ? 8 : root.thumb_height
            radius: 4
            color: root.dragging || track_touch.over_thumb ? Theme.icon_muted_color : Theme.scroll_thumb_color
        }

        MouseArea {
            id: track_touch

            property bool on_thumb: false
            property real drag_start_y: 0
            property real drag_start_value: 0
            property real drag_start_maximum: 0
            // The pointer's place along the bar.
            readonly property real along: root.horizontal ? mouseX : mouseY
            readonly property bool over_thumb: containsMouse && along >= root.thumb_y
                                               && along <= root.thumb_y + root.thumb_height

            function snapshot(pointer_y) {
                drag_start_value = root.value
                drag_start_y = pointer_y
                drag_start_maximum = root.maximum
            }

            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onPressed: (mouse) => {
                const at = root.horizontal ? mouse.x : mouse.y
                on_thumb = at >= root.thumb_y && root.thumb_y + root.thumb_height >= at
                snapshot(at)
                if (!on_thumb)
                    root.scroll_to(ScrollMath.page_step(root.value, root.maximum, root.page_size, at < root.thumb_y))
            }
            onPositionChanged: (mouse) => {
                if (!pressed || !on_thumb)
                    return
                const at = root.horizontal ? mouse.x : mouse.y
                if (Math.abs(drag_start_maximum - root.maximum) >= ScrollMath.epsilon)
                    snapshot(at)
                root.scroll_to(ScrollMath.drag_value(drag_start_value, drag_start_y, at, root.maximum,
                                                     root.track_length, root.thumb_height))
            }
            onWheel: (wheel) => {
                const delta = ScrollMath.wheel_delta(wheel, root.horizontal)
                if (Math.abs(delta) < ScrollMath.epsilon) {
                    wheel.accepted = false
                    return
                }
                root.scroll_to(root.value + delta)
            }
        }
    }

    Private.ScrollBarArrow {
        objectName: "up_arrow"
        up: true
        horizontal: root.horizontal
        list_style: root.list_arrows
        enabled: root.enabled && root.value < 0
        onClicked: root.scroll_to(root.value + root.arrow_step)
    }
    Private.ScrollBarArrow {
        objectName: "down_arrow"
        up: false
        horizontal: root.horizontal
        x: root.horizontal ? root.width - 15 : 0
        y: root.horizontal ? 0 : root.height - 15
        list_style: root.list_arrows
        enabled: root.enabled && root.value > -root.maximum
        onClicked: root.scroll_to(root.value - root.arrow_step)
    }
}
