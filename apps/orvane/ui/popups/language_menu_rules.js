// Placement rules of the language menu's pieces; pure functions shared by the components and
// their tests.
.pragma library

// The entries of a list model (its `values`) or of an array, as an array.
function values_of(list) {
    return !list ? [] : (Array.isArray(list) ? list : Array.from(list.values || []))
}

// Entry `index` of a list model (its `values`) or an array; a missing entry counts as 0.
function entry(list, index) {
    const values = values_of(list)
    if (index < 0 || index >= values.length)
        return 0
    const value = Number(values[index])
    return isNaN(value) ? 0 : value
}

// The invisible click target over a Qwen route picker: its 36 px band around the picker's centre
// line, never left of x 252 nor past the window's right edge.
function hot_zone(centre_x, picker_width, centre_y, window_width) {
    const x = Math.max(centre_x - picker_width / 2, 252)
    return { x: x, y: centre_y - 18, width: Math.max(Math.min(window_width, centre_x + picker_width / 2) - x, 0),
             height: 36 }
}

// Left edge of the route card: the picker's left edge, kept 8 px inside the window's right
// edge, and never left of x 260 (which wins when both limits meet).
function route_card_x(window_width, centre_x, picker_width) {
    return Math.max(Math.min(window_width - 268, centre_x - picker_width / 2), 260)
}

// Height of the language list card for content of `content_height`: it grows to 580 at most.
function list_card_height(content_height) {
    return Math.min(content_height + 14, 580)
}
