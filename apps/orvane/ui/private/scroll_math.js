// The arithmetic of scrolling: pure functions of their arguments. Offsets are the viewport's
// vertical offset, 0 at the top and -maximum at the bottom.
.pragma library

// Distances below this count as zero.
var epsilon = 0.000001

function clamp_value(value, maximum) {
    return Math.min(Math.max(-maximum, value), 0)
}

// The distance a wheel turn moves a bar: along a horizontal bar a horizontal turn, else the
// vertical one (a plain turn over a horizontal bar moves it, as a native bar takes it); the
// high-resolution pixels where the device reports them. Positive towards the start.
function wheel_delta(wheel, horizontal) {
    if (horizontal) {
        const across = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.angleDelta.x
        if (Math.abs(across) >= epsilon)
            return across
    }
    return wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
}

// The distance a wheel turn moves a view that scrolls only sideways: a horizontal turn, or a
// vertical one with Shift held; 0 for a plain vertical turn. Positive towards the start.
function sideways_wheel_delta(wheel) {
    const across = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.angleDelta.x
    if (Math.abs(across) >= epsilon)
        return across
    if (!(wheel.modifiers & Qt.ShiftModifier))
        return 0
    return wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
}

// The track between the two 15 px arrows.
function track_length(bar_height) {
    return Math.max(bar_height - 30, 0)
}

// Proportional to the visible share of the content, at least 18, at most the whole track.
function thumb_height(track, page_size, maximum) {
    return Math.min(track, Math.max(page_size * track / Math.max(page_size + maximum, 1), 18))
}

function thumb_y(track, thumb, value, maximum) {
    return (track - thumb) * Math.min(Math.max(-value / Math.max(maximum, 1), 0), 1)
}

// A press on the track outside the thumb pages by seven eighths of the page, towards it.
function page_step(value, maximum, page_size, above_thumb) {
    return clamp_value(value + (above_thumb ? 1 : -1) * 0.875 * page_size, maximum)
}

// Dragging the thumb by (track - thumb) pixels scrolls by the whole range.
function drag_value(start_value, start_y, pointer_y, maximum, track, thumb) {
    return clamp_value(start_value - (pointer_y - start_y) * maximum / Math.max(track - thumb, 1), maximum)
}

// The offset that keeps a row [top, top + row_height) in view: the offset is first clamped to
// the content, then moved just enough. Rows outside the content leave it clamped.
function keep_in_view(offset, visible_height, content_height, row_index, row_count, row_height) {
    if (row_index < 0 || row_index >= row_count)
        return keep_span_in_view(offset, visible_height, content_height, -1, 0)
    return keep_span_in_view(offset, visible_height, content_height, row_height * row_index, row_height)
}

// The same for a span [top, top + height) of the content, for rows of different heights; a
// negative top stands for no row (the offset is only clamped).
function keep_span_in_view(offset, visible_height, content_height, top, height) {
    if (visible_height <= 0)
        return offset
    offset = Math.min(Math.max(offset, Math.min(visible_height - content_height, 0)), 0)
    if (top < 0)
        return offset
    if (top < -offset)
        offset = -top
    if (top + height > visible_height - offset)
        offset = visible_height - top - height
    return offset
}
