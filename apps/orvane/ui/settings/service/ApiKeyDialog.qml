// The modal "Set API key" dialog over the whole window: the service's name, a masked key field
// (with the dialog's message under it), for Qwen the workspace field, where keys are kept, and
// Setup guide / Cancel / Save. A click outside the card cancels; the card takes the clicks that
// land on it, so a click on its title or padding keeps the typed key. Save runs
// the window's `submit_api_key_dialog`, which checks the key and closes the dialog when it
// passes. Tab from the key field goes to Cancel, Shift+Tab to Save once it can save.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property int service: !w ? 0 : w.api_key_dialog_for_venue ? w.venue_provider_index : w.provider_index
    readonly property bool qwen: Rules.near(service, 3)
    readonly property bool can_save: !!w && w.signed_in && (w.api_key_input !== "" || qwen)
    // 250 (300 for Qwen), taller only when the rows above the buttons need it (a message line
    // under the key field and a storage note of two lines).
    readonly property real card_height: Math.max(Rules.dialog_card_height(service), 24 + rows.implicitHeight + 12 + 36 + 24)
    readonly property alias key_field: key_field
    readonly property alias guide_button: guide_button
    readonly property alias cancel_button: cancel_button
    readonly property alias save_button: save_button

    function cancel() {
        if (!w)
            return
        w.api_key_dialog_open = false
        w.api_key_input = ""
    }
    function open_guide() {
        if (!w)
            return
        w.api_key_guide_error_text = ""
        w.open_api_key_guide(root.service)
    }
    function save() {
        if (w)
            w.submit_api_key_dialog()
    }
    // The window's creation hook: the key field takes the focus.
    function take_focus() {
        key_field.focus_input()
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }

    MouseArea {
        objectName: "backdrop_touch"
        anchors.fill: parent
        onClicked: root.cancel()
    }

    Rectangle {
        id: card
        objectName: "api_key_card"
        x: (root.width - 450) / 2
        y: (root.height - root.card_height) / 2
        width: 450
        height: root.card_height
        radius: 16
        color: Theme.surface_color
        // A dialog named by its title for assistive clients: they announce it as the focus
        // enters its field. The card, not the whole overlay: the zero-width focus catcher beside
        // it is no part of the dialog a reader announces on its way back to the field.
        Accessible.role: Accessible.Dialog
        Accessible.name: Tr.t("设置 API 密钥", "Set API key")

        // The card's own clicks (its title, service line, note and padding) stop here: they
        // would otherwise reach the backdrop and cancel, emptying a key just typed or pasted.
        // The keyboard focus stays where it is.
        MouseArea {
            objectName: "card_touch"
            anchors.fill: parent
        }

        Column {
            id: rows
            x: 24
            y: 24
            width: 402
            spacing: 12

            BodyText {
                objectName: "title"
                width: parent.width
                height: implicitHeight
                text: Tr.t("设置 API 密钥", "Set API key")
                font_size: 20
                font_weight: Font.DemiBold
                line_height: 26
                color: Theme.text_color
            }
            BodyText {
                objectName: "service_name"
                width: parent.width
                height: implicitHeight
                text: Rules.service_name(root.service, Tr.index === 1)
                font_size: Theme.length_12
                color: Theme.muted_color
            }
            TextField {
                id: key_field
                objectName: "key_field"
                width: 402
                height: implicitHeight
                placeholder: Tr.t("粘贴 API Key", "Paste API key")
                accessible_label: Tr.t("API 密钥", "API key")
                password: true
                handle_tab: true
                error_text: root.w ? RuntimeText.localize(root.w.api_key_extra_input) : ""
                onTextChanged: if (root.w && root.w.api_key_input !== text) root.w.api_key_input = text
                onEdited: if (root.w) root.w.api_key_extra_input = ""
                onAccepted: root.save()
                onTab_pressed: (shift) => {
                    if (shift && root.can_save)
                        save_button.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        cancel_button.forceActiveFocus(shift ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                }
                Binding {
                    target: key_field
                    property: "text"
                    value: root.w ? root.w.api_key_input : ""
                }
            }
            Loader {
                objectName: "ApiKeyDialogWorkspaceField"
                active: root.qwen
                visible: active
                width: 402
                sourceComponent: ApiKeyDialogWorkspaceField {
                    window: root.w
                }
            }
            BodyText {
                objectName: "storage_note"
                width: parent.width
                height: implicitHeight
                // This build seals keys with AES-256-GCM under a per-user key file.
                text: Platform.windows
                      ? Tr.t("在此保存的密钥经 AES-256-GCM 加密，密钥文件仅限当前用户",
                             "Keys saved here are encrypted with AES-256-GCM and a per-user key file")
                      : Tr.t("在此保存的密钥仅写入本机私有文件（权限 0600）",
                             "Keys saved here go only to a private local file (mode 0600)")
                font_size: Theme.length_12
                wrap: Text.WordWrap
                color: Theme.muted_color
            }
        }

        Item {
            objectName: "button_row"
            x: 24
            y: card.height - 24 - 36
            width: 402
            height: 36

            Button {
                id: guide_button
                objectName: "guide_button"
                width: 96
                height: 36
                kind: "ghost"
                label_size: 14
                text: Tr.t("配置指南", "Setup guide")
                onClicked: root.open_guide()
            }
            Button {
                id: cancel_button
                objectName: "cancel_button"
                x: 232
                width: 80
                height: 36
                kind: "secondary"
                label_size: 14
                text: Tr.t("取消", "Cancel")
                onClicked: root.cancel()
            }
            Button {
                id: save_button
                objectName: "save_button"
                x: 322
                width: 80
                height: 36
                kind: "primary"
                label_size: 14
                enabled: root.can_save
                text: Tr.t("保存", "Save")
                onClicked: if (root.can_save) root.save()
            }
        }
    }

    // After Save in the Tab order: hands the focus back to the key field.
    Item {
        objectName: "focus_catcher"
        width: 0
        height: root.height
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) key_field.focus_input()
    }
}
