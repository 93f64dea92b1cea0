// The billing choice of the summary card, shown while signed in: the Orvane service or the
// user's own API keys, the one in force drawn as the primary button. A press asks the window to
// switch (`choose_access_mode`); the highlight moves only once `managed_access` follows.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

ReadyCardRow {
    id: root

    property var window: null

    readonly property bool managed: window ? window.managed_access : true
    readonly property bool choices_enabled: window ? !window.translating && !window.venue_running : true

    icon_name: "key"
    label_text: Tr.t("计费方式", "Billing")

    component Choice: Item {
        id: choice

        property alias text: button.text
        property alias kind: button.kind
        property bool managed_choice: false
        readonly property bool in_force: managed_choice === root.managed

        Layout.preferredWidth: 144
        Layout.fillHeight: true

        Button {
            id: button
            objectName: choice.managed_choice ? "managed_choice" : "own_api_choice"
            y: (choice.height - 30) / 2
            width: 144
            height: 30
            enabled: root.choices_enabled
            // One of two exclusive choices: assistive clients read it as a radio button,
            // checked while it is the one in force (a button's checked state is not read out).
            role: Accessible.RadioButton
            checkable: true
            checked: choice.in_force
            onClicked: {
                if (root.window)
                    root.window.choose_access_mode(choice.managed_choice)
            }
        }
    }

    Choice {
        managed_choice: true
        text: Tr.t("Orvane 服务", "Orvane service")
        kind: root.managed ? "primary" : "ghost"
    }
    Choice {
        managed_choice: false
        text: Tr.t("个人 API", "Your own API")
        kind: root.managed ? "ghost" : "primary"
    }
    Item {
        Layout.fillWidth: true
    }
}
