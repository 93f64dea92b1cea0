// The last row of the sign-in card: an 80 × 36 Cancel button at its right end. Cancelling asks
// the application to abort the sign-in (step 0) or the linking (any other step), then closes
// the dialog and leaves it in the sign-in mode for the next opening.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    function cancel() {
        const window = root.window
        if (!window)
            return
        if (window.near(window.sign_in_step, 0))
            window.cancel_sign_in()
        else
            window.cancel_binding()
        window.sign_in_open = false
        window.sign_in_step = 0
    }

    implicitHeight: 36
    implicitWidth: 80

    Button {
        objectName: "cancel_button"
        x: root.width - 80
        width: 80
        height: 36
        kind: "secondary"
        label_size: 14
        text: Tr.t("取消", "Cancel")
        onClicked: root.cancel()
    }
}
