// Key rules shared by the clickable widgets.
.pragma library

// Space, Return and keypad Enter activate a focused clickable widget, whatever the modifiers.
function is_activation(event) {
    return event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
}
