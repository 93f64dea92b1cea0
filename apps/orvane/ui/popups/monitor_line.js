// The session toolbar's monitor line as the window's pop-ups see it: one activation closes
// whichever of the language menu, the service menu, the device picker and the voice list is open
// and opens the monitor card (a second one closes it). A pop-up's backdrop covers the line
// while it is open, so a click there reaches the backdrop first: it passes the click on to the
// line, one click as the user sees it.
.pragma library

// Activates the monitor line: nothing in the venue, where the line does not exist.
function activate(window) {
    if (!window || window.near(window.active_mode, 2))
        return
    window.language_menu_open = false
    window.service_menu_open = false
    window.device_picker_open = false
    window.voice_list_open = false
    window.anchored_popup_open = !window.anchored_popup_open
}

// Whether the point (x, y) in window coordinates is on the monitor line while the line shows
// under the pop-ups: the line's box as the toolbar reports it for the card, on the session
// page, with no dialog over the page.
function under(window, x, y) {
    if (!window)
        return false
    const width = window.anchor_width
    const height = window.anchor_height
    const in_box = width > 0 && height > 0 && x >= window.anchor_x && x < window.anchor_x + width
        && y >= window.anchor_y && y < window.anchor_y + height
    return in_box && !window.near(window.active_mode, 2) && !window.settings_open && !window.onboarding_visible
        && !window.sign_in_page_shown
}

// A click on a pop-up's backdrop at (x, y) in window coordinates: true when it was the monitor
// line's (and the line took it); false when the pop-up is to handle it.
function take_click(window, x, y) {
    if (!under(window, x, y))
        return false
    activate(window)
    return true
}
