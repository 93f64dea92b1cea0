// Which scroll areas follow the keyboard focus, and how far one moves to show a focused span.
// Each FocusReveal registers its Flickable here, so the innermost area around a focused item is
// found by walking the item's parents.
.pragma library

var flickables = []
var revealers = []

function add(flickable, revealer) {
    remove(revealer)
    flickables.push(flickable)
    revealers.push(revealer)
}

function remove(revealer) {
    const index = revealers.indexOf(revealer)
    if (index >= 0) {
        flickables.splice(index, 1)
        revealers.splice(index, 1)
    }
}

// The FocusReveal of the innermost registered scroll area whose content holds `item`, or null.
function enclosing(item) {
    for (let p = item ? item.parent : null; p; p = p.parent) {
        const area = p.parent
        if (!area)
            break
        const index = flickables.indexOf(area)
        if (index >= 0 && area.contentItem === p)
            return revealers[index]
    }
    return null
}

// `item`, or for an item without width (a Tab-only control's focus point) the nearest parent
// that has one.
function holder_with_width(item) {
    for (let p = item; p; p = p.parent) {
        if (p.width > 0)
            return p
    }
    return item
}

// The least-moved content offset that shows the span [top, top + span) of the content: the
// span is first cut to the content, a span taller than the view shows its top, and the result
// stays within [origin, origin + content_height - visible_height].
function reveal_offset(offset, visible_height, origin, content_height, top, span) {
    const lowest = origin
    const highest = origin + Math.max(content_height - visible_height, 0)
    let first = Math.max(top, origin)
    let last = Math.min(top + span, origin + content_height)
    if (visible_height <= 0 || last < first)
        return Math.min(Math.max(offset, lowest), highest)
    if (last - first > visible_height)
        last = first + visible_height
    if (first < offset)
        offset = first
    else if (last > offset + visible_height)
        offset = last - visible_height
    return Math.min(Math.max(offset, lowest), highest)
}

// Places at once the children of every positioner (Column, Row, ...) from `item` up to the
// window, innermost first; they would otherwise do so only before the next frame. A control
// that takes the focus just after the rows around it changed is then revealed where it will be
// drawn, not where its row stood before.
function settle(item) {
    for (let p = item; p; p = p.parent) {
        if (typeof p.forceLayout === "function")
            p.forceLayout()
    }
}
