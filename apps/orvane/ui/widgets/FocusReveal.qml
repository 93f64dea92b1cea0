// Keeps the keyboard focus in view inside a vertical scroll area, or a sideways one
// (`horizontal`): when an item in the `flickable`'s content takes the window's active focus
// (Tab, Shift+Tab, a focus handed back to an opener), the area scrolls the least amount that
// shows the item with its focus ring. An item already in full view (one just clicked) moves
// nothing. Nested areas each do their share: the innermost shows the item, then asks the area
// around it to show what it now shows of it. Place it anywhere in the same window, usually beside
// the Flickable.
import QtQuick
import Orvane.Ui
import "../private/focus_reveal.js" as FocusRevealRules

Item {
    id: root

    // The scroll area (a Flickable or a ListView) that follows the focus.
    property Flickable flickable: null
    // Room kept around the focused item: its focus ring is drawn outside it.
    property real margin: Theme.focus_ring_gap + Theme.focus_ring_width
    // The area scrolls sideways: the focused item is shown along x instead of along y.
    property bool horizontal: false

    visible: false

    // Shows the rectangle (x, y, w, h) of `from` in the area, grown by `grow` on each side, then
    // passes its shown part on to the area around this one.
    function reveal(from, x, y, w, h, grow) {
        const area = root.flickable
        if (!area || !from || area.height <= 0)
            return
        const span = from.mapToItem(area.contentItem, x - grow, y - grow, w + 2 * grow, h + 2 * grow)
        if (!area.moving && root.horizontal) {
            const offset = FocusRevealRules.reveal_offset(area.contentX, area.width, area.originX,
                                                          area.contentWidth, span.x, span.width)
            if (Math.abs(offset - area.contentX) > 0.5)
                area.contentX = offset
        } else if (!area.moving) {
            const offset = FocusRevealRules.reveal_offset(area.contentY, area.height, area.originY,
                                                          area.contentHeight, span.y, span.height)
            if (Math.abs(offset - area.contentY) > 0.5)
                area.contentY = offset
        }
        const outer = FocusRevealRules.enclosing(area)
        if (!outer)
            return
        const top = Math.max(span.y, area.contentY)
        const bottom = Math.min(span.y + span.height, area.contentY + area.height)
        if (bottom > top)
            outer.reveal(area.contentItem, span.x, top, span.width, bottom - top, 0)
    }

    // The item focused last; a window that loses and regains the focus does not scroll back to
    // it.
    property Item last_focused: null
    readonly property Item focused: Window.activeFocusItem

    onFocusedChanged: {
        const item = root.focused
        if (!item || item === root.last_focused)
            return
        root.last_focused = item
        if (FocusRevealRules.enclosing(item) !== root)
            return
        // Sideways, a control that takes the focus by Tab only holds it in a zero-width point:
        // the control around the point is what must show.
        const shown = root.horizontal ? FocusRevealRules.holder_with_width(item) : item
        root.reveal(shown, 0, 0, shown.width, shown.height, root.margin)
    }

    onFlickableChanged: {
        if (root.flickable)
            FocusRevealRules.add(root.flickable, root)
        else
            FocusRevealRules.remove(root)
    }
    Component.onCompleted: {
        if (root.flickable)
            FocusRevealRules.add(root.flickable, root)
    }
    Component.onDestruction: FocusRevealRules.remove(root)
}
