import QtQuick
import QtTest
import Orvane.Ui

// The empty history page: column geometry by page width, the button's width, look and
// activation, texts in both languages and themes.
Item {
    id: scene
    width: 1028
    height: 827

    Component {
        id: fake_component
        ShellFakeWindow {
            active_mode: 1
        }
    }
    Component {
        id: host_component
        FocusScope {
            property alias empty: empty
            width: scene.width
            height: scene.height
            focus: true
            Item {
                objectName: "before"
                activeFocusOnTab: true
                focus: true
            }
            HistoryEmptyState {
                id: empty
                width: parent.width
                height: parent.height
            }
        }
    }

    TestCase {
        name: "HistoryEmptyState"
        when: windowShown

        function make(width) {
            const fake = createTemporaryObject(fake_component, scene)
            const host = createTemporaryObject(host_component, scene)
            host.empty.window = fake
            host.empty.width = width
            return {fake: fake, empty: host.empty}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_column_geometry_data() {
            return [
                {tag: "narrow 300", width: 300, column: 236, x: 32},
                {tag: "exactly 424", width: 424, column: 360, x: 32},
                {tag: "wide 1028", width: 1028, column: 360, x: 334}
            ]
        }
        function test_column_geometry(data) {
            const made = make(data.width)
            const column = findChild(made.empty, "content_column")
            compare(column.width, data.column)
            compare(column.x, data.x)
            compare(column.y, 96)
            compare(findChild(made.empty, "title").height, 19.2)
            const explanation = findChild(made.empty, "explanation")
            const row = findChild(made.empty, "button_row")
            compare(explanation.y, 67.2)
            compare(row.y, 83.2 + explanation.height)
        }

        function test_narrow_column_wraps_the_explanation_into_more_lines() {
            Tr.index = 1
            const wide = make(1028)
            const narrow = make(300)
            verify(findChild(narrow.empty, "explanation").line_count > findChild(wide.empty, "explanation").line_count)
        }

        function test_texts_and_colours_data() {
            return [
                {tag: "zh light", lang: 0, dark: false, title: "还没有会话记录", button: "开始会议翻译", bg: "#FAFAFA", fill: "#FFFFFF", border: "#E5E5E5"},
                {tag: "en dark", lang: 1, dark: true, title: "No sessions yet", button: "Start meeting translation", bg: "#1F1F1F", fill: "#2A2A2A", border: "#363636"}
            ]
        }
        function test_texts_and_colours(data) {
            Tr.index = data.lang
            Theme.dark = data.dark
            const made = make(1028)
            compare(findChild(made.empty, "title").text, data.title)
            const button = findChild(made.empty, "start_button")
            compare(button.text, data.button)
            compare(button.Accessible.name, data.button)
            compare(made.empty.color, Qt.color(data.bg))
            const body = findChild(button, "background")
            compare(body.color, Qt.color(data.fill))
            compare(body.border.color, Qt.color(data.border))
            compare(button.height, 39)
            // Centred in its row, L + 60 wide.
            compare(button.x, (360 - button.width) / 2)
            verify(findChild(button, "glyph").visible)
        }

        function test_button_width_follows_the_language() {
            const made = make(1028)
            const button = findChild(made.empty, "start_button")
            const chinese = button.width
            Tr.index = 1
            verify(button.width > chinese)
            compare(button.x, (360 - button.width) / 2)
        }

        function test_click_opens_meeting_translation_without_focus() {
            const made = make(1028)
            const button = findChild(made.empty, "start_button")
            mouseClick(button)
            compare(made.fake.active_mode, 0)
            verify(!button.activeFocus)
            compare(made.fake.calls, [])
        }

        function test_keys_on_the_focused_button_data() {
            return [
                {tag: "return", key: Qt.Key_Return, mode: 0},
                {tag: "space", key: Qt.Key_Space, mode: 0},
                {tag: "letter", key: Qt.Key_B, mode: 1}
            ]
        }
        function test_keys_on_the_focused_button(data) {
            const made = make(1028)
            const button = findChild(made.empty, "start_button")
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus)
            verify(findChild(button, "focus_ring").visible)
            keyClick(data.key)
            compare(made.fake.active_mode, data.mode)
        }
    }
}
