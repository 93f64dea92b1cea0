import QtQuick
import QtTest
import Orvane.Ui

// The history page as the shell hosts it: search edits and the filter callback, the no-match
// notice and Clear search, the detail column's two states, colours, geometry and the record
// list's own scroll bar.
Item {
    id: scene
    width: 1028
    height: 827

    Component {
        id: fake_component
        HistoryFakeWindow {}
    }
    Component {
        id: rows_component
        ListModel {}
    }
    // The page under a loader with the shell's condition and its extent rule.
    Component {
        id: host_component
        FocusScope {
            id: host
            property var window: null
            readonly property var page: loader.item
            width: scene.width
            height: scene.height
            focus: true
            Loader {
                id: loader
                width: parent.width
                height: parent.height
                focus: true
                active: host.window !== null
                        && ((host.window.history_rows !== null && host.window.history_rows.count > 0)
                            || host.window.history_search_text !== "")
                sourceComponent: HistoryPage {
                    id: page
                    window: host.window
                    onContent_extentChanged: extent_exceeded = content_extent > available_extent
                    onAvailable_extentChanged: extent_exceeded = content_extent > available_extent
                }
            }
        }
    }

    TestCase {
        name: "HistoryPage"
        when: windowShown

        function rows(count, first_every) {
            const model = createTemporaryObject(rows_component, scene)
            for (let i = 0; i < count; ++i) {
                model.append({date: "Day " + Math.floor(i / first_every), id: "s" + i, summary: "09:00 · 5 min",
                              title: "Record " + i, first_of_date: i % first_every === 0})
            }
            return model
        }

        function make(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const host = createTemporaryObject(host_component, scene)
            host.window = fake
            return {fake: fake, host: host}
        }

        function page_of(made) {
            tryVerify(() => made.host.page !== null)
            return made.host.page
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
        }

        function test_search_edits_raise_filter_history_with_the_whole_text() {
            const made = make({history_rows: rows(2, 1)})
            const page = page_of(made)
            page.search_field.focus_input()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(made.fake.history_search_text, "ab")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            compare(made.fake.calls, ['filter_history("a")', 'filter_history("ab")', 'filter_history("a")',
                                      'filter_history("")'])
            compare(made.fake.history_search_text, "")
        }

        function test_spaces_are_passed_unchanged() {
            const made = make({history_rows: rows(2, 1)})
            const page = page_of(made)
            page.search_field.focus_input()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(made.fake.calls, ['filter_history(" ")', 'filter_history("  ")'])
        }

        function test_a_new_search_text_from_the_window_is_no_edit() {
            const made = make({history_rows: rows(2, 1)})
            const page = page_of(made)
            made.fake.history_search_text = "budget"
            compare(page.search_field.text, "budget")
            compare(made.fake.calls, [])
        }

        function test_the_field_clear_button_filters_once_with_the_empty_text() {
            const made = make({history_rows: rows(2, 1), history_search_text: "q3"})
            const page = page_of(made)
            const clear = findChild(page.search_field, "clear_button")
            verify(clear)
            mouseClick(clear)
            compare(made.fake.calls, ['filter_history("")'])
            compare(made.fake.history_search_text, "")
            verify(page.search_field.has_focus)
        }

        function test_no_match_notice_sits_between_the_search_area_and_the_list() {
            Tr.index = 1
            const made = make({history_rows: rows(0, 1), history_search_text: "zz"})
            const page = page_of(made)
            const notice = findChild(page, "HistoryNoMatchState")
            verify(notice)
            const message = findChild(notice, "message")
            compare(message.text, "No records match “zz”")
            compare(notice.mapToItem(page, 0, 0).y, 63)
            compare(notice.height, message.height + 58)
            const list_area = findChild(page, "list_area")
            compare(list_area.y, 63 + notice.height)
            compare(list_area.height, page.height - 63 - notice.height)

            made.fake.history_rows = rows(3, 1)
            compare(findChild(page, "no_match_loader").item, null)
            compare(list_area.y, 63)
            compare(list_area.height, page.height - 63)
        }

        // The application's filter puts the records back.
        function test_clear_search_empties_the_field_filters_once_removes_the_notice_and_focuses_the_field() {
            Tr.index = 1
            const made = make({history_rows: rows(0, 1), history_search_text: "zz"})
            made.fake.on_filter = function(text) { made.fake.history_rows = rows(2, 1) }
            const page = page_of(made)
            const notice = findChild(page, "HistoryNoMatchState")
            const button = findChild(notice, "clear_button")
            compare(button.text, "Clear search")
            mouseClick(button)
            compare(page.search_field.text, "")
            compare(made.fake.calls, ['filter_history("")'])
            tryCompare(findChild(page, "no_match_loader"), "item", null)
            compare(made.host.page, page, "the page stays")
            verify(page.search_field.has_focus)
        }

        // Starting a search that matches nothing, and emptying it again by the keyboard or by the
        // field's own clear button, keeps the page and the focus in its field while the archive
        // has records.
        function test_searches_that_match_nothing_keep_the_page_and_its_focus_data() {
            return [
                {tag: "first letter", rows: 2, text: "", act: "type", calls: ['filter_history("z")'], after: "z"},
                {tag: "backspace", rows: 0, text: "z", act: "backspace", calls: ['filter_history("")'], after: ""},
                {tag: "clear button", rows: 0, text: "z", act: "clear", calls: ['filter_history("")'], after: ""}
            ]
        }
        function test_searches_that_match_nothing_keep_the_page_and_its_focus(data) {
            const made = make({history_rows: rows(data.rows, 1), history_search_text: data.text})
            made.fake.on_filter = function(text) { made.fake.history_rows = rows(text === "" ? 2 : 0, 1) }
            const page = page_of(made)
            page.search_field.focus_input()
            if (data.act === "clear")
                mouseClick(findChild(page.search_field, "clear_button"))
            else if (data.act === "backspace")
                keyClick(Qt.Key_Backspace)
            else
                keyClick(Qt.Key_Z)
            compare(made.fake.calls, data.calls)
            compare(made.fake.history_search_text, data.after)
            compare(made.host.page, page, "the page stays")
            verify(page.search_field.has_focus)
            keyClick(Qt.Key_Q)
            compare(made.fake.history_search_text, data.after + "q")
        }

        // With nothing archived the emptied search removes the whole page inside the first step;
        // the steps still run once, silently.
        function test_clear_search_with_an_empty_archive_takes_the_page_away_without_warnings() {
            failOnWarning(/.+/)
            const made = make({history_rows: rows(0, 1), history_search_text: "zz"})
            const page = page_of(made)
            mouseClick(findChild(findChild(page, "HistoryNoMatchState"), "clear_button"))
            compare(made.fake.calls, ['filter_history("")'])
            tryCompare(made.host, "page", null)
        }

        function test_the_detail_column_shows_the_hint_or_the_open_record() {
            const made = make({history_rows: rows(2, 1)})
            const page = page_of(made)
            const hint = findChild(page, "detail_empty_loader")
            const detail = findChild(page, "detail_loader")
            compare(hint.item.objectName, "HistoryDetailEmptyState")
            compare(detail.item, null)
            made.fake.history_session_id = "no such record"
            compare(hint.item, null)
            compare(detail.item.objectName, "HistoryRecordDetail")
            made.fake.history_session_id = ""
            compare(hint.item.objectName, "HistoryDetailEmptyState")
            compare(detail.item, null)
        }

        function test_colours_follow_the_theme_data() {
            return [
                {tag: "light", dark: false, surface: "#fafafa", divider: "#e5e5e5"},
                {tag: "dark", dark: true, surface: "#1f1f1f", divider: "#363636"}
            ]
        }
        function test_colours_follow_the_theme(data) {
            const made = make({history_rows: rows(2, 1)})
            const page = page_of(made)
            Theme.dark = data.dark
            compare(String(findChild(page, "list_column").color), data.surface)
            compare(String(findChild(page, "divider").color), data.divider)
            compare(String(findChild(page, "detail_area").children[0].color), data.surface)
        }

        function test_fixed_geometry_at_any_width_data() {
            return [{tag: "700", width: 700}, {tag: "1028", width: 1028}, {tag: "1400", width: 1400}]
        }
        function test_fixed_geometry_at_any_width(data) {
            const made = make({history_rows: rows(2, 1)})
            made.host.width = data.width
            const page = page_of(made)
            compare(findChild(page, "divider").x, 299)
            const field = page.search_field
            compare([field.x, field.y, field.width, field.height], [12, 12, 275, 39])
            compare(page.record_list.x, 8)
            compare(page.record_list.width, 283)
            const detail = findChild(page, "detail_area")
            compare(detail.x, 300)
            compare(detail.width, data.width - 300)
        }

        function test_the_list_scroll_bar_and_row_width_data() {
            return [
                {tag: "custom bars, overflowing", windows: true, count: 40, bar: true, row_width: 268},
                {tag: "custom bars, fitting", windows: true, count: 3, bar: false, row_width: 283},
                {tag: "toolkit bars, overflowing", windows: false, count: 40, bar: false, row_width: 283}
            ]
        }
        function test_the_list_scroll_bar_and_row_width(data) {
            Platform.windows = data.windows
            const made = make({history_rows: rows(data.count, 3)})
            const page = page_of(made)
            const bar = findChild(page, "record_scroll_bar")
            compare(bar !== null, data.bar)
            tryCompare(findChild(page, "record_row_0"), "width", data.row_width)
            if (!data.bar)
                return
            const list = page.record_list
            compare(bar.parent.x - list.x, 268)
            compare(bar.height, list.height)
            compare(bar.page_size, list.height)
            compare(bar.maximum, list.contentHeight - list.height)
            list.contentY = list.originY + 120
            compare(bar.value, -120)
            bar.scroll_to(-200)
            compare(list.contentY - list.originY, 200)
        }

        function test_the_thumb_of_a_list_of_1000_in_a_view_of_400_scrolled_to_300() {
            const bar = createTemporaryQmlObject("import Orvane.Ui; ScrollBar { height: 400; page_size: 400; maximum: 600; value: -300 }",
                                                 scene)
            compare(bar.track_length, 370)
            compare(bar.thumb_height, 148)
            compare(bar.thumb_y, 111)
        }

        function test_rows_open_their_record_and_the_open_one_is_selected() {
            const made = make({history_rows: rows(3, 2)})
            const page = page_of(made)
            const second = findChild(page, "record_row_1")
            mouseClick(findChild(second, "touch"))
            compare(made.fake.calls, ['open_history_session("s1")'])
            made.fake.history_session_id = "s1"
            verify(second.selected)
            verify(!findChild(page, "record_row_0").selected)
        }
        // ---- The records by Tab ----

        // The record whose row holds the keyboard focus ("none" when no row does).
        function focused_record(page) {
            for (let item = page.Window.activeFocusItem; item; item = item.parent) {
                if (item.record_id !== undefined && item.keyboard_focused !== undefined)
                    return item.keyboard_focused ? Number(item.record_id.slice(1)) : "none"
            }
            return "none"
        }
        // What holds the keyboard focus: a record's index, "search", "export", "delete" or "other".
        function focus_stop(page) {
            const record = focused_record(page)
            if (record !== "none")
                return record
            const focused = page.Window.activeFocusItem
            if (page.search_field.has_focus)
                return "search"
            for (const name of ["export_button", "delete_button"]) {
                const button = findChild(page, name)
                if (button && button.activeFocus)
                    return name.split("_")[0]
            }
            return "other: " + (focused ? focused.objectName : "none")
        }
        function tab(back) {
            keyClick(back ? Qt.Key_Backtab : Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
        }
        // The focused record's row lies whole in the list's view.
        function verify_in_view(page, index) {
            const list = page.record_list
            let row = page.Window.activeFocusItem
            while (row && row.record_id === undefined)
                row = row.parent
            const top = row.mapToItem(list, 0, 0).y
            verify(top >= -0.5 && top + row.height <= list.height + 0.5,
                   "record " + index + " in view: top " + top + ", height " + row.height + ", view " + list.height)
        }

        // The list makes rows only for the records in view and hands rows that leave it to those
        // that come in: the toolkit's chain went 0 to 19 and then to Export, and later rounds
        // skipped and shuffled the records. Tab and Shift+Tab walk them all in the list's order,
        // from the search field to the open record's buttons and back, each record in view.
        function test_tab_walks_every_record_in_the_list_order_data() {
            return [
                {tag: "30 records, Tab", count: 30, back: false},
                {tag: "30 records, Shift+Tab", count: 30, back: true},
                {tag: "100 records, Tab", count: 100, back: false},
                {tag: "100 records, Shift+Tab", count: 100, back: true},
                {tag: "1 record, Tab", count: 1, back: false},
                {tag: "1 record, Shift+Tab", count: 1, back: true}
            ]
        }
        function test_tab_walks_every_record_in_the_list_order(data) {
            Platform.windows = true
            const made = make({history_rows: rows(data.count, 3), history_session_id: "s0",
                               history_session_title: "Record 0"})
            const page = page_of(made)
            tryVerify(() => findChild(page, "export_button") !== null)
            if (data.back)
                findChild(page, "export_button").forceActiveFocus(Qt.TabFocusReason)
            else
                page.search_field.focus_input()
            compare(focus_stop(page), data.back ? "export" : "search")
            const seen = []
            for (let i = 0; i < data.count; ++i) {
                tab(data.back)
                const stop = focus_stop(page)
                seen.push(stop)
                if (typeof stop === "number")
                    verify_in_view(page, stop)
            }
            const expected = []
            for (let i = 0; i < data.count; ++i)
                expected.push(data.back ? data.count - 1 - i : i)
            compare(seen, expected)
            tab(data.back)
            compare(focus_stop(page), data.back ? "search" : "export")
            // And back again into the list from the other side.
            tab(!data.back)
            compare(focus_stop(page), data.back ? 0 : data.count - 1)
            verify_in_view(page, data.back ? 0 : data.count - 1)
        }

        // The 30 records of the scroll-bar shot: after a wheel down the list the walk still
        // starts at the first record and reaches the last, and Shift+Tab from the last goes
        // back through every record to the search field.
        function test_tab_after_the_wheel_starts_at_the_first_record() {
            Platform.windows = true
            const made = make({history_rows: rows(30, 4)})
            const page = page_of(made)
            mouseWheel(page.record_list, 100, 100, 0, -1200)
            tryVerify(() => page.record_list.contentY > 200, 5000, "the wheel scrolled the list")
            page.search_field.focus_input()
            keyClick(Qt.Key_Tab)
            compare(focus_stop(page), 0)
            verify_in_view(page, 0)
            for (let i = 1; i < 30; ++i)
                keyClick(Qt.Key_Tab)
            compare(focus_stop(page), 29)
            verify_in_view(page, 29)
            const back = []
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                back.push(focus_stop(page))
            }
            const expected = []
            for (let i = 28; i >= 0; --i)
                expected.push(i)
            expected.push("search")
            compare(back, expected)
        }

        // Return on a record reached by Tab opens it; Control+Tab is no walk.
        function test_a_record_reached_by_tab_opens_by_return_and_control_tab_goes_on() {
            const made = make({history_rows: rows(30, 3)})
            const page = page_of(made)
            page.search_field.focus_input()
            for (let i = 0; i < 25; ++i)
                keyClick(Qt.Key_Tab)
            compare(focus_stop(page), 24)
            keyClick(Qt.Key_Return)
            compare(made.fake.calls, ['open_history_session("s24")'])
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            compare(focus_stop(page), 24)
        }
    }
}
