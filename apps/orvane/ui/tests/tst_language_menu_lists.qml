import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 700

    // The main window as the language menu's pieces see it; window functions are recorded.
    QtObject {
        id: fake_window
        property bool language_menu_open: true
        property bool qwen_route_menu: false
        property int qwen_route_slot: 0
        property bool venue_language_menu: false
        property int language_menu_picker: 0
        property int language_menu_highlight: 0
        property real language_menu_scroll: 0
        property real language_menu_viewport_height: 134
        property real qwen_language_menu_y: 118
        property real language_menu_x: 335
        property var language_anchor_x: [400, 500, 600, 700]
        property var language_anchor_y: [100, 100, 150, 150]
        property var language_anchor_width: [120, 120, 120, 120]
        property var qwen_language_rows: ["中文", "English", "日本語"]
        property var qwen_route_indices: [2, 1, 1, 0]
        property var meeting_language_options: ListModel {}
        property var venue_language_rows: []
        property int venue_language_menu_index: 0
        property bool venue_running: false
        property bool translating: false
        property bool english_ui: false
        property bool meeting_language_options_ready: true
        property int meeting_source_index: 0
        property int meeting_language_position: 1
        property int direction_index: 0
        property int provider_index: 0
        property int venue_provider_index: 1
        property real session_content_x: 42
        property var calls: []
        function record(name, args) { calls = calls.concat([name + "(" + args.join(",") + ")"]) }
        function open_language_menu(slot) { record("open_language_menu", [slot]) }
        function select_language_row(index) { record("select_language_row", [index]) }
    }

    Component {
        id: menu_component
        LanguageMenu {
            width: 1000
            height: 700
            window: fake_window
            session_content_x: 42
            leading_column_width: 120
            language_menu_x_second: 495
            session_extra_width: 100
        }
    }
    Component {
        id: list_component
        LanguageMenuList { window: fake_window }
    }
    Component {
        id: card_component
        LanguageRouteCard { window: fake_window; window_width: 1000 }
    }

    // Chinese name, native name, English name, side values.
    function language(zh, native_name, en, source, target) {
        return { chinese_name: zh, code: "", english_name: en, native_name: native_name, source_row: source,
                 target_row: target }
    }
    function fill_languages(count) {
        const all = [language("中文", "中文", "Chinese", 0, 0), language("英语", "English", "English", 1, 1),
                     language("日语", "日本語", "Japanese", 2, -1), language("法语", "Français", "French", 3, 3)]
        fake_window.meeting_language_options.clear()
        for (let i = 0; i < count; ++i)
            fake_window.meeting_language_options.append(all[i % all.length])
    }

    TestCase {
        name: "LanguageMenuLists"
        when: windowShown

        function init() {
            Tr.index = 0
            Theme.dark = false
            Platform.windows = true
            fake_window.calls = []
            fake_window.qwen_route_menu = false
            fake_window.venue_language_menu = false
            fake_window.language_menu_picker = 0
            fake_window.language_menu_highlight = 0
            fake_window.language_menu_scroll = 0
            fake_window.translating = false
            fake_window.venue_running = false
            fake_window.english_ui = false
            fake_window.provider_index = 0
            fake_window.meeting_language_options_ready = true
            fake_window.venue_language_rows = ["中文", "English"]
            fill_languages(4)
        }
        function cleanupTestCase() {
            Platform.windows = false
            Tr.index = 0
        }

        function test_hot_zone_geometry_data() {
            return [
                { tag: "picker in the middle", cx: 400, w: 120, cy: 300, x: 340, y: 282, width: 120 },
                { tag: "picker left of the limit", cx: 100, w: 120, cy: 300, x: 252, y: 282, width: 0 },
                { tag: "picker at the right edge", cx: 990, w: 40, cy: 50, x: 970, y: 32, width: 30 },
                { tag: "pickers not measured yet", cx: 0, w: 0, cy: 0, x: 252, y: -18, width: 0 },
            ]
        }
        function test_hot_zone_geometry(data) {
            fake_window.language_anchor_x = [data.cx, 0, 0, 0]
            fake_window.language_anchor_width = [data.w, 0, 0, 0]
            fake_window.language_anchor_y = [data.cy, 0, 0, 0]
            fake_window.qwen_route_menu = true
            const menu = createTemporaryObject(menu_component, scene)
            const zone = findChild(menu, "hot_zone_0")
            verify(zone)
            compare(zone.x, data.x)
            compare(zone.y, data.y)
            compare(zone.width, data.width)
            compare(zone.height, 36)
        }

        function test_hot_zones_open_their_picker_and_exist_only_for_routes() {
            fake_window.language_anchor_x = [400, 550, 700, 850]
            fake_window.language_anchor_width = [120, 120, 120, 120]
            fake_window.language_anchor_y = [100, 100, 100, 100]
            fake_window.qwen_route_menu = true
            let menu = createTemporaryObject(menu_component, scene)
            mouseClick(menu, 560, 100)
            compare(fake_window.calls, ["open_language_menu(1)"])
            fake_window.qwen_route_menu = false
            menu = createTemporaryObject(menu_component, scene)
            compare(findChild(menu, "hot_zone_0"), null)
        }

        function test_route_card_place_data() {
            return [
                { tag: "under the picker", W: 1000, cx: 400, w: 120, x: 340 },
                { tag: "kept 8 px inside the right edge", W: 1000, cx: 980, w: 120, x: 732 },
                { tag: "never left of 260", W: 1000, cx: 100, w: 120, x: 260 },
                { tag: "narrow window: the left limit wins", W: 500, cx: 400, w: 120, x: 260 },
            ]
        }
        function test_route_card_place(data) {
            fake_window.language_anchor_x = [data.cx, 0, 0, 0]
            fake_window.language_anchor_width = [data.w, 0, 0, 0]
            fake_window.qwen_route_slot = 0
            const card = createTemporaryObject(card_component, scene, { window_width: data.W })
            compare(card.x, data.x)
            compare(card.y, fake_window.qwen_language_menu_y)
            compare(card.width, 260)
        }

        function test_route_card_rows_selection_and_click() {
            fake_window.qwen_language_rows = ["中文", "English", "日本語", "한국어", "Français"]
            fake_window.language_menu_viewport_height = 5 * 40 + 14
            fake_window.qwen_route_slot = 0
            fake_window.language_menu_highlight = 2
            const card = createTemporaryObject(card_component, scene)
            compare(card.height, 214)
            const list = card.list
            compare(list.row_count, 5)
            compare(list.height, 200)
            const row = findChild(list, "row_2")
            verify(row.selected)
            verify(row.highlighted)
            verify(!findChild(list, "row_1").selected)
            mouseClick(findChild(list, "row_4"))
            compare(fake_window.calls, ["select_language_row(4)"])
        }

        function test_route_card_follows_the_window_offset() {
            fake_window.qwen_language_rows = Array.from({ length: 20 }, (_, i) => "L" + i)
            fake_window.language_menu_viewport_height = 420
            fake_window.language_menu_highlight = 0
            const card = createTemporaryObject(card_component, scene)
            fake_window.language_menu_scroll = -234
            compare(card.list.scroll_offset, -234)
            card.list.scroll_offset = -40
            compare(fake_window.language_menu_scroll, -40)
        }

        // The row heights: 40 for one line, 55 with the interface's name, 36 more for row 2.
        function test_meeting_row_heights_data() {
            return [
                { tag: "chinese ui: same names", english: false, row: 0, height: 40, note: "" },
                { tag: "chinese ui: other name", english: false, row: 1, height: 55, note: "英语" },
                { tag: "chinese ui: row 2", english: false, row: 2, height: 91, note: "日语" },
                { tag: "english ui: same names", english: true, row: 1, height: 40, note: "" },
                { tag: "english ui: row 2", english: true, row: 2, height: 91, note: "Japanese" },
                { tag: "english ui: row 3", english: true, row: 3, height: 55, note: "French" },
            ]
        }
        function test_meeting_row_heights(data) {
            fake_window.english_ui = data.english
            const list = createTemporaryObject(list_component, scene)
            const row = findChild(list, "meeting_row_" + data.row)
            compare(row.height, data.height)
            compare(row.note, data.note)
            compare(findChild(row, "more_languages_divider").active, data.row === 2)
            compare(findChild(row, "more_languages_heading").active, data.row === 2)
        }

        function test_two_rows_show_no_heading() {
            fill_languages(2)
            const list = createTemporaryObject(list_component, scene)
            for (let i = 0; i < 2; ++i)
                verify(!findChild(findChild(list, "meeting_row_" + i), "more_languages_heading").active)
        }

        function test_heading_text_data() {
            return [{ tag: "chinese", index: 0, text: "更多语言" }, { tag: "english", index: 1, text: "More languages" },
                    { tag: "other index", index: 2, text: "更多语言" }]
        }
        function test_heading_text(data) {
            Tr.index = data.index
            const list = createTemporaryObject(list_component, scene)
            compare(findChild(list, "more_languages_text").text, data.text)
        }

        function test_titles_and_notes_data() {
            return [
                { tag: "meeting, my side, chinese", venue: false, side: 0, tr: 0, title: "我说的语言",
                  note: "选了对面正在用的语言时，两边会自动互换。实际可用的语言以所选翻译服务为准。" },
                { tag: "meeting, their side, english", venue: false, side: 1, tr: 1, title: "Language they speak",
                  note: "Picking the other side's language swaps the two. Available languages depend on the selected service." },
                { tag: "venue, speech, chinese", venue: true, side: 0, tr: 0, title: "现场发言的语言",
                  note: "实际可用的语言以所选口译服务与音色为准。" },
                { tag: "venue, playback, english", venue: true, side: 1, tr: 1, title: "Speaker playback language",
                  note: "Available languages depend on the selected interpretation service and voice." },
            ]
        }
        function test_titles_and_notes(data) {
            Tr.index = data.tr
            fake_window.venue_language_menu = data.venue
            fake_window.language_menu_picker = data.side
            fake_window.venue_language_rows = ["中文", "English"]
            const list = createTemporaryObject(list_component, scene)
            compare(findChild(list, "heading").text, data.title)
            compare(findChild(list, "note").text, data.note)
        }

        // The hint follows the service of the list's mode.
        function test_model_hint_data() {
            return [
                { tag: "meeting, first service", venue: false, provider: 0, venue_provider: 1, shown: true },
                { tag: "meeting, other service", venue: false, provider: 2, venue_provider: 0, shown: false },
                { tag: "venue, first service", venue: true, provider: 2, venue_provider: 0, shown: true },
                { tag: "venue, other service", venue: true, provider: 0, venue_provider: 1, shown: false },
            ]
        }
        function test_model_hint(data) {
            fake_window.venue_language_menu = data.venue
            fake_window.provider_index = data.provider
            fake_window.venue_provider_index = data.venue_provider
            const list = createTemporaryObject(list_component, scene)
            const hint = findChild(list, "model_hint")
            compare(hint.active, data.shown)
            // The hint adds 4 px of spacing and its own height to the card.
            const before = list.height
            shown_hint_height = hint.item ? hint.item.height : 0
            fake_window.provider_index = data.shown ? 5 : 0
            fake_window.venue_provider_index = data.shown ? 5 : 0
            compare(hint.active, !data.shown)
            if (data.shown) {
                tryCompare(list, "height", before - 4 - shown_hint_height)
            } else {
                tryVerify(() => hint.item && hint.item.height > 0)
                tryCompare(list, "height", before + 4 + hint.item.height)
            }
        }
        property real shown_hint_height: 0

        function test_layout_fits_or_scrolls() {
            fake_window.venue_language_menu = true
            fake_window.provider_index = 1
            fake_window.venue_provider_index = 1
            fake_window.venue_language_rows = ["a", "b", "c"]
            const list = createTemporaryObject(list_component, scene)
            const footer = findChild(list, "footer")
            // Three venue rows: padding, heading, rows, footer, padding; nothing overflows.
            compare(list.content_height, 6 + 34 + 120 + footer.height + 6)
            compare(list.height, list.content_height + 14)
            verify(!list.content_overflows)
            compare(findChild(list, "venue_row_0").width, 246)
            compare(findChild(list, "venue_row_0").x, 6)
            compare(findChild(list, "heading").x, 10)
            // Twenty rows: the card stops at 580 and the rail takes 15 px.
            fake_window.venue_language_rows = Array.from({ length: 20 }, (_, i) => "L" + i)
            tryCompare(list, "height", 580)
            verify(list.content_overflows)
            const bar = findChild(list, "scroll_bar")
            verify(bar)
            compare(bar.mapToItem(list, 0, 0).x, 1 + 243)
            compare(findChild(list, "venue_row_0").width, 231)
        }

        // Content just fitting the 578 px visible area does not scroll; one pixel more does.
        function test_content_just_fitting() {
            fake_window.venue_language_menu = true
            fake_window.venue_provider_index = 1
            fake_window.venue_language_rows = []
            const list = createTemporaryObject(list_component, scene)
            const bare = list.content_height
            // Grow the footer's note until the content is 578, then 579.
            const note = findChild(list, "note")
            note.height = Qt.binding(() => 578 - (bare - note.implicitHeight))
            tryCompare(list, "content_height", 578)
            compare(list.height, 580)
            verify(!list.content_overflows)
            compare(findChild(list, "scroll_bar"), null)
            note.height = Qt.binding(() => 579 - (bare - note.implicitHeight))
            tryCompare(list, "content_height", 579)
            compare(list.height, 580)
            verify(list.content_overflows)
            verify(findChild(list, "scroll_bar"))
        }

        function test_without_the_windows_insets() {
            Platform.windows = false
            fake_window.venue_language_menu = true
            fake_window.venue_language_rows = Array.from({ length: 20 }, (_, i) => "L" + i)
            const list = createTemporaryObject(list_component, scene)
            compare(list.scroll_host.x, 7)
            compare(findChild(list, "venue_row_0").x, 0)
            compare(findChild(list, "venue_row_0").width, 246)
            compare(findChild(list, "scroll_bar"), null)
            compare(findChild(list, "heading").mapToItem(list, 0, 0).x, 17)
        }

        function test_meeting_row_states_data() {
            return [
                { tag: "catalogue: my side's current row", ready: true, side: 0, translating: false, row: 0,
                  selected: true, enabled: true, highlight: 0, highlighted: true },
                { tag: "catalogue: their side's current row", ready: true, side: 1, translating: false, row: 1,
                  selected: true, enabled: true, highlight: 3, highlighted: false },
                { tag: "no side value: disabled, never highlighted", ready: true, side: 1, translating: false, row: 2,
                  selected: false, enabled: false, highlight: 2, highlighted: false },
                { tag: "translating: every row disabled", ready: true, side: 0, translating: true, row: 0,
                  selected: true, enabled: false, highlight: 0, highlighted: false },
                { tag: "directions: the direction's row", ready: false, side: 0, translating: false, row: 3,
                  selected: true, enabled: true, highlight: 0, highlighted: false },
                { tag: "directions: a missing side value is never current", ready: false, side: 1, translating: false,
                  row: 2, selected: false, enabled: false, highlight: 0, highlighted: false },
            ]
        }
        function test_meeting_row_states(data) {
            fake_window.meeting_language_options_ready = data.ready
            fake_window.language_menu_picker = data.side
            fake_window.translating = data.translating
            fake_window.language_menu_highlight = data.highlight
            fake_window.direction_index = data.ready ? 0 : 3
            fake_window.meeting_language_options.setProperty(2, "target_row", -1)
            const list = createTemporaryObject(list_component, scene)
            const row = findChild(findChild(list, "meeting_row_" + data.row), "language_row")
            compare(row.selected, data.selected)
            compare(row.enabled, data.enabled)
            compare(row.highlighted, data.highlighted)
        }

        function test_clicks_choose_rows() {
            Tr.index = 1
            fake_window.english_ui = true
            const list = createTemporaryObject(list_component, scene)
            mouseClick(findChild(findChild(list, "meeting_row_1"), "language_row"))
            compare(fake_window.calls, ["select_language_row(1)"])
            fake_window.venue_language_menu = true
            fake_window.venue_language_rows = ["中文", "English"]
            fake_window.venue_running = true
            const row = findChild(list, "venue_row_1")
            verify(!row.enabled)
            mouseClick(row)
            compare(fake_window.calls, ["select_language_row(1)"])
            fake_window.venue_running = false
            mouseClick(row)
            compare(fake_window.calls, ["select_language_row(1)", "select_language_row(1)"])
        }

        function test_scroll_offset_both_ways() {
            fill_languages(16)
            const list = createTemporaryObject(list_component, scene)
            verify(list.content_overflows)
            fake_window.language_menu_scroll = -100
            compare(list.scroll_host.value, -100)
            list.scroll_host.scroll_to(-40)
            compare(fake_window.language_menu_scroll, -40)
        }

        function test_theme_switch_recolours_the_divider() {
            const list = createTemporaryObject(list_component, scene)
            const row = findChild(list, "meeting_row_2")
            const divider = findChild(row, "more_languages_divider").item.children[0]
            compare(divider.color, Qt.color("#E5E5E5"))
            Theme.dark = true
            compare(divider.color, Qt.color("#363636"))
            compare(findChild(row, "more_languages_text").color, Qt.color("#A1A1A1"))
            Theme.dark = false
            compare(findChild(row, "more_languages_text").color, Qt.color("#6B6B6B"))
        }
    }
}
