import QtQuick
import QtTest
import Orvane.Ui

// The signed-in shell over a stand-in window: which pages exist per mode, the rail's entries,
// recent rows and toggles, the history header and the empty state.
Item {
    id: scene
    width: 1280
    height: 880

    Component {
        id: fake_component
        ShellFakeWindow {}
    }
    Component {
        id: shell_component
        AppShell {
            width: scene.width
            height: scene.height
        }
    }
    // A history row list as the application fills it (roles id and title).
    Component {
        id: rows_component
        QtObject {
            property var rows: []
            readonly property int count: rows.length
            function get(index, role) {
                return rows[index][role]
            }
        }
    }

    TestCase {
        id: test_case
        name: "AppShell"
        when: windowShown

        function make_shell(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const shell = createTemporaryObject(shell_component, scene, {window: fake})
            waitForItemPolished(findChild(shell, "rail_column"))
            return {fake: fake, shell: shell}
        }
        function rows(list) {
            return createTemporaryObject(rows_component, scene, {rows: list})
        }
        function find(item, name) {
            return findChild(item, name)
        }
        function loaded(shell, name) {
            const loader = find(shell, name)
            return loader !== null && loader.item !== null && loader.visible
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_pages_by_mode_data() {
            return [
                {tag: "meeting", mode: 0, rows: 0, key: "", panel: true, header: false, empty: false, page: false},
                {tag: "venue", mode: 2, rows: 0, key: "", panel: true, header: false, empty: false, page: false},
                {tag: "history, nothing", mode: 1, rows: 0, key: "", panel: false, header: true, empty: true, page: false},
                {tag: "history with rows", mode: 1, rows: 2, key: "", panel: false, header: true, empty: false, page: true},
                {tag: "search matching nothing", mode: 1, rows: 0, key: "zz", panel: false, header: true, empty: false, page: true},
                {tag: "mode 5", mode: 5, rows: 0, key: "", panel: false, header: false, empty: false, page: false},
                {tag: "mode -1", mode: -1, rows: 0, key: "", panel: false, header: false, empty: false, page: false}
            ]
        }
        function test_pages_by_mode(data) {
            const list = []
            for (let i = 0; i < data.rows; ++i)
                list.push({id: "s" + i, title: "T" + i})
            const made = make_shell({active_mode: data.mode, history_rows: rows(list), history_search_text: data.key})
            compare(find(made.shell, "SessionPanel") !== null, data.panel)
            compare(loaded(made.shell, "HistoryPageHeader"), data.header)
            compare(loaded(made.shell, "HistoryHeaderRule"), data.header)
            compare(loaded(made.shell, "HistoryEmptyState"), data.empty)
            compare(loaded(made.shell, "HistoryPage"), data.page)
            // No mode entry is active outside 0-2.
            const active = ["meeting_entry", "history_entry", "venue_entry"].filter(n => find(made.shell, n).active)
            compare(active.length, data.mode >= 0 && data.mode <= 2 ? 1 : 0)
        }

        function test_history_geometry() {
            const made = make_shell({active_mode: 1})
            const header = find(made.shell, "HistoryPageHeader")
            const rule = find(made.shell, "HistoryHeaderRule")
            const empty = find(made.shell, "HistoryEmptyState")
            compare(header.mapToItem(made.shell, 0, 0).x, 252)
            compare(header.y, 0)
            compare(header.height, 52)
            compare(header.width, 1280 - 252)
            compare(rule.y, 52)
            compare(rule.height, 1)
            compare(empty.y, 53)
            compare(empty.height, 880 - 53)
        }

        function test_mode_change_rebuilds_the_session_page_and_keeps_the_rail() {
            const made = make_shell({active_mode: 0})
            const rail = find(made.shell, "NavigationRail")
            const first = find(made.shell, "SessionPanel")
            compare(first.mode, 0)
            made.fake.active_mode = 2
            const second = find(made.shell, "SessionPanel")
            verify(second !== null)
            verify(second !== first)
            compare(second.mode, 2)
            tryCompare(second, "width", 1280 - 252)
            tryCompare(second, "height", 880)
            verify(find(made.shell, "NavigationRail") === rail)
        }

        function test_rail_stays_252_when_the_window_changes() {
            const made = make_shell({})
            made.shell.width = 980
            const rail = find(made.shell, "NavigationRail")
            compare(rail.width, 252)
            compare(find(made.shell, "page_column").width, 980 - 252)
        }

        function test_rail_entries_are_232_wide_at_10() {
            const made = make_shell({})
            for (const name of ["meeting_entry", "venue_entry", "history_entry"]) {
                const entry = find(made.shell, name)
                compare(entry.mapToItem(made.shell, 0, 0).x, 10, name)
                compare(entry.width, 232, name)
                compare(entry.height, 36, name)
            }
            const settings = find(made.shell, "settings_entry")
            compare(settings.width, 148)
            compare(find(made.shell, "language_toggle").mapToItem(settings.parent, 0, 0).x, 150)
            compare(find(made.shell, "appearance_toggle").mapToItem(settings.parent, 0, 0).x, 192)
            // The foot sits on the bottom padding.
            const bottom = find(made.shell, "bottom_row")
            compare(bottom.mapToItem(made.shell, 0, 0).y + 36, 880 - 10)
        }

        function test_mode_entries_write_active_mode_data() {
            return [
                {tag: "meeting", entry: "meeting_entry", from: 1, mode: 0},
                {tag: "venue", entry: "venue_entry", from: 0, mode: 2},
                {tag: "history", entry: "history_entry", from: 0, mode: 1},
                {tag: "history again", entry: "history_entry", from: 1, mode: 1}
            ]
        }
        // The keyboard reaches a mode entry by Tab and Space chooses it, from either mode.
        function test_space_on_a_mode_entry_chooses_its_mode_data() {
            return [
                {tag: "meeting from venue", entry: "meeting_entry", from: 2, mode: 0},
                {tag: "venue from meeting", entry: "venue_entry", from: 0, mode: 2},
                {tag: "meeting from history", entry: "meeting_entry", from: 1, mode: 0}
            ]
        }
        function test_space_on_a_mode_entry_chooses_its_mode(data) {
            const made = make_shell({active_mode: data.from})
            const point = find(find(made.shell, data.entry), "focus_scope")
            point.forceActiveFocus(Qt.TabFocusReason)
            verify(point.activeFocus)
            keyClick(Qt.Key_Space)
            compare(made.fake.active_mode, data.mode)
            wait(0)
            compare(made.fake.active_mode, data.mode)
        }
        function test_mode_entries_write_active_mode(data) {
            const made = make_shell({active_mode: data.from})
            mouseClick(find(made.shell, data.entry))
            compare(made.fake.active_mode, data.mode)
            verify(find(made.shell, data.entry).active)
            compare(made.fake.calls, [])
        }

        function test_settings_entry_and_status_line_data() {
            return [
                {tag: "settings entry", target: "settings_entry", tab: 0},
                {tag: "status line, dialog open on tab 3", target: "status_line", tab: 1, open_on: 3}
            ]
        }
        function test_settings_entry_and_status_line(data) {
            const made = make_shell(data.open_on !== undefined ? {settings_open: true, settings_tab: data.open_on} : {})
            mouseClick(find(made.shell, data.target))
            compare(made.fake.settings_tab, data.tab)
            compare(made.fake.settings_open, true)
            verify(!find(made.shell, "settings_entry").active)
        }

        function test_status_line_texts_data() {
            return [
                {tag: "windows, ready", windows: true, missing: false, lang: 1, text: "Windows audio routes ready", dot: "#17A34A"},
                {tag: "windows, missing", windows: true, missing: true, lang: 0, text: "Windows 音频路由未配置", dot: "#EAB308"},
                {tag: "before start-up", windows: false, missing: true, lang: 1, text: "Virtual devices missing", dot: "#EAB308"},
                // The routes cannot be checked while the sound server is away: not called missing.
                {tag: "windows, sound server away", windows: true, missing: true, away: true, lang: 0,
                 text: "Windows 音频路由暂时无法检查", dot: "#EAB308"},
                {tag: "windows, sound server away before the devices failed", windows: true, missing: false, away: true,
                 lang: 1, text: "Can't check Windows audio routes", dot: "#EAB308"},
                {tag: "before start-up, sound server away", windows: false, missing: true, away: true, lang: 1,
                 text: "Can't check virtual devices", dot: "#EAB308"}
            ]
        }
        function test_status_line_texts(data) {
            Tr.index = data.lang
            const made = make_shell({windows_platform: data.windows, virtual_devices_missing: data.missing,
                                     sound_server_away: !!data.away})
            compare(find(made.shell, "status_text").text, data.text)
            compare(find(made.shell, "status_dot").color, Qt.color(data.dot))
        }

        function test_language_toggle_flips_and_reports() {
            const made = make_shell({english_ui: false})
            const toggle = find(made.shell, "language_toggle")
            compare(toggle.text, "EN")
            mouseClick(toggle)
            compare(made.fake.english_ui, true)
            compare(made.fake.calls, ["set_ui_language(true)"])
            compare(toggle.text, "中")
            compare(toggle.Accessible.name, "中")
            verify(!toggle.focused)
        }

        function test_appearance_toggle_switches_theme_without_focus() {
            const made = make_shell({})
            const toggle = find(made.shell, "appearance_toggle")
            compare(toggle.glyph, "moon")
            verify(find(toggle, "moon").visible)
            mouseClick(toggle)
            compare(Theme.dark, true)
            compare(made.fake.calls, ["set_dark_mode(true)"])
            compare(toggle.glyph, "sun")
            verify(find(toggle, "sun").visible && !find(toggle, "moon").visible)
            verify(!toggle.focused)
            verify(find(toggle, "focus_ring") === null)
            compare(find(made.shell, "NavigationRail").color, Qt.color("#101010"))
        }

        function test_toggle_keys_data() {
            return [
                {tag: "space", key: Qt.Key_Space, modifiers: Qt.NoModifier, calls: 1},
                {tag: "ctrl+return", key: Qt.Key_Return, modifiers: Qt.ControlModifier, calls: 1},
                {tag: "letter", key: Qt.Key_A, modifiers: Qt.NoModifier, calls: 0}
            ]
        }
        function test_toggle_keys(data) {
            const made = make_shell({})
            const toggle = find(made.shell, "language_toggle")
            find(toggle, "focus_scope").forceActiveFocus()
            verify(toggle.focused)
            verify(find(toggle, "focus_ring").visible)
            keyClick(data.key, data.modifiers)
            compare(made.fake.calls.length, data.calls)
        }

        function test_recent_rows_data() {
            return [
                {tag: "none", count: 0},
                {tag: "five", count: 5}
            ]
        }
        function test_recent_rows(data) {
            const list = []
            for (let i = 0; i < data.count; ++i)
                list.push({id: "s" + i, title: "Session " + i})
            const made = make_shell({history_extra_rows: rows(list)})
            const header = find(made.shell, "recent_header")
            compare(header.item !== null, data.count > 0)
            const history = find(made.shell, "history_entry")
            const spacer = find(made.shell, "spacer")
            if (data.count === 0) {
                compare(spacer.y, history.y + 36 + 2)
                return
            }
            compare(header.y, history.y + 36 + 2)
            compare(header.height, 38)
            compare(header.item.text, "最近")
            for (let i = 0; i < data.count; ++i) {
                const row = find(made.shell, "recent_row_" + i)
                compare(row.text, "Session " + i)
                compare(row.height, 34)
                compare(row.width, 232)
                compare(row.y, header.y + 38 + 2 + i * 36)
                compare(find(row, "label").x, 10)
            }
        }

        function test_recent_row_opens_its_session() {
            const made = make_shell({active_mode: 0, history_extra_rows: rows([{id: "s1", title: "One"}, {id: "s2", title: "Two"}])})
            const row = find(made.shell, "recent_row_1")
            verify(!row.active)
            mouseClick(row)
            compare(made.fake.active_mode, 1)
            compare(made.fake.calls, ["open_history_session(s2)"])
            made.fake.history_session_id = "s2"
            verify(row.active)
            verify(find(made.shell, "history_entry").active)
            verify(!find(made.shell, "recent_row_0").active)
        }

        function test_open_session_is_not_highlighted_outside_history() {
            const made = make_shell({active_mode: 0, history_session_id: "s2",
                                     history_extra_rows: rows([{id: "s2", title: "Two"}])})
            verify(!find(made.shell, "recent_row_0").active)
        }

        function test_history_header_texts_data() {
            return [
                {tag: "zh light", lang: 0, dark: false, title: "历史记录", note: "记录只保存在本机", bg: "#FAFAFA", rule: "#E5E5E5"},
                {tag: "en dark", lang: 1, dark: true, title: "History", note: "Stored only on this device", bg: "#1F1F1F", rule: "#363636"}
            ]
        }
        function test_history_header_texts(data) {
            Tr.index = data.lang
            Theme.dark = data.dark
            const made = make_shell({active_mode: 1})
            const header = find(made.shell, "HistoryPageHeader").item
            const title = find(header, "title")
            const note = find(header, "note")
            compare(title.text, data.title)
            compare(note.text, data.note)
            compare(header.color, Qt.color(data.bg))
            compare(find(made.shell, "HistoryHeaderRule").item.color, Qt.color(data.rule))
            compare(title.mapToItem(header, 0, 0).x, 22)
            compare(note.mapToItem(header, 0, 0).x + note.width, header.width - 16)
        }

        function test_history_page_extent_check() {
            const made = make_shell({active_mode: 1, history_rows: rows([{id: "s1", title: "One"}])})
            const page = find(made.shell, "HistoryPage").item
            page.content_extent = page.available_extent
            verify(!page.extent_exceeded)
            page.content_extent = page.available_extent + 1
            verify(page.extent_exceeded)
            page.available_extent = page.content_extent + 10
            verify(!page.extent_exceeded)
        }

        function test_history_list_and_empty_state_swap() {
            const made = make_shell({active_mode: 1, history_search_text: "x"})
            const header = find(made.shell, "HistoryPageHeader").item
            verify(loaded(made.shell, "HistoryPage"))
            made.fake.history_search_text = ""
            verify(loaded(made.shell, "HistoryEmptyState"))
            verify(!loaded(made.shell, "HistoryPage"))
            verify(find(made.shell, "HistoryPageHeader").item === header)
        }
    }
}
