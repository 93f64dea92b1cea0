// The SMS code field of the sign-in card, bound both ways to the main window's code input;
// read-only while an SMS request runs or SMS sign-in is not offered.
import QtQuick
import Orvane.Ui

TextField {
    id: root

    // The main window.
    property var window: null

    implicitHeight: 38
    placeholder: Tr.t("6 位验证码", "6-digit code")
    accessible_label: placeholder
    read_only: !window || window.sms_busy || !window.sms_sign_in_offered
    onEdited: (text) => { if (root.window) root.window.sms_code_input = text }

    Binding {
        target: root
        property: "text"
        value: root.window ? root.window.sms_code_input : ""
    }
}
