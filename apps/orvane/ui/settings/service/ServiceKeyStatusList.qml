// One row of the Service page's service list: a selection circle, the service's name and
// model, and a pill with the state of its personal key ("Coming soon" for a service not
// offered yet). A click, or Space or Return on the focused row, selects the service through
// the window; while a session runs or signed out no row can be chosen.
import QtQuick
import Orvane.Ui
import "../../private/keys.js" as KeyRules
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null
    // The service (0 Doubao, 1 Gemini, 2 OpenAI, 3 Qwen) and the row's place in the list.
    property int service: 0
    required property int index

    readonly property var w: window
    readonly property bool english: Tr.index === 1
    readonly property string service_name: Rules.service_name(service, english)
    readonly property string model_name: Rules.service_model(service, english)
    readonly property bool available: !!w && Rules.entry(w.provider_selectable, service) === true
    readonly property string coming_soon_text: available ? "" : Tr.t("即将上架", "Coming soon")
    readonly property bool key_configured: !!w && Rules.entry(w.service_rows, service) === true
    readonly property bool selectable: available && !w.translating && !w.venue_running && w.signed_in
    readonly property bool selected: available && Rules.near(w.provider_index, service)
    readonly property string status_label: coming_soon_text !== "" ? coming_soon_text
        : key_configured ? Tr.t("密钥已配置", "Key configured") : Tr.t("未配置", "Not set")
    readonly property bool focused: focus_scope.activeFocus
    readonly property bool green_pill: coming_soon_text === "" && key_configured
    readonly property int divider: index < 3 ? 1 : 0
    readonly property real row_height: Rules.service_row_height(model_text.implicitHeight, index)
    readonly property real pill_width: pill_measure.implicitWidth + 20
    readonly property real text_width: Math.max(width - 50 - pill_width, 0)

    function choose() {
        if (w)
            w.select_service(root.service)
    }
    function activate() {
        if (root.selectable)
            root.choose()
    }

    implicitHeight: row_height
    height: row_height

    Rectangle {
        objectName: "service_row"
        anchors.fill: parent
        enabled: root.selectable
        color: root.selectable && touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
        Behavior on color {
            ColorAnimation { duration: Theme.duration_fast }
        }
        // The row's accessible node: a radio button whose default action is the press, read
        // as disabled while the row cannot be chosen.
        AccessibleItem {
            objectName: "service_row_accessible"
            anchors.fill: parent
            role: Accessible.RadioButton
            Accessible.role: role
            name: root.service_name + " · " + root.model_name + " · " + root.status_label
            Accessible.name: name
            checkable: true
            checked: root.selected
            press_action: true
            focus_item: focus_scope
            onPress_requested: root.activate()
        }
    }

    Rectangle {
        objectName: "divider"
        visible: root.index < 3
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    Rectangle {
        objectName: "focus_ring"
        visible: root.focused
        anchors.fill: parent
        color: Theme.transparent_color
        border.width: 2
        border.color: Theme.row_focus_ring_color
    }

    Rectangle {
        objectName: "circle"
        y: (root.height - root.divider - 18) / 2
        width: 18
        height: 18
        radius: 9
        color: Theme.transparent_color
        border.width: 1.5
        border.color: root.selected ? Theme.accent_color : Theme.choice_ring_color
        Loader {
            objectName: "ServiceSelectedDot"
            active: root.selected
            x: 5
            y: 5
            sourceComponent: Rectangle {
                width: 8
                height: 8
                radius: 4
                color: Theme.accent_color
            }
        }
    }

    BodyText {
        objectName: "name"
        x: 34
        y: 12
        width: root.text_width
        height: 21
        text: root.service_name
        font_size: Theme.length_14
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    BodyText {
        id: model_text
        objectName: "model"
        x: 34
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.model_name
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Text {
        id: pill_measure
        visible: false
        text: root.status_label
        font.pixelSize: 12
        font.weight: Font.Medium
    }

    Rectangle {
        objectName: "pill"
        x: root.width - root.pill_width
        y: (root.height - root.divider - 24) / 2
        width: root.pill_width
        height: 24
        radius: 12
        color: root.green_pill ? Theme.success_tint_color : Theme.hover_overlay_color
        Text {
            anchors.fill: parent
            text: root.status_label
            font.pixelSize: 12
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: root.green_pill ? Theme.success_color : Theme.muted_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        enabled: root.selectable
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: {
            focus_scope.forceActiveFocus(Qt.MouseFocusReason)
            root.choose()
        }
    }

    Item {
        id: focus_scope
        objectName: "focus_scope"
        width: 0
        height: root.height
        enabled: root.selectable
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            event.accepted = KeyRules.is_activation(event)
            if (event.accepted)
                root.choose()
        }
    }
}
