// The country prefix and phone number fields of the sign-in card, bound both ways to the main
// window's inputs; read-only while an SMS request runs or SMS sign-in is not offered.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool locked: !window || window.sms_busy || !window.sms_sign_in_offered

    implicitHeight: 38
    implicitWidth: 254

    TextField {
        id: prefix
        objectName: "prefix_field"
        width: 86
        height: 38
        placeholder: "+86"
        accessible_label: "+86"
        read_only: root.locked
        onEdited: (text) => { if (root.window) root.window.phone_prefix_input = text }
    }
    Binding {
        target: prefix
        property: "text"
        value: root.window ? root.window.phone_prefix_input : ""
    }

    TextField {
        id: number
        objectName: "number_field"
        x: 94
        width: Math.max(160, root.width - 94)
        height: 38
        placeholder: Tr.t("手机号", "Phone number")
        accessible_label: placeholder
        read_only: root.locked
        onEdited: (text) => { if (root.window) root.window.phone_number_input = text }
    }
    Binding {
        target: number
        property: "text"
        value: root.window ? root.window.phone_number_input : ""
    }
}
