// The centred device dialog of the settings: a title, a one-line hint, a Refresh button, the
// scrolling device list and a Done button on a dimmed backdrop. A click on the backdrop or on
// the card outside the buttons and the list closes it without applying anything; a row applies
// that device through the window. The keyboard stays in the dialog: the window's list keys
// (arrows, Return, Space, Escape) come first, Tab goes on to Refresh, the rows and Done and from
// there back to the list keys; Shift+Tab runs the other way.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool for_input: window ? window.device_picker_for_input : false
    readonly property bool for_output: window ? window.device_picker_for_output : false
    readonly property string title_text: for_input ? Tr.t("选择我的麦克风", "Select my microphone")
        : for_output ? Tr.t("译声播放设备", "Translated audio output") : Tr.t("选择对方音频", "Select other-side audio")
    readonly property string hint_text: for_output
        ? Tr.t("请选择用于播放对方译声的真实输出设备", "Choose a physical output device for the other side’s translated voice")
        : Tr.t("选择当前可用的音频设备", "Choose an available audio device")
    readonly property real card_height: Math.min(height - 80, 430)
    readonly property alias refresh_button: refresh_button
    readonly property alias done_button: done_button
    readonly property alias list: list

    function close() {
        if (root.window)
            root.window.device_picker_open = false
    }
    // Tab (or with `backward` Shift+Tab) from the window's list keys: the first or the last stop
    // of the dialog.
    function enter_focus(backward) {
        if (backward)
            done_button.forceActiveFocus(Qt.BacktabFocusReason)
        else
            refresh_button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focus_list_keys() {
        if (root.window)
            root.window.focus_element(2)
    }

    // Before Refresh and after Done in the Tab order: each hands the focus back to the list keys.
    Item {
        objectName: "start_guard"
        width: 0
        height: root.height
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) root.focus_list_keys()
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "backdrop_area"
        anchors.fill: parent
        onClicked: root.close()
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: 480
        height: root.card_height
        radius: Theme.radius_large
        color: Theme.surface_color

        Item {
            id: header
            objectName: "header"
            x: 24
            y: 24
            width: 432
            height: Math.max(title.implicitHeight, 30)
            Text {
                id: title
                objectName: "title"
                width: 364
                text: root.title_text
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.text_color
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Button {
                id: refresh_button
                objectName: "refresh_button"
                x: 372
                width: 60
                height: 30
                kind: "secondary"
                text: Tr.t("刷新", "Refresh")
                // A click leaves the keyboard focus on the button it pressed, as Tab does.
                focus_on_click: true
                onClicked: {
                    if (root.window)
                        root.window.refresh_audio_devices()
                }
            }
        }
        Text {
            id: hint
            objectName: "hint"
            x: 24
            y: header.y + header.height + 10
            width: 432
            text: root.hint_text
            font.pixelSize: 12
            color: Theme.muted_color
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ScrollList {
            id: list
            objectName: "device_list"
            x: 24
            y: hint.y + hint.height + 10
            width: 432
            height: Math.max(card.height - 24 - 36 - 10 - y, 50)
            model: root.window && root.window.device_picker_rows ? Array.from(root.window.device_picker_rows.values) : []
            current_index: root.window ? root.window.device_picker_selected : -1
            highlighted_index: root.window ? root.window.device_picker_highlight : -1
            first_row_muted: !root.for_output
            wrap_titles: true
            onRow_clicked: (index) => {
                if (root.window)
                    root.window.choose_picked_device(index)
            }
            onScroll_offsetChanged: {
                if (root.window && root.window.device_picker_scroll !== scroll_offset)
                    root.window.device_picker_scroll = scroll_offset
            }
            Binding on scroll_offset {
                value: root.window ? root.window.device_picker_scroll : 0
            }
        }
        Button {
            id: done_button
            objectName: "done_button"
            x: 24
            y: list.y + list.height + 10
            width: 74
            height: 36
            kind: "secondary"
            label_size: 14
            text: Tr.t("完成", "Done")
            focus_on_click: true
            onClicked: root.close()
        }
    }

    Item {
        objectName: "end_guard"
        width: 0
        height: root.height
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) root.focus_list_keys()
    }
}
