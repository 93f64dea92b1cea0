// Window placement of controls that publish where they are, so an overlay of the main window
// can open next to them.
.pragma library

// The item's top-left corner in window coordinates. Reads x and y of the item and of every
// ancestor first, so a binding that calls it follows any move of the item or of a parent.
function window_origin(item) {
    for (let at = item; at; at = at.parent) {
        at.x
        at.y
    }
    return item ? item.mapToItem(null, 0, 0) : Qt.point(0, 0)
}

// A window rectangle record as the main window keeps them.
function rect(x, y, width, height) {
    return {height: height, width: width, x: x, y: y}
}

// Two rectangle records with the same four fields (and the same view, where they carry one).
function same_rect(a, b) {
    return !!a && !!b && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height
        && same_view(a.view, b.view)
}
function same_view(a, b) {
    return !a || !b ? !a === !b : same_rect(a, b)
}

// The overlap of two rectangle records (0 wide or high where they do not meet).
function intersection(a, b) {
    const x = Math.max(a.x, b.x)
    const y = Math.max(a.y, b.y)
    const right = Math.min(a.x + a.width, b.x + b.width)
    const bottom = Math.min(a.y + a.height, b.y + b.height)
    return rect(x, y, Math.max(right - x, 0), Math.max(bottom - y, 0))
}

// The window rectangle in which the item can be seen: the overlap of the boxes of its clipping
// ancestors (a scrolling area's view); null when none clips it. A control scrolled out of that
// view (under the toolbar or the header beside it) is not drawn there and takes no click there.
function clip_view(item) {
    let view = null
    for (let at = item ? item.parent : null; at; at = at.parent) {
        if (!at.clip)
            continue
        const origin = at.mapToItem(null, 0, 0)
        const box = rect(origin.x, origin.y, at.width, at.height)
        view = view ? intersection(view, box) : box
    }
    return view
}

// An opener's window rectangle record with the view it is seen in (`view`, where something
// clips it): its box stays the opener's whole box, where a pop-up attaches.
function opener_rect(item, height) {
    const origin = item.mapToItem(null, 0, 0)
    const box = rect(origin.x, origin.y, item.width, height)
    const view = clip_view(item)
    if (view)
        box.view = view
    return box
}

// The part of an opener's record that a pointer reaches: the box within its view.
function reachable_part(box) {
    return box && box.view ? intersection(box, box.view) : box
}

// Row `row` of a list of the window (a RowList) set to `value`; other rows keep theirs. The
// list grows with zeros when it is shorter.
function set_row(list, row, value) {
    if (!list || row < 0)
        return
    const values = list.values.slice()
    while (values.length <= row)
        values.push(0)
    if (values[row] === value)
        return
    values[row] = value
    list.values = values
}
