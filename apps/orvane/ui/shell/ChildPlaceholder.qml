// Stands in for a child of the main window whose own component is not part of the window yet.
// It draws nothing, shows no text, has no accessible node and takes no pointer input; it holds
// the focus element the child would focus when the window asks it to.
import QtQuick

Item {
    id: root

    function take_focus() {
        focus_element.forceActiveFocus()
    }

    FocusScope {
        id: focus_element
        objectName: "focus_element"
    }
}
