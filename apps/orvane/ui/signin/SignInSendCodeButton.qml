// The sign-in card's send-code button: requests an SMS code for signing in, or for linking a
// phone number in the phone linking mode (step 2); disabled through the resend countdown.
import QtQuick
import Orvane.Ui

Button {
    id: root

    // The main window.
    property var window: null

    implicitHeight: 38
    kind: "secondary"
    label_size: 14
    text: window ? window.sms_send_button_text : ""
    enabled: window !== null && window.sms_sign_in_offered && !window.sms_busy && !window.google_sign_in_busy
             && !window.google_binding_busy && window.sms_resend_seconds < 1
    onClicked: {
        if (root.window.near(root.window.sign_in_step, 2))
            root.window.send_binding_sms_code()
        else
            root.window.send_sign_in_sms_code()
    }
}
