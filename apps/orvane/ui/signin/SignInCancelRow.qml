// The last row of the sign-in card: an 80 × 36 Cancel button at its right end. Cancelling asks
// the application to abort the sign-in (step 0) or the linking (any other step), then closes
// the dialog and leaves it in the sign-in mode for the next opening. While the card's status
// line says that the service's sign-in methods could not be loaded, "Try again" stands left of
// Cancel and asks for them again, as on the signed-out page.
import QtQuick
import Orvane.Ui
import "../landing/landing.js" as Landing

Item {
    id: root

    // The main window.
    property var window: null

    function cancel() {
        const window = root.window
        if (!window)
            return
        if (window.near(window.sign_in_step, 0))
            window.cancel_sign_in()
        else
            window.cancel_binding()
        window.sign_in_open = false
        window.sign_in_step = 0
    }

    // The card's status line that shows the account status: the Google part's (steps 0 and 1),
    // or the phone part's, which shows the SMS status in its place while that has a text.
    readonly property bool google_part: !!window && !window.near(window.sign_in_step, 2)
    readonly property bool retry_offered: !!window
        && Landing.retry_sign_in_methods_offered(window.account_status_text, google_part ? "" : window.sms_status_text,
                                                 window.google_sign_in_busy || window.google_binding_busy || window.sms_busy)

    implicitHeight: 36
    implicitWidth: 80

    Button {
        objectName: "retry_sign_in_methods_button"
        visible: root.retry_offered
        x: root.width - 80 - 8 - width
        width: Math.max(80, implicitWidth)
        height: 36
        kind: "secondary"
        label_size: 14
        text: Tr.t("重试", "Try again")
        onClicked: Landing.retry_sign_in_methods(root.window)
    }
    Button {
        objectName: "cancel_button"
        x: root.width - 80
        width: 80
        height: 36
        kind: "secondary"
        label_size: 14
        text: Tr.t("取消", "Cancel")
        onClicked: root.cancel()
    }
}
