// The history page: at the left a 300 px column with the search field and the records grouped
// by day (a notice with "Clear search" while nothing matches), at the right the opened record
// or a hint to pick one. Every edit of the search field writes history_search_text and raises
// filter_history with the whole text; the application answers by replacing history_rows.
// The shell compares the record list's extents and sets `extent_exceeded`; while it holds and
// the custom scroll bars are on, the program's ScrollBar stands at x 268 of the list and the
// rows are 268 wide.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null
    // The length of the scrolling record list, and the length available to it.
    property real content_extent: record_list.contentHeight
    property real available_extent: record_list.height
    property bool extent_exceeded: false

    readonly property var rows: window ? window.history_rows : null
    readonly property bool no_match: !rows || rows.count === 0
    readonly property string session_id: window ? window.history_session_id : ""
    readonly property bool scroll_bar_shown: Platform.windows && extent_exceeded
    readonly property real list_width: scroll_bar_shown ? 268 : 283
    readonly property alias search_field: search_field
    readonly property alias record_list: record_list

    // The shell shows the page only for records or a search text, so the page must never see
    // an empty list and an empty text together while the user types: it would go and come back
    // without the focus in its field. A search text is stored before the list is asked for (the
    // list may come back empty), an emptied one after it (the records come back first).
    function search_edited(text) {
        const window = root.window
        if (!window)
            return
        if (text !== "")
            window.history_search_text = text
        window.filter_history(text)
        if (text === "")
            window.history_search_text = text
    }
    function open_record(record_id) {
        if (root.window)
            root.window.open_history_session(record_id)
    }

    // ---- The rows of the list ----
    // The list hands rows leaving the view to rows coming in (`reuseItems`). A row handed over
    // from an earlier list (a search, its clear, a deletion, a refresh: the window replaces the
    // whole list) keeps that list's texts in Qt 6.4, as the list never tells it of the new one's:
    // after a scroll, a cleared search drew "beta 3, 5, 7, …" where "39, 38, 37" stood. So each
    // new list starts without rows to hand over (turning reuse off empties the list's store of
    // them) and makes its rows afresh; within one list the rows are handed on as before. A new
    // list shows from its start, except after a deletion.
    function show_rows() {
        const kept = root.focused_record_id()
        const deleted = root.deleted_index(record_list.model, root.rows)
        const place = deleted >= 0 ? root.view_place() : null
        record_list.reuseItems = false
        record_list.model = root.rows
        record_list.reuseItems = true
        root.shown_search_text = root.window ? root.window.history_search_text : ""
        // The record that held the keyboard focus keeps it where the new list still holds it.
        const index = kept === "" ? -1 : root.index_of_record(kept)
        root.focus_after_deletion = ""
        // The new list's length (`record_count` follows it only after this handler).
        const count = root.rows ? root.rows.count : 0
        if (deleted >= 0) {
            // After a deletion the list stays where it was, the next record where the deleted
            // one stood; the focus goes to that record (the one before it at the end), as a file
            // manager does, unless it is on another record.
            root.restore_view_place(place, deleted)
            if (index >= 0) {
                root.focus_record(index, Qt.OtherFocusReason)
            } else if (count > 0) {
                const next = Math.min(deleted, count - 1)
                root.focus_record(next, Qt.OtherFocusReason)
                // While the question is still open it keeps the focus; the record takes it as
                // the question closes.
                if (root.window && root.window.delete_record_dialog_open)
                    root.focus_after_deletion = root.record_id_at(root.rows, next)
            }
            return
        }
        if (kept === "")
            return
        // Else the focus goes to the search field, the stop before the list.
        if (index >= 0)
            root.focus_record(index, Qt.OtherFocusReason)
        else
            root.search_field.focus_input()
    }
    // The search text the shown list answers.
    property string shown_search_text: ""
    // The record that takes the focus once the deletion's question has closed, "" for none.
    property string focus_after_deletion: ""
    function focus_deletions_next() {
        const id = root.focus_after_deletion
        root.focus_after_deletion = ""
        const index = id === "" ? -1 : root.index_of_record(id)
        if (index >= 0 && root.focused_record_id() === "")
            root.focus_record(index, Qt.OtherFocusReason)
    }
    DeferredCall {
        id: focus_deletions_next_later
        onTriggered: root.focus_deletions_next()
    }
    Connections {
        target: root.window
        function onDelete_record_dialog_openChanged() {
            // After the window has given the focus back as the question closed.
            if (!root.window.delete_record_dialog_open && root.focus_after_deletion !== "")
                focus_deletions_next_later.schedule()
        }
    }
    // The id of the record at `index` of `model` (the window's list or a QML ListModel).
    function record_id_at(model, index) {
        if (typeof model.index_of === "function")
            return model.get(index, "id")
        return model.get(index).id
    }
    // Where `after` is `before` less one record, for the same search: that record's index in
    // `before`; -1 for any other change (a search, its clear, a new record, a refresh).
    function deleted_index(before, after) {
        if (!before || !after || before === after || after.count !== before.count - 1)
            return -1
        if ((root.window ? root.window.history_search_text : "") !== root.shown_search_text)
            return -1
        let gone = after.count
        for (let i = 0; i < after.count; ++i) {
            if (record_id_at(before, i) !== record_id_at(after, i)) {
                gone = i
                break
            }
        }
        for (let i = gone; i < after.count; ++i) {
            if (record_id_at(before, i + 1) !== record_id_at(after, i))
                return -1
        }
        return gone
    }
    // The record at the top of the view and how far its row starts above the view's top.
    function view_place() {
        const top = record_list.indexAt(1, record_list.contentY + 0.5)
        const row = top >= 0 ? record_list.itemAtIndex(top) : null
        return row ? { index: top, above: record_list.contentY - row.y } : null
    }
    // The view as `place` had it, with the record at `deleted` gone from the rows.
    function restore_view_place(place, deleted) {
        const count = root.rows ? root.rows.count : 0
        if (!place || count === 0)
            return
        const top = Math.min(place.index > deleted ? place.index - 1 : place.index, count - 1)
        record_list.positionViewAtIndex(top, ListView.Beginning)
        record_list.forceLayout()
        record_list.positionViewAtIndex(top, ListView.Beginning)
        const row = record_list.itemAtIndex(top)
        if (!row)
            return
        const end = record_list.originY + Math.max(record_list.contentHeight - record_list.height, 0)
        record_list.contentY = Math.max(record_list.originY, Math.min(row.y + place.above, end))
    }
    onRowsChanged: show_rows()
    Component.onCompleted: show_rows()

    // Where record `record_id` stands in the rows, -1 where it does not: the window's lists look
    // it up themselves; a QML ListModel (the component tests) row by row.
    function index_of_record(record_id) {
        const rows = root.rows
        if (!rows)
            return -1
        if (typeof rows.index_of === "function")
            return rows.index_of("id", record_id)
        for (let i = 0; i < rows.count; ++i) {
            if (rows.get(i).id === record_id)
                return i
        }
        return -1
    }
    // The record whose row holds the keyboard focus, "" when none does.
    function focused_record_id() {
        const row = record_list.currentItem
        return row && row.keyboard_focused ? row.record_id : ""
    }

    // ---- The records by Tab ----
    // The list makes rows only for the records in view and hands the rows that leave the view
    // to those that come in, so the toolkit's own Tab chain (the rows in the order they were
    // made) would skip records and shuffle the rest. The records keep their own order instead:
    // two gates stand in the toolkit's chain before and after the list, and Tab from the
    // control before the list reaches the first, which hands the focus to the first record;
    // Shift+Tab from the control after it reaches the second, which hands it to the last.
    // The rows are no stops of the toolkit's chain (it would take Tab on a row before the row's
    // handler sees it). Between records the rows' key handler moves the focus, each record scrolled into view as
    // it takes it (by the list itself: its content height is an estimate until every row was
    // made, so the focus reveal of the other scroll areas would pull the view back to it); past
    // the first or the last record the focus goes on along the chain.
    // The focused record is the list's current one: the list keeps the current row made and
    // bound to its record while the view scrolls away from it, so the focus stays on the record
    // the user chose (a row handed on to another record took the focus with it: Return opened
    // record 22 after the wheel moved the view from record 2). The next key on it brings it
    // back into view first.
    readonly property int record_count: rows ? rows.count : 0

    // Scrolls the list until record `index` shows whole.
    function reveal_record(index) {
        // A row handed over from another record takes that record's height as it comes in:
        // placed again once the list has laid it out, it shows whole.
        record_list.positionViewAtIndex(index, ListView.Contain)
        record_list.forceLayout()
        record_list.positionViewAtIndex(index, ListView.Contain)
    }
    function focus_record(index, reason) {
        // In view first: made current while the list had no row for it (a list just set), the
        // record got a second row beside the one the list then made for it.
        root.reveal_record(index)
        record_list.currentIndex = index
        const row = record_list.currentItem
        if (row)
            row.take_focus(reason)
    }
    // A key on record `index` (Space, Return and Enter open it through the row's `opened`): the
    // record is brought back into view first; Tab or Shift+Tab then move on, any other key, or
    // one with Control or Alt, goes on.
    function step_from_record(index, event) {
        root.reveal_record(index)
        if ((event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            event.accepted = false
            return
        }
        event.accepted = true
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0
        const reason = back ? Qt.BacktabFocusReason : Qt.TabFocusReason
        const next = index + (back ? -1 : 1)
        if (next >= 0 && next < root.record_count) {
            root.focus_record(next, reason)
            return
        }
        const gate = back ? first_gate : last_gate
        const target = gate.nextItemInFocusChain(!back)
        if (target && target !== gate)
            target.forceActiveFocus(reason)
    }
    Rectangle {
        id: list_column
        objectName: "list_column"
        width: 300
        height: root.height
        color: Theme.page_background_color

        Rectangle {
            objectName: "divider"
            x: 299
            width: 1
            height: root.height
            color: Theme.border_color
        }

        Item {
            id: search_area
            objectName: "search_area"
            width: 299
            height: 63

            TextField {
                id: search_field
                objectName: "search_field"
                x: 12
                y: 12
                width: 275
                height: 39
                placeholder: Tr.t("搜索标题或字幕内容", "Search titles or captions")
                accessible_label: Tr.t("搜索历史记录", "Search history")
                show_search_icon: true
                clearable: true
                onEdited: (text) => root.search_edited(text)
            }
            Binding {
                target: search_field
                property: "text"
                value: root.window ? root.window.history_search_text : ""
            }
        }

        Loader {
            id: no_match_loader
            objectName: "no_match_loader"
            y: 63
            width: 299
            active: root.no_match
            sourceComponent: HistoryNoMatchState {
                objectName: "HistoryNoMatchState"
                window: root.window
                search_field: root.search_field
            }
        }

        Item {
            id: list_area
            objectName: "list_area"
            y: 63 + (no_match_loader.item ? no_match_loader.item.height : 0)
            width: 299
            height: Math.max(root.height - y, 0)


            // Reached only from the stop before the list (Tab).
            Item {
                id: first_gate
                objectName: "first_record_gate"
                activeFocusOnTab: root.record_count > 0
                Accessible.ignored: true
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.focus_record(0, Qt.TabFocusReason)
                }
            }

            ListView {
                id: record_list
                objectName: "record_list"
                x: 8
                width: 283
                height: list_area.height
                clip: true
                // The model is set by show_rows (a new list empties the store of rows to hand on).
                // Rows leaving the view are handed to rows coming in instead of being rebuilt.
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                keyNavigationEnabled: false
                Accessible.role: Accessible.List
                Controls.ScrollBar.vertical: Controls.ScrollBar {
                    policy: Platform.windows ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
                }
                Controls.ScrollBar.horizontal: Controls.ScrollBar {
                    policy: Controls.ScrollBar.AlwaysOff
                }
                delegate: HistoryRecordRow {
                    required property var model
                    required property int index
                    objectName: "record_row_" + index
                    width: root.list_width
                    record_id: model.id ?? ""
                    title: model.title ?? ""
                    summary: model.summary ?? ""
                    day_label: model.date ?? ""
                    starts_day: !!model.first_of_date
                    selected: root.session_id === record_id
                    tab_stop: false
                    onOpened: (record_id) => {
                        // By key: the focused record may lie out of view; it comes back first.
                        if (keyboard_focused)
                            root.reveal_record(index)
                        root.open_record(record_id)
                    }
                    Keys.onPressed: (event) => root.step_from_record(index, event)
                }
            }

            // Reached only from the stop after the list (Shift+Tab).
            Item {
                id: last_gate
                objectName: "last_record_gate"
                activeFocusOnTab: root.record_count > 0
                Accessible.ignored: true
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.focus_record(root.record_count - 1, Qt.BacktabFocusReason)
                }
            }

            Loader {
                active: root.scroll_bar_shown
                // The list's right edge: 268 inside the list.
                x: record_list.x + 268
                height: record_list.height
                sourceComponent: ContentScrollBar {
                    objectName: "record_scroll_bar"
                    view: record_list
                }
            }
        }
    }

    Item {
        id: detail_area
        objectName: "detail_area"
        x: 300
        width: Math.max(root.width - 300, 0)
        height: root.height

        Rectangle {
            anchors.fill: parent
            color: Theme.page_background_color
        }
        Loader {
            objectName: "detail_empty_loader"
            anchors.fill: parent
            active: root.session_id === ""
            sourceComponent: HistoryDetailEmptyState {
                objectName: "HistoryDetailEmptyState"
            }
        }
        Loader {
            objectName: "detail_loader"
            anchors.fill: parent
            active: root.session_id !== ""
            sourceComponent: HistoryRecordDetail {
                objectName: "HistoryRecordDetail"
                window: root.window
            }
        }
    }
}
