// The venue page's choice between one output and several outputs for the one venue input; with
// several, the note and the list of extra outputs follow. It owns no state: its inputs come
// from the window (or its host) and every action leaves as one of its four signals. Given the
// window, it binds itself to the window's venue properties and passes the signals on (a row's
// choice as set_venue_output_choice(row, choice, field)).
//
// The rows are made anew whenever their number changes, so an Add or a Remove would leave the
// keyboard focus on no control: after the edit the focus goes to a control in its place (see
// place_focus).
import QtQuick
import Orvane.Ui
import "../private/focus_reveal.js" as FocusRevealRules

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
        const request = root.edit_request("add", -1)
        if (root.window)
            root.window.add_venue_output()
        root.place_focus(request)
    }
    onSet_output_choice: (row, field, choice) => {
        if (root.window)
            root.window.set_venue_output_choice(row, choice, field)
    }
    onRemove_output: (row) => {
        const request = root.edit_request("remove", row)
        if (root.window)
            root.window.remove_venue_output(row)
        root.place_focus(request)
    }

    // The list of extra outputs while it exists.
    readonly property var output_list: list_slot.item

    function edit_request(after, row) {
        return {after: after, row: row, rows: root.output_list ? root.output_list.row_count : 0}
    }
    // Runs once the application has shown the edit (it does so within the call): after Add the
    // new row's target language list, the first choice a new output needs (its Remove first would
    // let a second Space take away the row just added); after Remove the Remove of the row that
    // took its place, else of the row before it, else Add; when the list went with its last row,
    // the "Multiple outputs" button that brings it back. A refused Add or an ignored Remove
    // leaves the focus where it is. The columns are laid out first, so that the page scrolls to
    // where the control now stands; a screen reader is told of the control as it takes the focus.
    function place_focus(request) {
        const list = root.output_list
        const rows = list ? list.row_count : 0
        let target = null
        let row = null
        if (!list) {
            if (request.after === "remove")
                target = root.multiple_button
        } else if (request.after === "add") {
            if (rows > request.rows) {
                row = list.row_at(rows - 1)
                target = row ? row.language_picker.combo : null
            }
        } else if (rows < request.rows) {
            row = rows === 0 ? null : list.row_at(Math.min(request.row, rows - 1))
            target = rows === 0 ? list.add_button : row ? row.remove_button : null
        }
        if (!target)
            return
        FocusRevealRules.settle(target)
        target.forceActiveFocus(Qt.TabFocusReason)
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
            id: list_slot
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
