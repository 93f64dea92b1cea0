// Heights and widths of the account page's cards, rows and blocks, as pure functions of the
// measured text heights, so the page, its pieces and their tests share one set of numbers.
.pragma library

// Every card button is 30 px high; a card keeps 12 px above and below its content and 16 px
// between its texts and its button.
const button_height = 30
const text_gap = 16

// Width of a card's title and description: the card width less the button, the gap and any
// element the card puts between them (the insufficient-balance label takes 126 + 12 px).
function text_width(card_width, button_width, text_reserve) {
    return card_width - button_width - text_gap - (text_reserve || 0)
}

// A card with a 21 px title, an optional description 2 px below it (hidden while empty) and
// a 30 px button centred beside them, plus a 1 px bottom divider where the card draws one.
function card_height(has_description, description_height, divider) {
    const column = has_description ? 21 + 2 + description_height : 21
    return Math.max(column, button_height) + 24 + (divider ? 1 : 0)
}

// The button's y: centred in the height above the divider.
function button_y(height, divider) {
    return (height - (divider ? 1 : 0) - button_height) / 2
}

// The account header: the hint starts 44 px down and keeps 12 px below; never under 80 px,
// the badge's 44 px with 18 px above and below.
function header_height(hint_height) {
    return Math.max(hint_height + 56, 80)
}

const empty_state_height = 108
const insufficient_label_width = 126
const insufficient_label_reserve = 126 + 12

// A usage record: two lines in 88 px; expanded, the details below them and 22 px under them.
function usage_row_height(expanded, details_height) {
    return expanded ? 102 + details_height : 88
}

// The usage list: its rows with 10 px between neighbours, nothing around them.
function usage_list_height(row_heights) {
    let total = 0
    for (let i = 0; i < row_heights.length; ++i)
        total += row_heights[i]
    return total + Math.max(row_heights.length - 1, 0) * 10
}

// The recharge link block: 16 px above the description, then the 38 px link field and the
// 30 px button row, 6 px apart.
function recharge_panel_height(description_height) {
    return 16 + description_height + 6 + 38 + 6 + button_height
}

// The block never gets narrower than its two 96 px buttons with 8 px between them, nor its
// field narrower than 160 px.
const recharge_field_minimum_width = 160
const recharge_buttons_width = 96 + 8 + 96
function recharge_panel_width(available_width) {
    return Math.max(available_width, recharge_buttons_width, recharge_field_minimum_width)
}

// Each card's button: width, look and whether the card draws its bottom divider.
const cards = {
    sign_in: {button_width: 84, kind: "primary", divider: false},
    google: {button_width: 96, kind: "secondary", divider: true},
    phone: {button_width: 96, kind: "secondary", divider: false},
    linked: {button_width: 76, kind: "ghost"},
    balance: {button_width: 96, kind: "primary", divider: true},
    service_mode: {button_width: 126, kind: "ghost", divider: true},
    account_id: {button_width: 76, kind: "ghost", divider: true},
    api_usage: {button_width: 96, kind: "ghost", divider: true},
    services_and_keys: {button_width: 96, kind: "ghost", divider: true},
    sign_out: {button_width: 96, kind: "danger-ghost", divider: false},
    online_usage: {button_width: 128, kind: "primary", divider: false}
}
