// The frame shown while sign-in is needed or requested: the full signed-out landing page over
// an opaque background, or (signed in, linking an account) the verification panel over a
// translucent backdrop. It keeps the keyboard focus inside itself: Tab past either end wraps.
import QtQuick
import Orvane.Ui

FocusScope {
    id: root

    // True while the user is signed out and sign-in is required; false while the frame is up
    // only because the sign-in dialog was requested.
    property bool signed_out_page: true
    // The main window, for the landing page and the verification panel.
    property var window: null

    function take_focus() {
        first_focus.forceActiveFocus()
    }

    Rectangle {
        objectName: "sign_in_background"
        anchors.fill: parent
        color: root.signed_out_page ? Theme.page_background_color : Theme.modal_backdrop_color

        // Nothing below the frame takes the pointer.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        objectName: "leading_focus_guard"
        activeFocusOnTab: true
        onActiveFocusChanged: {
            if (activeFocus)
                second_focus.forceActiveFocus()
        }
    }

    // From an anchor, Tab and Shift+Tab go on to the next stop of the chain. The toolkit moves
    // the focus by Tab only from a Tab stop (or from the window's content item, which would
    // start over at the page's first stop), and the anchors are no Tab stops: they take the
    // focus only when the page or a guard hands it to them, so a wrap costs no extra key press.
    // Shift+Tab may come as Backtab or as Tab with Shift; with Control or Alt the key is not
    // focus navigation and goes on.
    function step_from(anchor, event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier)) {
            event.accepted = false
            return
        }
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        const next = anchor.nextItemInFocusChain(forward)
        if (next && next !== anchor)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }

    FocusScope {
        id: first_focus
        objectName: "first_focus"
        Keys.onTabPressed: (event) => root.step_from(first_focus, event)
        Keys.onBacktabPressed: (event) => root.step_from(first_focus, event)
    }

    Item {}

    Loader {
        objectName: "SignInLanding"
        anchors.fill: parent
        active: root.signed_out_page
        sourceComponent: SignInLanding {
            window: root.window
        }
        onItemChanged: if (item) item.objectName = objectName
    }

    Loader {
        objectName: "SignInVerificationPanel"
        anchors.fill: parent
        active: !root.signed_out_page
        sourceComponent: SignInVerificationPanel {
            window: root.window
        }
        onItemChanged: if (item) item.objectName = objectName
    }

    FocusScope {
        id: second_focus
        objectName: "second_focus"
        Keys.onTabPressed: (event) => root.step_from(second_focus, event)
        Keys.onBacktabPressed: (event) => root.step_from(second_focus, event)
    }

    Item {
        objectName: "trailing_focus_guard"
        activeFocusOnTab: true
        onActiveFocusChanged: {
            if (activeFocus)
                first_focus.forceActiveFocus()
        }
    }
}
