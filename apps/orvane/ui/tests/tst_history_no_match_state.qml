import QtQuick
import QtTest
import Orvane.Ui

// The no-match notice: the quoted search text as written, its wrapping and the notice height,
// Clear search by pointer and keys, the Tab-only ring, the hover tint and the theme colours.
Item {
    id: scene
    width: 400
    height: 400

    Component {
        id: fake_component
        HistoryFakeWindow {}
    }
    Component {
        id: host_component
        FocusScope {
            property alias notice: notice
            property alias field: field
            width: scene.width
            height: scene.height
            focus: true
            TextField {
                id: field
                width: 275
                height: 39
            }
            HistoryNoMatchState {
                id: notice
                y: 63
                search_field: field
            }
        }
    }

    TestCase {
        name: "HistoryNoMatchState"
        when: windowShown

        function make(search) {
            const fake = createTemporaryObject(fake_component, scene)
            fake.history_search_text = search
            const host = createTemporaryObject(host_component, scene)
            host.notice.window = fake
            return {fake: fake, host: host, notice: host.notice}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_the_search_text_is_quoted_exactly_data() {
            return [
                {tag: "zh", index: 0, search: "abc", text: "没有与“abc”匹配的记录"},
                {tag: "en", index: 1, search: "abc", text: "No records match “abc”"},
                {tag: "other index", index: 7, search: "abc", text: "没有与“abc”匹配的记录"},
                {tag: "spaces kept", index: 1, search: "  a b ", text: "No records match “  a b ”"},
                {tag: "empty", index: 1, search: "", text: "No records match “”"},
                {tag: "quotes", index: 1, search: "“x”", text: "No records match ““x””"},
                {tag: "replacement patterns stay literal", index: 1, search: "$& $1 $$", text: "No records match “$& $1 $$”"},
                {tag: "markup stays text", index: 1, search: "<b>x</b>", text: "No records match “<b>x</b>”"}
            ]
        }
        function test_the_search_text_is_quoted_exactly(data) {
            Tr.index = data.index
            const made = make(data.search)
            const message = findChild(made.notice, "message")
            compare(message.text, data.text)
            compare(message.text_format, Text.PlainText)
        }

        function test_a_long_search_wraps_and_the_notice_grows_with_it() {
            Tr.index = 1
            const made = make("short")
            const message = findChild(made.notice, "message")
            const button = findChild(made.notice, "clear_button")
            compare([message.x, message.y, message.width], [18, 16, 263])
            const one_line = message.height
            compare(made.notice.height, one_line + 58)
            compare(button.y, one_line + 16)
            compare(button.height, 26)
            made.fake.history_search_text = "a very long search text that will not fit on a single line of the notice at all"
            verify(message.line_count >= 3)
            verify(message.height > one_line)
            compare(made.notice.height, message.height + 58)
            compare(button.y, message.height + 16)
        }

        function test_clear_search_by_pointer_and_keys_data() {
            return [{tag: "click"}, {tag: "return"}, {tag: "space"}]
        }
        function test_clear_search_by_pointer_and_keys(data) {
            const made = make("zz")
            const button = findChild(made.notice, "clear_button")
            if (data.tag === "click") {
                mouseClick(button)
                verify(!button.activeFocus)
            } else {
                made.host.field.focus_input()
                keyClick(Qt.Key_Tab)
                verify(button.activeFocus)
                verify(findChild(button, "focus_ring"))
                keyClick(data.tag === "return" ? Qt.Key_Return : Qt.Key_Space)
            }
            compare(made.fake.calls, ['filter_history("")'])
            compare(made.fake.history_search_text, "")
            verify(made.host.field.has_focus)
        }

        function test_other_keys_are_not_taken() {
            const made = make("zz")
            const button = findChild(made.notice, "clear_button")
            button.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(made.fake.calls, [])
        }

        function test_colours_follow_the_theme_data() {
            return [
                {tag: "light", dark: false, message: "#6b6b6b", label: "#2f6feb", hover: "#1a2f6feb"},
                {tag: "dark", dark: true, message: "#a1a1a1", label: "#5a8cf0", hover: "#1a5a8cf0"}
            ]
        }
        function test_colours_follow_the_theme(data) {
            Theme.dark = data.dark
            const made = make("zz")
            const button = findChild(made.notice, "clear_button")
            compare(String(findChild(made.notice, "message").color), data.message)
            compare(String(button.label_color), data.label)
            compare(String(button.fill_color), "#00000000")
            mouseMove(button, 5, 5)
            compare(String(button.fill_color), data.hover)
            mousePress(button, 5, 5)
            compare(String(button.fill_color), data.hover)
            mouseRelease(button, 5, 5)
        }

        function test_the_button_is_its_label_with_ten_pixels_each_side() {
            Tr.index = 1
            const made = make("zz")
            const button = findChild(made.notice, "clear_button")
            compare(button.text, "Clear search")
            compare(button.x, 18)
            const label = findChild(button, "label")
            compare(button.width, label.implicitWidth + 20)
        }
    }
}
