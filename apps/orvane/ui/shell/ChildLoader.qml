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

    // Whether no wheel turn over the child reaches what lies beneath it: a modal child and a
    // popup of the window (a layer over the whole window that closes on a click outside its
    // panel) take every turn, also one their own scrolling areas leave at an end, so the page
    // behind never moves under them. A child that is neither (the installing notice, the tour,
    // the toast) lets the wheel through to the window beneath.
    readonly property bool holds_wheel: root.item !== null && (root.modal || root.item.window_popup === true)

    // Under the child's own content. Over a modal child the pointer's hover stops here, so
    // nothing behind the backdrop lights up; presses are not taken (the child's backdrop
    // decides). The wheel turns the child's content leaves end here (`holds_wheel`).
    MouseArea {
        objectName: "hover_shield"
        z: -1
        anchors.fill: parent
        enabled: (root.modal && root.status === Loader.Ready) || root.holds_wheel
        hoverEnabled: root.modal
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => { wheel.accepted = root.holds_wheel }
    }
}
