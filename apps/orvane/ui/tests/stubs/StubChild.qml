// Stands in for a child of the main window in tests: counts the window's focus requests and
// holds the element that takes the focus.
import QtQuick

Item {
    property int focus_requests: 0
    readonly property bool holds_focus: focus_target.activeFocus

    function take_focus() {
        focus_requests += 1
        focus_target.forceActiveFocus()
    }

    FocusScope {
        id: focus_target
    }
}
