// Rules of the onboarding wizard that its parts and their tests share: the step states, the
// footer's primary button, the device status chips and the page column's widths. Texts come
// back as [Chinese, English] pairs; the caller picks one with Tr.t.
.pragma library

// The four steps: welcome, permissions, virtual devices, meeting app set-up.
var last_step = 3

// Two step numbers are the same step when they differ by less than a millionth.
function same_step(step, index) {
    return Math.abs(Number(step) - index) < 0.000001
}

// A rail entry against the current step: "done" once passed, "current", else "upcoming".
function rail_state(step, index) {
    if (same_step(step, index))
        return "current"
    return Number(step) > index ? "done" : "upcoming"
}

// ---- The footer's primary button ----
function primary_label(step) {
    if (same_step(step, 0))
        return ["开始设置", "Get started"]
    if (Number(step) > 2)
        return ["开始使用", "Start using Orvane"]
    return ["继续", "Continue"]
}

// The trailing arrow shows while there is a next step to go to.
function primary_has_arrow(step) {
    return Number(step) <= 2
}

// The label's width plus its padding: 16 + label + 10 + arrow 18 + 16 with the arrow, 17 on
// each side without it.
function primary_width(label_width, step) {
    return label_width + (primary_has_arrow(step) ? 60 : 34)
}

// Continue waits on the device step until the devices are there and no installer runs.
function primary_enabled(step, devices_missing, installing) {
    return !(same_step(step, 2) && (devices_missing || installing))
}

// What the primary button does: "finish" on the last step, else "next".
function primary_action(step) {
    return Number(step) > 2 ? "finish" : "next"
}

// The Back and Later buttons: their label plus 17 px on each side.
function secondary_width(label_width) {
    return label_width + 34
}

// ---- The device step ----
// The chip of the virtual microphone (and, with the other wording, the virtual speaker):
// installing wins, then a sound server that is away (the devices cannot be checked), then
// missing, then ready.
function install_status(installing, missing, windows_wording, unchecked) {
    if (installing)
        return ["安装中", "Installing"]
    if (unchecked)
        return ["暂时无法检查", "Can't check now"]
    if (missing)
        return windows_wording ? ["未配置", "Not configured"] : ["未安装", "Not installed"]
    return windows_wording ? ["已就绪", "Ready"] : ["已安装", "Installed"]
}

// ---- The page column ----
// Width of every block of the page column: 32 px inside a column of at most 600 px.
function block_width(content_width) {
    return Math.min(content_width, 600) - 64
}

// x of the column inside the scroll area: centred, never wider than 600 px.
function column_x(content_width) {
    return (content_width - Math.min(content_width, 600)) / 2
}

// The device mapping row: the value column between the 140 px caption column and, with the
// copy button, the button (label + 50) and a 12 px gap; 16 px stay free at the right edge.
function mapping_value_width(row_width, copy_label_width, show_copy) {
    return row_width - 156 - (show_copy ? copy_label_width + 62 : 0)
}

// Entry `index` of a list of names, "" when the list is missing or shorter.
function list_name(values, index) {
    const list = values || []
    return index >= 0 && index < list.length && Math.floor(index) === index ? String(list[index]) : ""
}
