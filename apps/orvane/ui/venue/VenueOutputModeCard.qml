// The venue page's choice between one output and several outputs for the one venue input; with
// several, the note and the list of extra outputs follow. It owns no state: its inputs come
// from the window (or its host) and every action leaves as one of its four signals. Given the
// window, it binds itself to the window's venue properties and passes the signals on (a row's
// choice as set_venue_output_choice(row, choice, field)).
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window; when set, it supplies the inputs below and receives the signals.
    property var window: null
    property bool outputs_locked: window ? window.venue_running : false
    property bool multi_output_mode: window ? window.venue_multi_output : false
    property var target_languages: window ? window.venue_target_languages : null
    property var output_rows: window ? window.venue_output_rows : null
    property real content_width: width

    signal set_multi_output(bool multi)
    signal add_output()
    signal set_output_choice(int row, int field, int choice)
    signal remove_output(int row)

    readonly property alias single_button: single_button
    readonly property alias multiple_button: multiple_button

    implicitHeight: column.implicitHeight
    height: implicitHeight

    onSet_multi_output: (multi) => {
        if (root.window)
            root.window.set_venue_multi_output(multi)
    }
    onAdd_output: {
        if (root.window)
            root.window.add_venue_output()
    }
    onSet_output_choice: (row, field, choice) => {
        if (root.window)
            root.window.set_venue_output_choice(row, choice, field)
    }
    onRemove_output: (row) => {
        if (root.window)
            root.window.remove_venue_output(row)
    }

    Column {
        id: column
        width: root.content_width
        topPadding: 8
        spacing: 10

        Item {
            objectName: "mode_row"
            width: root.content_width
            height: 32
            readonly property real cell_width: Math.max((width - 8) / 2, 64)
            Button {
                id: single_button
                objectName: "single_button"
                width: parent.cell_width
                height: 30
                kind: root.multi_output_mode ? "ghost" : "primary"
                text: Tr.t("一路输入 · 一路输出", "One input · One output")
                focus_on_click: true
                enabled: !root.outputs_locked
                onClicked: root.set_multi_output(false)
            }
            Button {
                id: multiple_button
                objectName: "multiple_button"
                x: parent.cell_width + 8
                width: parent.cell_width
                height: 30
                kind: root.multi_output_mode ? "primary" : "ghost"
                text: Tr.t("一路输入 · 多路输出", "One input · Multiple outputs")
                focus_on_click: true
                enabled: !root.outputs_locked
                onClicked: root.set_multi_output(true)
            }
        }
        VenueOutputNote {
            objectName: "note"
            visible: root.multi_output_mode
            width: root.content_width
        }
        Loader {
            objectName: "list_slot"
            active: root.multi_output_mode
            visible: active
            width: root.content_width
            height: item ? item.implicitHeight : 0
            sourceComponent: VenueOutputList {
                objectName: "output_list"
                width: root.content_width
                card: root
            }
        }
    }
}
