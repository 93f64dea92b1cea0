// A scrolling viewport around the host's content (declared as children), with the program's
// own scroll bar: while `custom_scroll_bars` is on and the content overflows, the toolkit's
// vertical bar is off and a ScrollBar sits at the right edge; the content is 15 px narrower
// then, or keeps its width under the bar with `bar_over_content` (a host whose content keeps
// its right margin free).
// The wheel moves the content by the reported delta, never past either end. A control in the
// content that takes the keyboard focus is scrolled into view; reveal() shows any other item the
// same way. A press on the viewport beside the content's controls raises `background_pressed`:
// the viewport keeps it from what lies beneath the host (a card that takes the focus on such a
// press listens there).
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui
import "../private/scroll_math.js" as ScrollMath

Item {
    id: root

    // The content, placed in the viewport's content item.
    default property alias content: flick.flickableData
    // Height of the content, set by the host.
    property real content_height: 0
    // The viewport's offset: 0 at the top, down to -(content_height - height) at the bottom.
    property real value: 0
    property bool custom_scroll_bars: Platform.windows
    property real scroll_bar_corner_radius: 0
    // The bar is laid over the content's right edge instead of taking 15 px from its width.
    property bool bar_over_content: false
    // A host narrower than this keeps its bar where it would be at this width (a settings page
    // squeezed below 50 px keeps its bar at 35).
    property real bar_host_minimum_width: 0
    // Room kept around a focused control scrolled into view: the focus ring is drawn outside it
    // (0 for rows that draw their ring inside).
    property real focus_margin: Theme.focus_ring_gap + Theme.focus_ring_width

    // The user scrolled the content: drag, wheel, either scroll bar.
    signal scrolled()
    // A press on the viewport that no control of the content took (its texts, its pictures,
    // the empty part below the content).
    signal background_pressed()

    readonly property bool overflowing: content_height > height
    readonly property real maximum: Math.max(content_height - height, 0)
    readonly property bool scroll_bar_shown: custom_scroll_bars && overflowing
    // Width available to the content.
    readonly property real content_width: width - (scroll_bar_shown && !bar_over_content ? 15 : 0)

    function scroll_to(new_value) {
        root.value = ScrollMath.clamp_value(new_value, root.maximum)
    }
    // Scrolls the least amount that shows `item` (in the content) whole, with `margin` around it,
    // as a control that takes the focus is shown; an item in full view moves nothing.
    function reveal(item, margin) {
        if (item)
            focus_reveal.reveal(item, 0, 0, item.width, item.height, margin)
    }

    onValueChanged: {
        if (flick.contentY !== -root.value)
            flick.contentY = -root.value
    }

    Flickable {
        id: flick
        objectName: "flickable"
        anchors.fill: parent
        clip: true
        contentWidth: root.content_width
        contentHeight: root.content_height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        // Under the host's content, which is declared after it.
        ViewportPress {
            objectName: "background_press"
            flickable: flick
            onPressed: root.background_pressed()
        }
        onContentYChanged: {
            if (root.value !== -contentY)
                root.value = -contentY
            if (moving || standard_bar.pressed)
                root.scrolled()
        }
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            id: standard_bar
            policy: root.custom_scroll_bars ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
        }
        Controls.ScrollBar.horizontal: Controls.ScrollBar {
            policy: Controls.ScrollBar.AlwaysOff
        }
    }

    FocusReveal {
        id: focus_reveal
        flickable: flick
        margin: root.focus_margin
    }

    // Wheel turns scroll by their own delta; everything else passes through to the content.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
            if (!root.overflowing || Math.abs(delta) < ScrollMath.epsilon) {
                wheel.accepted = false
                return
            }
            root.scroll_to(root.value + delta)
            root.scrolled()
        }
    }

    Loader {
        active: root.scroll_bar_shown
        x: Math.max(root.width, root.bar_host_minimum_width) - 15
        height: root.height
        sourceComponent: ScrollBar {
            id: bar
            objectName: "scroll_bar"
            height: root.height
            page_size: root.height
            maximum: root.maximum
            corner_radius: root.scroll_bar_corner_radius
            onValueChanged: root.value = value
            onScrolled: root.scrolled()
            // Both ways: the bar's own writes must not end its following of the viewport.
            Binding {
                target: bar
                property: "value"
                value: root.value
            }
        }
    }
}
