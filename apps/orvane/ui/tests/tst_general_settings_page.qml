import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 578
    height: 522

    TestCase {
        name: "GeneralSettingsPage"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {}
        }
        Component {
            id: page_component
            GeneralSettingsPage {
                width: scene.width
                height: scene.height
            }
        }
        Component {
            id: row_component
            SettingsRow {
                width: 400
                control_width: 60
                property alias control_item: control
                Item {
                    id: control
                    width: 60
                    height: 36
                }
            }
        }
        Component {
            id: info_component
            SettingsInfoRow {
                width: 400
            }
        }

        function make_page(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            return createTemporaryObject(page_component, scene, {window: window})
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
        }

        function test_language_choice_data() {
            return [
                {tag: "pick English", english: false, pick: "second", now: true, calls: ["set_ui_language(true)"]},
                {tag: "pick Chinese", english: true, pick: "first", now: false, calls: ["set_ui_language(false)"]},
                {tag: "English again", english: true, pick: "second", now: true, calls: []},
                {tag: "Chinese again", english: false, pick: "first", now: false, calls: []}
            ]
        }
        function test_language_choice(data) {
            const page = make_page({english_ui: data.english})
            const choice = findChild(page, "language_choice")
            mouseClick(findChild(choice, data.pick))
            compare(page.window.english_ui, data.now)
            compare(choice.value, data.now)
            compare(page.window.calls, data.calls)
            // Each language is always shown under its own name.
            compare([choice.first_label, choice.second_label], ["简体中文", "English"])
        }

        function test_theme_choice_data() {
            return [
                {tag: "pick dark", dark: false, pick: "second", now: true, calls: ["set_dark_mode(true)"]},
                {tag: "pick light", dark: true, pick: "first", now: false, calls: ["set_dark_mode(false)"]},
                {tag: "dark again", dark: true, pick: "second", now: true, calls: []}
            ]
        }
        function test_theme_choice(data) {
            Theme.dark = data.dark
            const page = make_page()
            const choice = findChild(page, "theme_choice")
            mouseClick(findChild(choice, data.pick))
            compare(Theme.dark, data.now)
            compare(choice.value, data.now)
            compare(page.window.calls, data.calls)
            compare(findChild(findChild(page, "theme_row"), "divider").color, data.now ? "#363636" : "#e5e5e5")
        }

        function test_texts_follow_the_language_data() {
            return [
                {tag: "chinese", lang: 0, theme: ["浅色", "深色"], start: "开始", version: "版本 0.1.0 · 设置文件"},
                {tag: "english", lang: 1, theme: ["Light", "Dark"], start: "Start", version: "Version 0.1.0 · Settings file"},
                {tag: "index 2", lang: 2, theme: ["浅色", "深色"], start: "开始", version: "版本 0.1.0 · 设置文件"}
            ]
        }
        function test_texts_follow_the_language(data) {
            Tr.index = data.lang
            const page = make_page({settings_file_path: "/home/u/.config/Orvane/settings.toml"})
            const choice = findChild(page, "theme_choice")
            compare([choice.first_label, choice.second_label], data.theme)
            compare(findChild(page, "start_button").text, data.start)
            compare(findChild(findChild(page, "version_row"), "info_subtitle").text,
                    data.version + "\n/home/u/.config/Orvane/settings.toml")
            compare(findChild(findChild(page, "version_row"), "info_title").text, "Orvane")
        }

        function test_version_line_before_the_path_is_known() {
            const page = make_page({settings_file_path: ""})
            const subtitle = findChild(findChild(page, "version_row"), "info_subtitle")
            compare(subtitle.text, "版本 0.1.0 · 设置文件\n")
            compare(subtitle.line_count, 2)
        }

        function test_start_runs_onboarding_again() {
            const page = make_page({onboarding_step: 3, onboarding_visible: false})
            const button = findChild(page, "start_button")
            mouseClick(button)
            compare(page.window.settings_open, false)
            compare(page.window.onboarding_step, 0)
            compare(page.window.onboarding_visible, true)
            compare(page.window.calls, [])
        }

        function test_start_button_keys_data() {
            return [
                {tag: "space", key: Qt.Key_Space, runs: true},
                {tag: "return", key: Qt.Key_Return, runs: true},
                {tag: "letter", key: Qt.Key_S, runs: false}
            ]
        }
        function test_start_button_keys(data) {
            const page = make_page()
            const button = findChild(page, "start_button")
            button.forceActiveFocus()
            keyClick(data.key)
            compare(page.window.onboarding_visible, data.runs)
        }

        function test_controls_end_flush_with_their_rows_data() {
            return [{tag: "chinese", lang: 0}, {tag: "english", lang: 1}]
        }
        function test_controls_end_flush_with_their_rows(data) {
            Tr.index = data.lang
            const page = make_page()
            for (const name of ["language_choice", "theme_choice", "start_button"]) {
                const control = findChild(page, name)
                const row = control.parent.parent
                compare(control.parent.x + control.width, row.width, name)
                compare(row.width, scene.width - 56, name)
            }
        }

        function test_setting_row_heights_data() {
            return [
                {tag: "choice row without description", description: "", control_height: 36, height: 61},
                {tag: "button row without description", description: "", control_height: 30, height: 55},
                {tag: "one-line description", description: "short", control_height: 36, height: 12 + 21 + 2 + 18 + 12 + 1}
            ]
        }
        function test_setting_row_heights(data) {
            const row = createTemporaryObject(row_component, scene,
                                              {description: data.description, control_height: data.control_height})
            compare(row.height, data.height)
            compare(findChild(row, "row_description").visible, data.description !== "")
            compare(row.control_item.parent.y, (row.height - 1 - data.control_height) / 2)
        }

        function test_long_title_elides_on_one_line() {
            const row = createTemporaryObject(row_component, scene,
                {title: "A very long title that is much wider than its text column can ever show in one line"})
            const title = findChild(row, "row_title")
            compare(title.width, 400 - 60 - 16)
            compare(title.height, 21)
            compare(row.height, 61)
            verify(title.content_width <= title.width)
        }

        function test_long_description_grows_the_row() {
            const row = createTemporaryObject(row_component, scene,
                {description: "word ".repeat(60)})
            const description = findChild(row, "row_description")
            verify(description.line_count > 1)
            compare(row.height, 12 + 21 + 2 + description.implicitHeight + 12 + 1)
        }

        function test_info_row_heights_data() {
            return [
                {tag: "with divider, no subtitle", subtitle: "", divider: true, height: 46},
                {tag: "without divider, no subtitle", subtitle: "", divider: false, height: 45},
                {tag: "two subtitle lines, no divider", subtitle: "a\nb", divider: false, height: 12 + 21 + 2 + 36 + 12}
            ]
        }
        function test_info_row_heights(data) {
            const row = createTemporaryObject(info_component, scene, {subtitle: data.subtitle, divider: data.divider})
            compare(row.height, data.height)
            compare(findChild(row, "divider").visible, data.divider)
        }

        function test_info_row_shows_markup_as_text() {
            const row = createTemporaryObject(info_component, scene, {subtitle: "<b>/tmp/x</b>"})
            compare(findChild(row, "info_subtitle").text_format, Text.PlainText)
        }

        function test_own_scroll_bar_when_content_overflows_data() {
            return [
                {tag: "tall page, custom bars", height: 700, custom: true, bar: false},
                {tag: "short page, custom bars", height: 300, custom: true, bar: true},
                {tag: "short page, toolkit bars", height: 300, custom: false, bar: false}
            ]
        }
        function test_own_scroll_bar_when_content_overflows(data) {
            Platform.windows = data.custom
            const window = createTemporaryObject(window_component, scene)
            const page = createTemporaryObject(page_component, scene, {window: window})
            page.height = data.height
            const host = page.scroll_host
            tryCompare(host, "scroll_bar_shown", data.bar)
            compare(page.row_width, scene.width - 56 - (data.bar ? 15 : 0))
            verify(host.content_height > 400)
        }

        // The bar sat at the page's width less 15 even where the page is narrower than 50 px.
        function test_own_scroll_bar_place_data() {
            return [
                {tag: "page of 578", width: 578, x: 563},
                {tag: "page of 50", width: 50, x: 35},
                {tag: "page of 30", width: 30, x: 35},
                {tag: "page of 0", width: 0, x: 35}
            ]
        }
        function test_own_scroll_bar_place(data) {
            Platform.windows = true
            const page = make_page()
            page.height = 200
            page.width = data.width
            const host = page.scroll_host
            tryCompare(host, "scroll_bar_shown", true)
            tryVerify(() => findChild(host, "scroll_bar") !== null)
            compare(findChild(host, "scroll_bar").mapToItem(page, 0, 0).x, data.x)
        }

        // Below 65 px the page keeps a 50 px column and takes the bar's 15 px from it; without
        // the bar the column is the page's, at least 50.
        function test_a_narrow_page_with_the_bar_data() {
            return [0, 20, 40, 50, 55, 64, 65, 66, 100, 578].map(width => ({tag: "width " + width, width: width}))
        }
        function test_a_narrow_page_with_the_bar(data) {
            Platform.windows = true
            const page = make_page()
            page.height = 120
            page.width = data.width
            const host = page.scroll_host
            tryCompare(host, "scroll_bar_shown", true)
            const column = Math.max(data.width, 50) - 15
            compare(page.content_width, column)
            compare(findChild(page, "general_column").width, column - 56)
            compare(findChild(page, "language_row").width, column - 56)
            tryVerify(() => findChild(host, "scroll_bar") !== null)
            compare(findChild(host, "scroll_bar").mapToItem(page, 0, 0).x, column)
            Platform.windows = false
            compare(page.content_width, Math.max(data.width, 50))
            compare(findChild(page, "general_column").width, Math.max(data.width, 50) - 56)
        }

        // The scene is the page of the smallest window (980 x 760): the rows fit with a short
        // settings path, a path that wraps onto three lines brings the page's own bar.
        function test_own_scroll_bar_in_the_smallest_window_data() {
            return [
                {tag: "short path", path: "C:\\Users\\Ana\\AppData\\Roaming\\Orvane\\settings.toml", bar: false},
                {tag: "long path", bar: true,
                 path: "/home/interpreter-team/Organisations/Example Conference Services/Shared Workstations/Booth 4/"
                       + "profiles/simultaneous-interpretation/.config/Orvane/settings.toml"}
            ]
        }
        function test_own_scroll_bar_in_the_smallest_window(data) {
            Platform.windows = true
            Tr.index = 1
            const page = make_page({settings_file_path: data.path})
            const host = page.scroll_host
            compare([page.width, page.height], [578, 522])
            tryCompare(host, "scroll_bar_shown", data.bar)
            if (!data.bar) {
                // A bar made while the page was still being laid out goes with the next events.
                tryVerify(() => findChild(host, "scroll_bar") === null)
                verify(host.content_height <= 522)
                return
            }
            const bar = findChild(host, "scroll_bar")
            verify(bar)
            compare(bar.mapToItem(page, 0, 0).x, 563)
            compare([bar.width, bar.height], [15, 522])
            compare(bar.maximum, host.content_height - 522)
            compare(page.row_width, 578 - 56 - 15)
            // The bar scrolls the page to its end and back.
            mouseClick(findChild(bar, "down_arrow"))
            compare(host.value, Math.max(-40, -bar.maximum))
            host.scroll_to(-bar.maximum)
            compare(bar.value, -bar.maximum)
        }
    }
}
