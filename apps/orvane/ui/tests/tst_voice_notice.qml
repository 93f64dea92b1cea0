import QtQuick
import QtTest
import Orvane.Ui
import "../voice_rules.js" as VoiceRules

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "VoiceNotice"
        when: windowShown

        Component {
            id: notice_component
            VoiceNotice {}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_tones_data() {
            return [
                {tag: "muted", tone: "muted", light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "danger", tone: "danger", light: "#DC2626", dark: "#F06363"},
                {tag: "warning", tone: "warning", light: "#7F6423", dark: "#E8C14A"},
                {tag: "unknown reads muted", tone: "loud", light: "#6B6B6B", dark: "#A1A1A1"}
            ]
        }
        function test_tones(data) {
            const notice = createTemporaryObject(notice_component, scene, {tone: data.tone, text: "x", width: 632})
            compare(notice.color, Qt.color(data.light))
            Theme.dark = true
            compare(notice.color, Qt.color(data.dark))
            compare(notice.font_size, 12)
            compare(notice.wrap, Text.WordWrap)
            compare(notice.show_caret, false)
        }

        function test_long_text_wraps_and_grows() {
            const notice = createTemporaryObject(notice_component, scene, {width: 632, text: "short"})
            const one_line = notice.height
            notice.text = "A long notice that wraps over several lines of the column. ".repeat(10)
            verify(notice.height >= 3 * one_line)
            verify(notice.line_count >= 3)
        }

        function test_a_text_of_spaces_keeps_a_line() {
            const notice = createTemporaryObject(notice_component, scene, {width: 632, text: "   "})
            verify(notice.height > 0)
            compare(notice.Accessible.name, "   ")
        }

        function test_markup_is_shown_as_text() {
            const notice = createTemporaryObject(notice_component, scene, {width: 632, text: "<b>HTTP 500</b>"})
            compare(notice.text_format, Text.PlainText)
        }

        // The error line of the voice creation wizard: the message, " · " and the detail.
        function test_creation_error_line_data() {
            return [
                {tag: "13 without detail en", code: 13, detail: "", lang: 1,
                 text: "Enter a display name of up to 80 characters without control characters"},
                {tag: "13 with detail en", code: 13, detail: "HTTP 500", lang: 1,
                 text: "Enter a display name of up to 80 characters without control characters · HTTP 500"},
                {tag: "13 with detail zh", code: 13, detail: "HTTP 500", lang: 0,
                 text: "请输入显示名称，最多 80 字符，不含控制字符 · HTTP 500"}
            ]
        }
        function test_creation_error_line(data) {
            Tr.index = data.lang
            const pair = VoiceRules.creation_error_text(data.code)
            const notice = createTemporaryObject(notice_component, scene, {
                width: 632, tone: "danger", text: VoiceRules.creation_error_line(Tr.t(pair[0], pair[1]), data.detail)})
            compare(notice.text, data.text)
        }

        function test_creation_status_notice_data() {
            return [
                {tag: "status 1", code: 1, lang: 0, text: "槽位尚未创建音色"},
                {tag: "status 3", code: 3, lang: 1, text: "Voice is training. You can close this page and query its status later."}
            ]
        }
        function test_creation_status_notice(data) {
            Tr.index = data.lang
            const pair = VoiceRules.creation_status_text(data.code)
            compare(Tr.t(pair[0], pair[1]), data.text)
        }
    }
}
