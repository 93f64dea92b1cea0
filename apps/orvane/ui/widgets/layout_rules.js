// Layout rules that page sub-components and their parents both use: fixed boxes as constants
// and the arithmetic ones as pure functions of what they read. Lengths are logical pixels.
.pragma library

// ---- Fixed boxes ----
// The onboarding welcome logo: 72 × 72.
var welcome_logo_size = 72
// The account page's refresh control in the device list header: 30 px high.
var device_list_refresh_height = 30
// The onboarding set-up action boxes: 39 px high, the window's held width + 34 px wide.
var setup_action_height = 39
var setup_action_extra_width = 34
// Divider rules: exactly 1 px high, as wide as their parent's layout gives them.
var divider_rule_height = 1
// The conditional Button of the ready panel's tips area: 24 px high.
var tip_button_height = 24
// Rows of the voice manager's list.
var voice_row_height = 72
// A one-line headphone advice is never lower than this.
var headphone_hint_min_height = 18

// ---- Widths that follow the interface language ----
function device_list_refresh_width(english) { return english ? 148 : 100 }
function refresh_devices_row_width(english) { return english ? 144 : 100 }
function tip_button_width(english) { return english ? 156 : 98 }
function setup_action_width(held_width) { return held_width + setup_action_extra_width }

// The sign-in phone row: the 86 px country-code picker, 8 px, then the number field (at least
// 160 px, taking every extra pixel). A row narrower than 254 px keeps the minimums and
// overflows. The row is as high as its taller cell.
function phone_row_layout(width, picker_height, field_height) {
    const picker_width = 86
    const spacing = 8
    const field_x = picker_width + spacing
    return {
        picker: {x: 0, width: picker_width},
        field: {x: field_x, width: Math.max(160, width - field_x)},
        height: Math.max(picker_height, field_height)
    }
}

// The venue output row: four cells (label, language list, speaker list, remove button) of the
// given widths inside 12 px padding, 12 px apart. Returns each cell's x.
function venue_output_row_layout(width, cell_widths) {
    const padding = 12
    const spacing = 12
    const xs = []
    let x = padding
    for (let i = 0; i < cell_widths.length; ++i) {
        xs.push(x)
        x += cell_widths[i] + spacing
    }
    return {x: xs, content_width: width - 2 * padding}
}

// The venue output row's vertical constraint from its cells' constraints
// ({minimum, preferred, maximum}); the drop-down lists (`list_cells`, cells 1 and 2 of the
// four unless given) count with a minimum of at least 32 px. Merged: the larger minimum, the
// smaller maximum, the larger preferred size.
function venue_output_row_vertical(cells, list_cells) {
    const lists = list_cells === undefined ? [1, 2] : list_cells
    let minimum = 0
    let maximum = Number.MAX_VALUE
    let preferred = 0
    for (let i = 0; i < cells.length; ++i) {
        const cell_minimum = lists.indexOf(i) >= 0 ? Math.max(cells[i].minimum, 32) : cells[i].minimum
        minimum = Math.max(minimum, cell_minimum)
        maximum = Math.min(maximum, cells[i].maximum)
        preferred = Math.max(preferred, cells[i].preferred)
    }
    return {minimum: minimum, maximum: Math.max(maximum, minimum), preferred: preferred}
}

// Selecting row `index` of the voice manager's list. `state` holds the dialog's
// `first_state` flag, its list `offset_y` (≤ 0) and its `selection_counter`; `visible_height` is
// the list's visible height. Returns the new section number, selected row, offset and counter:
// the offset changes only when the row is not fully visible, and the counter always rises
// (watchers react to every selection, also of the same row).
function select_voice_row(state, index, visible_height) {
    const top = voice_row_height * index
    const bottom = voice_row_height * (index + 1)
    let offset_y = state.offset_y
    if (top < -offset_y)
        offset_y = -top
    else if (bottom > visible_height - offset_y)
        offset_y = Math.min(visible_height - bottom, 0)
    return {
        section: state.first_state ? 4 : 3,
        selected_row: index,
        offset_y: offset_y,
        selection_counter: state.selection_counter + 1
    }
}

// The headphone advice's height: its text's preferred height, but never under 18 px.
function headphone_hint_box(text_preferred_height) {
    return Math.max(text_preferred_height, headphone_hint_min_height)
}

// The onboarding flow row: three cards of (W − 72) / 3 joined by two 20 × 14 arrows, each gap
// 8 px, arrow, 8 px. A row narrower than 72 px gives the cards a negative width (not drawn).
function flow_cards_geometry(width, height) {
    const card = (width - 72) / 3
    const arrow_y = (height - 14) / 2
    return {
        cards: [{x: 0, width: card}, {x: card + 36, width: card}, {x: 2 * card + 72, width: card}],
        arrows: [{x: card + 8, y: arrow_y, width: 20, height: 14},
                 {x: 2 * card + 44, y: arrow_y, width: 20, height: 14}]
    }
}

// The onboarding warning note: its 14 px alert icon and the text 22 px to the right,
// vertically centred. A note narrower than 22 px gives the text a negative width (not drawn).
function warning_note_geometry(width, height, text_preferred_height) {
    return {
        icon: {x: 0, y: 2, width: 14, height: 14},
        text: {x: 22, y: (height - text_preferred_height) / 2, width: width - 22, height: text_preferred_height}
    }
}

// ---- Texts built from data ----
// `template` with its first "{}" replaced by `value`, inserted literally: no pattern is read
// from the value ("$&" or "$1" stay as written) and nothing is trimmed or escaped.
function fill_template(template, value) {
    const at = template.indexOf("{}")
    if (at < 0)
        return template
    return template.slice(0, at) + value + template.slice(at + 2)
}

// The shortest form in which a name still reads as itself where a short row elides it: its
// first word, cut to at most six characters, then "…" ("Doubao…", "Ada…"); the whole name when
// that form is no shorter. A name cut further reads as a stub ("Ad…").
function readable_name_floor(name) {
    const letters = Array.from(String(name))
    let end = letters.indexOf(" ")
    if (end < 0 || end > 6)
        end = Math.min(letters.length, 6)
    if (end <= 0 || end >= letters.length)
        return letters.join("")
    return letters.slice(0, end).join("") + "…"
}

// What an end-elided text reads without the space its cut left before "…" ("Ada …" of "Ada
// Lovelace" reads "Ada…"); `shown` unchanged when nothing was cut (`shown` is `text`) or the cut
// left no space. The toolkit's elision keeps every character that fits before "…", a space too.
function trim_elision(text, shown) {
    if (shown === text || !shown.endsWith("…"))
        return shown
    const kept = shown.slice(0, -1).replace(/\s+$/, "")
    return kept === "" ? shown : kept + "…"
}

// The width an eliding label needs to show `floor_width` of text (the floor's own measured
// width): the toolkit's elision keeps a shorter cut when given the text's width exactly.
function elision_room(floor_width) {
    return Math.ceil(floor_width) + 1
}

// How a session header row short of `room` shares it between the service trigger and the
// account chip, each given as {whole, floor, least}: the width that shows its whole label, the
// width that keeps its name's readable floor, and the least it may ever give. Both give way
// alike down to their floors (the one with less to give stops first, the other goes on), and
// only a row that cannot hold both floors takes them further, alike, down to their least.
// Returns {trigger, account}; a room too small for both leasts leaves them at their leasts.
function share_name_room(room, trigger, account) {
    let t = trigger.whole
    let a = account.whole
    const t_floor = Math.min(t, trigger.floor)
    const a_floor = Math.min(a, account.floor)
    const limits = [[t_floor, a_floor], [Math.min(t_floor, trigger.least), Math.min(a_floor, account.least)]]
    for (const [t_limit, a_limit] of limits) {
        const short = t + a - room
        if (short <= 0)
            break
        const t_slack = t - t_limit
        const a_slack = a - a_limit
        const a_gives = Math.min(a_slack, Math.max(short / 2, short - t_slack))
        t -= Math.min(t_slack, short - a_gives)
        a -= a_gives
    }
    return {trigger: t, account: a}
}

// The language tags of one archived caption: each stored code in upper case, as the live
// captions name languages (records keep the codes as the services take them, "en", "ja"); an
// empty one falls back on the speaker and the session's language (own speech is Chinese in a
// Chinese session, English in an English one, and the other side's the reverse).
function caption_tags(source_code, target_code, mine, session_english) {
    const own_language = session_english ? "EN" : "ZH"
    const other_language = session_english ? "ZH" : "EN"
    const original_fallback = mine ? own_language : other_language
    const translation_fallback = mine ? other_language : own_language
    return {
        original: source_code !== "" ? source_code.toUpperCase() : original_fallback,
        translation: target_code !== "" ? target_code.toUpperCase() : translation_fallback
    }
}
