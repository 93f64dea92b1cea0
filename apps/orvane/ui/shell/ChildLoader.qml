// One conditional child of the main window: exists while `active` holds, covers the window and
// passes its name on to a child that has none (the placeholders).
import QtQuick
import Orvane.Ui

Loader {
    id: root

    // A dialog or page over its own backdrop: while it exists, the children below it are covered.
    property bool modal: false
    // Set by the window while a modal child above this one exists: everything in this child is
    // left out of the window's accessibility tree (see modal_accessibility.hpp).
    property bool covered_by_modal: false

    // The control that held the keyboard focus when the child opened (the control that opened
    // it), kept with where it stood: when the child closes and leaves the focus on no control,
    // the window gives the focus back to it, or to the control that took its place.
    readonly property FocusReturn focus_return: FocusReturn {}
    readonly property Item opener: focus_return.opener
    // The popups among the children (menus, pick lists, cards) keep one rule: one open at a
    // time, and a Tab out of one closes it (PopupRule).
    readonly property PopupRule popup_rule: PopupRule { child: root }

    // The child went away (`active` turned false).
    signal closed()

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    onActiveChanged: {
        if (active)
            focus_return.remember(Window.window ? Window.window.opener_candidate(root) : null)
        else
            closed()
    }

    onItemChanged: {
        if (root.item && root.item.objectName === "")
            root.item.objectName = root.objectName
    }

    // Under a modal child's own content: the pointer's hover stops here, so nothing behind the
    // backdrop lights up. Presses and wheel turns are not taken: the child's backdrop decides.
    MouseArea {
        objectName: "hover_shield"
        z: -1
        anchors.fill: parent
        enabled: root.modal && root.status === Loader.Ready
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
