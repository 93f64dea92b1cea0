// The question before the window closes while a session record cannot be written anywhere (a
// full disk): a scrim over the whole window and a 440 px card, centred, that names the cause
// (unsaved_close_reason_text, localised). "Keep open" only closes the question, as Escape does
// (the window's Escape order), and the record is saved on its own once it can be; "Close
// anyway" closes the window without asking again, and the record's captions go with it. The
// scrim takes every pointer press. No focus shows as it opens, but it holds the keyboard: Tab
// reaches "Keep open", then "Close anyway", and stays in the card.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

FocusScope {
    id: root

    // The main window (unsaved_close_dialog_open, unsaved_close_reason_text, call_window).
    property var window: null

    readonly property string reason_text: window ? RuntimeText.localize(window.unsaved_close_reason_text) : ""
    readonly property string question_text: Tr.t("关闭并丢弃未保存的会话记录？", "Close and lose the unsaved session record?")
    readonly property string keep_text: Tr.t("保持打开", "Keep open")
    readonly property string close_text: Tr.t("仍然关闭", "Close anyway")
    readonly property real keep_width: keep_measure.implicitWidth + 34
    readonly property real close_width: close_measure.implicitWidth + 34
    readonly property alias card: card

    readonly property bool dialog_node: true
    Accessible.role: Accessible.Dialog
    Accessible.name: root.question_text

    function keep_open() {
        if (root.window)
            root.window.unsaved_close_dialog_open = false
    }
    function close_anyway() {
        if (root.window)
            root.window.call_window("close_without_saving", [])
    }
    // The window's creation hook: the focus comes into the question without showing on a button.
    function take_focus() {
        root.forceActiveFocus()
    }

    Keys.onTabPressed: keep_button.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: close_button.forceActiveFocus(Qt.BacktabFocusReason)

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
        height: title.height + body.height + 123
        radius: Theme.radius_large
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        BodyText {
            id: title
            objectName: "title"
            x: 25
            y: 25
            width: 390
            height: implicitHeight
            text: root.question_text
            font_size: Theme.length_20
            font_weight: Font.Bold
            line_height: 24
            color: Theme.text_color
            wrap: Text.WordWrap
        }

        BodyText {
            id: body
            objectName: "body"
            x: 25
            y: title.y + title.height + 14
            width: 390
            height: implicitHeight
            text: Rules.fill_template(Tr.t("会话记录暂未保存：{}。现在关闭，这次会话的字幕会丢失。保持窗口打开，可以写入后记录会自动保存。",
                                           "The session record is not saved yet: {}. If you close now, the captions of this session are lost. Keep the window open, and the record is saved on its own as soon as it can be written."),
                                      root.reason_text)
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
                id: keep_measure
                text: root.keep_text
                font.pixelSize: Theme.length_14
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            Text {
                id: close_measure
                text: root.close_text
                font.pixelSize: Theme.length_14
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }

        // The buttons at the right end of the 390 px row, "Keep open" 8 px before "Close anyway".
        Item {
            objectName: "button_row"
            x: 25
            y: body.y + body.height + 20
            width: 390
            height: 39

            Button {
                id: keep_button
                objectName: "keep_button"
                x: 390 - root.close_width - 8 - width
                width: root.keep_width
                height: 39
                kind: "secondary"
                label_size: Theme.length_14
                text: root.keep_text
                onClicked: root.keep_open()
                Keys.onBacktabPressed: close_button.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Button {
                id: close_button
                objectName: "close_button"
                x: 390 - width
                width: root.close_width
                height: 39
                kind: "danger"
                label_size: Theme.length_14
                text: root.close_text
                onClicked: root.close_anyway()
                Keys.onTabPressed: keep_button.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
