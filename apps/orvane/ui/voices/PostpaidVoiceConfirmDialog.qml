// The window's modal confirmation before a postpaid voice is used for the first time: the
// voice's name, the slot-fee warning, "Cancel" and "Confirm and use". Cancel and Escape close
// it; "Confirm and use" raises confirm_postpaid_voice() and leaves it open. Tab and Shift+Tab
// alternate between the two buttons.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window (postpaid_voice_name, translating, postpaid_voice_confirm_visible,
    // confirm_postpaid_voice()).
    property var window: null

    readonly property bool confirm_enabled: !!window && !window.translating
    readonly property real card_width: Math.min(width - 48, 520)
    readonly property real content_width: card_width - 48
    readonly property bool cancel_focused: cancel_button.activeFocus
    readonly property bool confirm_focused: confirm_button.activeFocus

    function cancel() {
        if (root.window)
            root.window.postpaid_voice_confirm_visible = false
    }
    function confirm() {
        if (root.window && root.confirm_enabled)
            root.window.confirm_postpaid_voice()
    }
    function take_focus() {
        cancel_button.forceActiveFocus(Qt.OtherFocusReason)
    }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "scrim_touch"
        anchors.fill: parent
    }

    FocusScope {
        id: key_scope
        objectName: "key_scope"
        anchors.fill: parent
        activeFocusOnTab: true

        // A click beside the buttons (on the card or the scrim) gives the focus to the dialog
        // itself: the button's ring goes, Escape and Tab still work.
        MouseArea {
            objectName: "key_scope_touch"
            anchors.fill: parent
            onPressed: {
                // The scope's focused button would take the focus back from the scope.
                cancel_button.focus = false
                confirm_button.focus = false
                key_scope.forceActiveFocus(Qt.MouseFocusReason)
            }
        }

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                root.cancel()
            } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                // Shift+Tab too: passed on, it would reach the page behind the dialog.
                event.accepted = true
                if (cancel_button.activeFocus)
                    confirm_button.forceActiveFocus(Qt.TabFocusReason)
                else
                    cancel_button.forceActiveFocus(Qt.TabFocusReason)
            } else {
                event.accepted = false
            }
        }

        Rectangle {
            id: card
            objectName: "card"
            x: (root.width - root.card_width) / 2
            y: (root.height - height) / 2
            width: root.card_width
            height: 24 + title.height + 16 + body.height + 16 + 36 + 24
            radius: 16
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.border_color

            Text {
                id: title
                objectName: "title"
                x: 24
                y: 24
                width: root.content_width
                text: root.window ? root.window.postpaid_voice_name : ""
                textFormat: Text.PlainText
                // One line inside the card: a long name ends with an ellipsis at the content width.
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text_color
                font.pixelSize: Theme.length_20
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            BodyText {
                id: body
                objectName: "warning"
                x: 24
                y: title.y + title.height + 16
                width: root.content_width
                height: implicitHeight
                text: Tr.t("首次正式合成将固定这个后付费音色并收取槽位费用。确认后，开始翻译会使用该音色。",
                           "The first formal synthesis locks this postpaid voice and incurs a slot fee. After confirmation, starting translation will use this voice.")
                wrap: Text.WordWrap
                color: Theme.warning_text_color
            }
            Item {
                objectName: "button_row"
                x: 24
                y: body.y + body.height + 16
                width: root.content_width
                height: 36

                Button {
                    id: cancel_button
                    objectName: "cancel_button"
                    x: Math.max(parent.width - 228, 0)
                    width: 80
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    text: Tr.t("取消", "Cancel")
                    onClicked: root.cancel()
                }
                Button {
                    id: confirm_button
                    objectName: "confirm_button"
                    x: cancel_button.x + 88
                    width: 140
                    height: 36
                    kind: "primary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    text: Tr.t("确认并使用", "Confirm and use")
                    enabled: root.confirm_enabled
                    onClicked: root.confirm()
                }
            }
        }
    }
}
