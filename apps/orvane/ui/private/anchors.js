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

// Two rectangle records with the same four fields.
function same_rect(a, b) {
    return !!a && !!b && a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height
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
