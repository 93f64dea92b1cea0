// The country prefix and phone number fields of the sign-in card, bound both ways to the main
// window's inputs; read-only while an SMS request runs or SMS sign-in is not offered.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool locked: !window || window.sms_busy || !window.sms_sign_in_offered

    // The 86 px prefix, 8 px, then the number field with the rest (at least 160 px).
    readonly property var row: Rules.phone_row_layout(width, prefix.height, number.height)
    // The row's least width: both cells at their minimums (the layout's answer at width 0).
    readonly property var narrowest: Rules.phone_row_layout(0, prefix.height, number.height)

    implicitHeight: narrowest.height
    implicitWidth: narrowest.field.x + narrowest.field.width

    TextField {
        id: prefix
        objectName: "prefix_field"
        x: root.row.picker.x
        width: root.row.picker.width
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
        x: root.row.field.x
        width: root.row.field.width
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
