// Small value rules of the settings pages.
.pragma library

// Entry `index` of a RowList as text; "" when the list is missing or has no such row.
// Reading `values` makes a binding follow every change of the rows.
function list_text(list, index) {
    const values = list && list.values ? list.values : []
    return index >= 0 && index < values.length ? String(values[index]) : ""
}

