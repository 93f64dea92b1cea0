// The Account and API usage tabs' header button: asks the application to synchronise the account
// again. Disabled while nobody is signed in or a sign-in step runs; no key activates it, and a
// click does not take the focus (Tab does, and shows the ring).
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Button {
    id: root

    property var window: null
    readonly property bool busy_signing_in: window ? window.google_sign_in_busy : false

    objectName: "account_refresh_button"
    width: Rules.device_list_refresh_width(!!window && window.english_ui)
    height: Rules.device_list_refresh_height
    icon: "refresh"
    label_size: 13
    glyph_padding: 12
    text: busy_signing_in ? Tr.t("刷新中…", "Refreshing…") : Tr.t("刷新", "Refresh")
    key_activation: false
    enabled: !!window && window.signed_in && !window.google_sign_in_busy && !window.google_binding_busy
             && !window.sms_busy
    onClicked: if (root.window) root.window.sync_account()
}
