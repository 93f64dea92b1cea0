// The keyboard focus of a widget that takes it by Tab only: a zero-width point that a click
// never reaches (the widget draws its own focus ring around it). Space, Return and keypad
// Enter on it fire `activated`; every other key goes on to the widget's host.
import QtQuick
import "keys.js" as KeyRules

Item {
    signal activated()

    objectName: "focus_scope"
    width: 0
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        event.accepted = KeyRules.is_activation(event)
        if (event.accepted) activated()
    }
}
