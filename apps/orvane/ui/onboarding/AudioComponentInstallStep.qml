// The install row of the virtual-device page: one dark button, centred at the bottom of a
// 55 px row, that asks the main window to show its install prompt. Dimmed and inert while the
// installer runs.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    // The main window: virtual_devices_installing; the button sets virtual_device_prompt_visible.
    property var window: null

    readonly property bool installing: window ? window.virtual_devices_installing : false

    implicitHeight: 55
    height: 55

    Text {
        id: label_measure
        visible: false
        text: install_button.text
        font.pixelSize: Theme.length_14
        font.weight: Font.Medium
    }

    Button {
        id: install_button
        objectName: "install_button"
        x: (root.width - width) / 2
        y: 16
        width: Rules.setup_action_width(label_measure.implicitWidth)
        height: Rules.setup_action_height
        kind: "dark"
        label_size: Theme.length_14
        enabled: !root.installing
        text: Tr.t("安装（需要管理员授权）", "Install (requires admin)")
        onClicked: {
            if (root.window)
                root.window.virtual_device_prompt_visible = true
        }
    }
}
