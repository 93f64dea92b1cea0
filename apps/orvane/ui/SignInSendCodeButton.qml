// The sign-in card's send-code button: requests an SMS code for signing in, or for linking a
// phone number in the phone linking mode (step 2); disabled through the resend countdown.
import QtQuick
import Orvane.Ui

Button {
    id: root

    // The main window.
    property var window: null

    readonly property int resend_seconds: window ? window.sms_resend_seconds : 0

    implicitHeight: 38
    kind: "secondary"
    label_size: 14
    // The window's caption when it has one; the same rule otherwise.
    text: window && window.sms_send_button_text !== undefined ? window.sms_send_button_text
        : resend_seconds < 1 ? Tr.t("获取验证码", "Send code")
        : Tr.t("重新获取", "Resend") + " (" + Math.trunc(resend_seconds) + "s)"
    enabled: window !== null && window.sms_sign_in_offered && !window.sms_busy && !window.google_sign_in_busy
             && !window.google_binding_busy && resend_seconds < 1
    onClicked: {
        if (root.window.near(root.window.sign_in_step, 2))
            root.window.send_binding_sms_code()
        else
            root.window.send_sign_in_sms_code()
    }
}
