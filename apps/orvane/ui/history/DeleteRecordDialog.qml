// The confirmation before an archived record is deleted: a scrim over the whole window and a
// 440 px card, centred (also when the window is smaller), naming the record. "Delete" raises
// delete_history_session with the id open at the press, then closes; "Cancel" only closes.
// The scrim takes every pointer press, so nothing beneath (another record) can be picked while
// the question is open. The dialog shows no focus when it opens but holds the keyboard focus:
// Tab reaches "Cancel", then "Delete", and stays in the card.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

FocusScope {
    id: root

    // The main window (history_session_id, history_session_title, the flag, the callback).
    property var window: null

    readonly property string record_title: window ? window.history_session_title : ""
    readonly property string cancel_text: Theme.cancel_label_text
    readonly property string delete_text: Tr.t("删除", "Delete")
    readonly property real cancel_width: cancel_measure.implicitWidth + 34
    readonly property real delete_width: delete_measure.implicitWidth + 34
    readonly property alias card: card

    // Assistive clients meet it as a dialog named by its question, which reads focused while
    // the dialog itself holds the focus (as it opens).
    readonly property bool dialog_node: true
    Accessible.role: Accessible.Dialog
    Accessible.name: Tr.t("删除这条记录？", "Delete this record?")

    function close() {
        if (root.window)
            root.window.delete_record_dialog_open = false
    }
    function confirm() {
        const window = root.window
        if (!window)
            return
        window.delete_history_session(window.history_session_id)
        window.delete_record_dialog_open = false
    }
    // The window's creation hook: the focus comes into the dialog without showing on a button.
    function take_focus() {
        root.forceActiveFocus()
    }

    // From the dialog itself (nothing focused yet) Tab goes to the first button, Shift+Tab to
    // the last.
    Keys.onTabPressed: cancel_button.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: delete_button.forceActiveFocus(Qt.BacktabFocusReason)

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Theme.modal_backdrop_color

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - 440) / 2
        y: (root.height - height) / 2
        width: 440
        height: body.height + 147
        radius: Theme.radius_large
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        BodyText {
            objectName: "title"
            x: 25
            y: 25
            width: 390
            height: 24
            text: Tr.t("删除这条记录？", "Delete this record?")
            font_size: Theme.length_20
            font_weight: Font.Bold
            line_height: 24
            color: Theme.text_color
        }

        BodyText {
            id: body
            objectName: "body"
            x: 25
            y: 63
            width: 390
            height: implicitHeight
            text: Rules.fill_template(Tr.t("“{}”的全部字幕会从本机删除，无法恢复。",
                                           "All captions from “{}” will be removed from this device. This can't be undone."),
                                      root.record_title)
            font_size: Theme.length_14
            color: Theme.muted_color
            wrap: Text.WordWrap
        }

        // The labels' natural widths; never shown.
        Item {
            width: 0
            height: 0
            clip: true
            Text {
                id: cancel_measure
                text: root.cancel_text
                font.pixelSize: Theme.length_14
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            Text {
                id: delete_measure
                text: root.delete_text
                font.pixelSize: Theme.length_14
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }

        // The buttons at the right end of the 390 px row, Cancel 8 px before Delete.
        Item {
            objectName: "button_row"
            x: 25
            y: body.height + 83
            width: 390
            height: 39

            Button {
                id: cancel_button
                objectName: "cancel_button"
                x: 390 - root.delete_width - 8 - width
                width: root.cancel_width
                height: 39
                kind: "secondary"
                label_size: Theme.length_14
                text: root.cancel_text
                onClicked: root.close()
                Keys.onBacktabPressed: delete_button.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Button {
                id: delete_button
                objectName: "delete_button"
                x: 390 - width
                width: root.delete_width
                height: 39
                kind: "danger"
                label_size: Theme.length_14
                text: root.delete_text
                onClicked: root.confirm()
                Keys.onTabPressed: cancel_button.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
