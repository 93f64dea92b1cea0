import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 500
    height: 300

    TestCase {
        id: test_case
        name: "TextField"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                property alias field: field
                property alias other: other
                width: 500
                height: 300
                Rectangle {
                    id: other
                    width: 10
                    height: 10
                    activeFocusOnTab: true
                }
                TextField {
                    id: field
                    x: 20
                    y: 20
                    width: 275
                }
                Rectangle {
                    objectName: "after"
                    y: 200
                    width: 10
                    height: 10
                    activeFocusOnTab: true
                }
            }
        }

        SignalSpy {
            id: edits
            signalName: "edited"
        }
        SignalSpy {
            id: accepts
            signalName: "accepted"
        }
        SignalSpy {
            id: tabs
            signalName: "tab_pressed"
        }

        function make(properties) {
            const host = createTemporaryObject(host_component, scene)
            for (const key in properties)
                host.field[key] = properties[key]
            edits.clear()
            edits.target = host.field
            accepts.clear()
            accepts.target = host.field
            tabs.clear()
            tabs.target = host.field
            return host
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_placeholder_shows_while_empty_also_focused() {
            const host = make({placeholder: "6 位验证码"})
            const placeholder = findChild(host.field, "placeholder")
            compare(placeholder.text, "6 位验证码")
            host.field.focus_input()
            verify(host.field.has_focus)
            compare(placeholder.text, "6 位验证码")
            keyClick(Qt.Key_A)
            compare(placeholder.text, "")
            compare(host.field.text, "a")
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "a")
            keyClick(Qt.Key_Backspace)
            compare(placeholder.text, "6 位验证码")
            compare(edits.count, 2)
        }

        function test_host_writes_are_not_edits() {
            const host = make({})
            host.field.text = "from the host"
            compare(host.field.input.text, "from the host")
            compare(edits.count, 0)
            host.field.set_text("")
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "")
            compare(host.field.text, "")
        }

        function test_paddings_data() {
            return [
                {tag: "plain", props: {}, left: 12, right: 12},
                {tag: "clearable empty", props: {clearable: true}, left: 12, right: 40},
                {tag: "search", props: {show_search_icon: true}, left: 34, right: 12},
                {tag: "both", props: {show_search_icon: true, clearable: true, text: "x"}, left: 34, right: 40}
            ]
        }

        function test_paddings(data) {
            const host = make(data.props)
            const input = host.field.input
            compare(input.parent.x, data.left)
            compare(input.width, 275 - data.left - data.right)
            compare(findChild(host.field, "placeholder").x, data.left)
        }

        function test_clear_button_needs_text() {
            const host = make({clearable: true})
            verify(!findChild(host.field, "clear_button"))
            host.field.text = "ab"
            verify(findChild(host.field, "clear_button"))
        }

        function test_clear_button_clears_once_and_focuses_the_input() {
            const host = make({clearable: true, show_search_icon: true, height: 39, text: "ab"})
            host.other.forceActiveFocus()
            const clear = findChild(host.field, "clear_button")
            compare(clear.Accessible.name, "清除搜索")
            const at = clear.mapToItem(host.field, 0, 0)
            compare(at.x, 241)
            compare(at.y, 4)
            const glyph = findChild(clear, "glyph")
            waitForRendering(host.field)
            const glyph_at = glyph.mapToItem(host.field, 0, 0)
            compare(glyph_at.x, 247)
            compare(glyph_at.y, 10)
            const search = findChild(host.field, "search_glyph")
            compare(search.mapToItem(host.field, 0, 0).x, 12)
            compare(search.mapToItem(host.field, 0, 0).y, 11.5)
            compare(search.width, 16)
            compare(search.color, Qt.color("#6B6B6B"))
            mouseClick(clear)
            compare(host.field.text, "")
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "")
            verify(host.field.has_focus)
            tryVerify(() => !findChild(host.field, "clear_button"))
        }

        function test_clear_button_label_follows_the_language() {
            const host = make({clearable: true, text: "ab"})
            const clear = findChild(host.field, "clear_button")
            Tr.index = 1
            compare(clear.Accessible.name, "Clear search")
            Tr.index = 3
            compare(clear.Accessible.name, "清除搜索")
        }

        function test_clear_button_keys() {
            const host = make({clearable: true, text: "ab"})
            const clear = findChild(host.field, "clear_button")
            clear.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Left)
            compare(host.field.text, "ab")
            keyClick(Qt.Key_Return)
            compare(host.field.text, "")
            compare(edits.count, 1)
            verify(host.field.has_focus)
        }

        function test_error_line() {
            const host = make({})
            const box = findChild(host.field, "box")
            compare(host.field.height, 38)
            host.field.error_text = "密钥无效"
            compare(host.field.height, 58)
            compare(box.height, 38)
            compare(box.y, 0)
            compare(box.border.color, Qt.color("#DC2626"))
            const line = findChild(host.field, "error_line")
            verify(line)
            compare(line.text, "密钥无效")
            compare(line.height, 15)
            compare(line.color, Qt.color("#DC2626"))
            const at = line.mapToItem(host.field, 0, 0)
            compare(at.y, 43)
            compare(at.x, (275 - line.width) / 2)
            host.field.error_text = ""
            compare(host.field.height, 38)
            compare(box.border.color, Qt.color("#E5E5E5"))
        }

        function test_wide_error_line_overhangs_both_edges() {
            const host = make({width: 40, error_text: "这是一条比输入框宽得多的错误说明"})
            const line = findChild(host.field, "error_line")
            verify(line.width > 40)
            compare(line.mapToItem(host.field, 0, 0).x, (40 - line.width) / 2)
        }

        function test_error_wins_over_focus_and_the_ring_still_shows() {
            const host = make({error_text: "x"})
            const box = findChild(host.field, "box")
            const ring = findChild(host.field, "focus_ring")
            verify(!ring.visible)
            host.field.focus_input()
            verify(ring.visible)
            compare(box.border.color, Qt.color("#DC2626"))
            host.field.error_text = ""
            compare(box.border.color, Qt.color("#2F6FEB"))
            compare(ring.x, -3)
            compare(ring.y, -3)
            compare(ring.width, 281)
            compare(ring.height, 44)
            compare(ring.border.color, Qt.color("#4D2F6FEB"))
            Theme.dark = true
            compare(box.border.color, Qt.color("#5A8CF0"))
            compare(box.color, Qt.color("#2A2A2A"))
            compare(ring.border.color, Qt.color("#4D5A8CF0"))
            compare(host.field.input.color, Qt.color("#ECECEC"))
            host.other.forceActiveFocus()
            verify(!ring.visible)
            compare(box.border.color, Qt.color("#363636"))
        }

        function test_enter_accepts_a_single_line() {
            const host = make({text: "abc"})
            host.field.focus_input()
            keyClick(Qt.Key_Return)
            compare(accepts.count, 1)
            compare(accepts.signalArguments[0][0], "abc")
        }

        function test_multiline() {
            const host = make({multiline: true})
            compare(host.field.height, 96)
            const input = host.field.input
            compare(input.parent.y, 8)
            compare(input.height, 80)
            compare(input.wrapMode, TextEdit.WordWrap)
            host.field.focus_input()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_B)
            compare(accepts.count, 0)
            compare(host.field.text, "a\nb")
        }

        function test_selection_offsets_are_utf8_data() {
            return [
                {tag: "ascii", text: "hello", start: 1, end: 3, selected: "el"},
                {tag: "inside a character moves forward", text: "a中b", start: 2, end: 5, selected: "b"},
                {tag: "on boundaries", text: "a中b", start: 1, end: 4, selected: "中"},
                {tag: "past the end", text: "a中b", start: 0, end: 99, selected: "a中b"},
                {tag: "four-byte character", text: "x😀y", start: 1, end: 5, selected: "😀"},
                {tag: "negative start", text: "abc", start: -4, end: 1, selected: "a"}
            ]
        }

        function test_selection_offsets_are_utf8(data) {
            const host = make({text: data.text})
            host.field.set_selection_offsets(data.start, data.end)
            compare(host.field.input.selectedText, data.selected)
            compare(host.field.input.cursorPosition, host.field.input.selectionEnd)
        }

        function test_handle_tab() {
            const host = make({handle_tab: true})
            host.field.focus_input()
            keyClick(Qt.Key_Tab)
            compare(tabs.count, 1)
            compare(tabs.signalArguments[0][0], false)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            compare(tabs.count, 2)
            compare(tabs.signalArguments[1][0], true)
            verify(host.field.has_focus)
        }

        function test_tab_moves_on_without_handle_tab() {
            const host = make({})
            host.field.focus_input()
            keyClick(Qt.Key_Tab)
            compare(tabs.count, 0)
            verify(!host.field.has_focus)
        }

        function test_read_only_refuses_typing() {
            const host = make({read_only: true, text: "fixed"})
            host.field.focus_input()
            keyClick(Qt.Key_A)
            compare(host.field.text, "fixed")
            compare(edits.count, 0)
        }

        function test_password_masks_and_reports_no_text() {
            const host = make({password: true, text: "sk-123", accessible_label: "API key"})
            verify(host.field.input.displayText !== "sk-123")
            compare(host.field.input.echoMode, TextInput.Password)
            // The masked node stands for the input; it holds the masked text only.
            const node = findChild(host.field, "masked_node")
            verify(node.visible)
            compare(node.name, "API key")
            verify(node.value !== "sk-123")
            mouseClick(host.field)
            verify(host.field.has_focus)
            keyClick(Qt.Key_X)
            compare(host.field.text, "sk-123x")
        }
    }
}
