// The action at the end of a summary row, by `kind`: "set_key" (an 80 × 30 button in an
// 80 × 51 slot of the service row, asks the window for what the session still needs: the API
// key dialog of the current mode's service, with the saved Qwen workspace) or
// "install" (62 × 30 in 62 × 51, virtual-devices row, offers to install the audio component).
// Never disabled; neither raises a callback.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property var window: null
    property string kind: ""

    implicitWidth: kind === "set_key" ? 80 : 62
    implicitHeight: 51

    Button {
        objectName: "button"
        kind: "link"
        x: (root.width - width) / 2
        y: (51 - 30) / 2
        width: root.implicitWidth
        height: 30
        text: root.kind === "set_key" ? Tr.t("设置密钥", "Set key") : Tr.t("安装", "Install")
        onClicked: {
            const w = root.window
            if (!w)
                return
            if (root.kind === "set_key") {
                // What the session still needs: for a signed-in user the key dialog of the
                // current service, opened with the window's Qwen workspace.
                w.request_missing_setup()
            } else {
                w.virtual_device_prompt_visible = true
            }
        }
    }
}
