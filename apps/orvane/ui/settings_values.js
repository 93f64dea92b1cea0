// Small value rules of the settings pages.
.pragma library

// Entry `index` of a RowList as text; "" when the list is missing or has no such row.
// Reading `values` makes a binding follow every change of the rows.
function list_text(list, index) {
    const values = list && list.values ? list.values : []
    return index >= 0 && index < values.length ? String(values[index]) : ""
}

// The nearest integer, halves away from zero (49.5 → 50, −0.5 → −1); never −0.
function round_half_away(value) {
    const rounded = value < 0 ? -Math.round(-value) : Math.round(value)
    return rounded === 0 ? 0 : rounded
}
