// Where the window's anchored pop-ups sit: the device picker card, the voice pick list panel,
// the translation node card, the service menu panel and the monitor card. Pure functions of the
// window size and the opener's box (x, y, width, height in window coordinates); lengths are
// logical pixels. The components bind to them, the tests read them as tables.
.pragma library

// ---- Audio device picker ----
// The card is 334 wide; each row counts 40 (58 when its label takes a second line), the header
// 44, the hint's padding 10 and the card's own padding 7 above and below.
var picker_card_width = 334
var picker_header_height = 44
var picker_row_height = 40

// The card for `role` (1-6) attached at (anchor_x, anchor_y) with rows `rows_height` high in all
// and a hint of `hint_height`: roles 1 and 2 hang below their opener, the others stand above it.
function device_picker(role, anchor_x, anchor_y, rows_height, hint_height, window_width, window_height) {
    const below = role <= 2
    const room = below ? window_height - anchor_y - 10 : anchor_y - 54
    const height = Math.min(room, 580, rows_height + 68 + hint_height)
    return {
        x: Math.max(Math.min(anchor_x, window_width - 344), 262),
        y: below ? anchor_y : anchor_y - height,
        width: picker_card_width,
        height: height
    }
}

// ---- Voice pick list ----
// The panel, attached to `anchor` when `anchored`, else centred; `rows` rows of 40 px and 7 px
// of padding above and below. The list inside is `list_width` × `list_height`.
function voice_panel(rows, anchored, anchor, window_width, window_height) {
    const width = Math.min(window_width - 40, 440)
    const height = Math.min(rows * 40 + 14, 420, window_height - 40)
    let x = (window_width - width) / 2
    let y = (window_height - height) / 2
    if (anchored) {
        x = Math.min(Math.max(anchor.x, 10), window_width - width - 10)
        const under = anchor.y + anchor.height + 4
        y = under + height <= window_height - 10 ? under : Math.max(anchor.y - height - 4, 10)
    }
    return {
        x: x,
        y: y,
        width: width,
        height: height,
        list_width: Math.max(width - 14, 50),
        list_height: Math.max(height - 14, 50)
    }
}

// ---- Translation node menu ----
// A fixed 250 × 132 card 4 px under its opener, kept inside the window; the lower bounds win.
function node_card(anchor, window_width, window_height) {
    return {
        x: Math.max(Math.min(anchor.x, window_width - 260), 10),
        y: Math.max(Math.min(anchor.y + anchor.height + 4, window_height - 144), 10),
        width: 250,
        height: 132
    }
}

// ---- Service menu ----
// The panel of `panel_width`: at (264, 48) in venue mode or without the header's service chip,
// else 4 px under the chip, pulled left to keep 10 px from the right edge but never left of 260.
function service_panel(venue, chip_visible, chip, panel_width, window_width, right_aligned) {
    const place = venue || !chip_visible ? { x: 264, y: 48 }
        : { x: Math.max(Math.min(chip.x, window_width - panel_width - 10), 260), y: chip.y + chip.height + 4 }
    // The alternative placement: 10 px from the window's right edge, never past its left edge.
    if (right_aligned)
        place.x = Math.max(window_width - Math.max(panel_width, 300) - 10, 0)
    return place
}

// ---- Translated-voice monitor card ----
// The card's width for a window of `window_width`.
function monitor_card_width(window_width) {
    return Math.min(window_width - 32, 320)
}

// The card of `card_height` right-aligned with its anchor, 12 px above it; 16 px margins win.
function monitor_card(anchor, card_height, window_width) {
    const width = monitor_card_width(window_width)
    return {
        x: Math.max(Math.min(window_width - width - 16, anchor.x + anchor.width - width), 16),
        y: Math.max(anchor.y - card_height - 12, 16),
        width: width
    }
}

// ---- Rounding of the volume values handed to the application ----
// The nearest whole number, halves away from zero (Math.round(-0.5) would give -0).
function round_half_away(value) {
    const magnitude = Math.floor(Math.abs(value) + 0.5)
    return value < 0 && magnitude > 0 ? -magnitude : magnitude
}
