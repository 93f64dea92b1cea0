// The sign-in card's Google button: continues with Google in the sign-in mode, links a Google
// account in the Google linking mode (step 1). Any running sign-in or linking request disables it.
import QtQuick
import Orvane.Ui

Button {
    id: root

    // The main window.
    property var window: null

    readonly property bool linking: window !== null && window.near(window.sign_in_step, 1)
    readonly property bool waiting: window !== null && (linking ? window.google_binding_busy : window.google_sign_in_busy)

    implicitHeight: 42
    kind: "primary"
    label_size: 14
    text: waiting ? Tr.t("正在等待浏览器授权…", "Waiting for browser authorization…")
        : linking ? Tr.t("使用 Google 账号绑定", "Link with Google")
        : Tr.t("使用 Google 账号继续", "Continue with Google")
    enabled: window !== null && window.google_sign_in_offered && !window.google_sign_in_busy && !window.sms_busy
             && !window.google_binding_busy
    onClicked: {
        if (root.linking)
            root.window.start_google_binding()
        else
            root.window.start_google_sign_in()
    }
}
