// The sign-in card's verify button: submits the typed SMS code to sign in, or to confirm a
// phone link in the phone linking mode (step 2).
import QtQuick
import Orvane.Ui

Button {
    id: root

    // The main window.
    property var window: null

    readonly property bool linking: window !== null && window.near(window.sign_in_step, 2)
    readonly property bool busy: window !== null && window.sms_busy

    implicitHeight: 42
    kind: "primary"
    label_size: 14
    text: linking ? (busy ? Tr.t("正在绑定…", "Linking…") : Tr.t("确认绑定", "Confirm link"))
        : (busy ? Tr.t("正在验证…", "Verifying…") : Tr.t("登录", "Sign in"))
    enabled: window !== null && window.sms_sign_in_offered && !window.sms_busy && !window.google_sign_in_busy
             && !window.google_binding_busy
    onClicked: {
        if (root.linking)
            root.window.verify_binding_sms_code()
        else
            root.window.verify_sign_in_sms_code()
    }
}
