import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "VoiceNotice"
        when: windowShown

        Component {
            id: notice_component
            VoiceNotice {
                width: 632
            }
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        // The nine notices: text by language, tone colours by theme, size.
        function test_notices_data() {
            const muted = ["#6B6B6B", "#A1A1A1"]
            const danger = ["#DC2626", "#F06363"]
            const warning = ["#7F6423", "#E8C14A"]
            return [
                {tag: "local voices only", notice: "local_voices_only", size: 14, colours: warning,
                 zh: "当前仅显示本机音色；使用服务时请在翻译设置中配置 API key。",
                 en: "Only locally saved voices are shown. Configure the service API key before using translation."},
                {tag: "manager error", notice: "manager_error", message: "查询音色超时", size: 12, colours: danger,
                 zh: "查询音色超时", en: "查询音色超时"},
                {tag: "query result 1", notice: "query_result", code: 1, size: 12, colours: muted,
                 zh: "音色已同步", en: "Voices synced"},
                {tag: "query result 6", notice: "query_result", code: 6, size: 12, colours: muted,
                 zh: "已保存音色选择", en: "Voice selection saved"},
                {tag: "change locked", notice: "change_locked", size: 12, colours: muted,
                 zh: "翻译中不能更改音色，请先停止翻译", en: "Stop translation before changing voices"},
                {tag: "microphone unavailable", notice: "microphone_unavailable", size: 12, colours: muted,
                 zh: "请在音频设置中选择可用的物理麦克风，也可直接选择 WAV 文件。",
                 en: "Select an available physical microphone in audio settings, or choose a WAV file."},
                {tag: "reference error 9", notice: "reference_error", code: 9, size: 12, colours: danger,
                 zh: "无法打开所选麦克风，请检查音频设置", en: "Unable to open the selected microphone. Check audio settings"},
                {tag: "reference error 15 is empty", notice: "reference_error", code: 15, size: 12, colours: danger, zh: "", en: ""},
                {tag: "preview text hint", notice: "preview_text_hint", size: 12, colours: muted,
                 zh: "试听文本用于生成效果示例，需与所选语言一致；它不是录音逐字稿，也可以留空。",
                 en: "Preview text generates a sample and must use the selected language. It is separate from the recording transcript and can be empty."},
                {tag: "creation status 1", notice: "creation_status", code: 1, size: 12, colours: muted,
                 zh: "槽位尚未创建音色", en: "No voice has been created in this slot"},
                {tag: "creation status 2", notice: "creation_status", code: 2, size: 12, colours: muted,
                 zh: "音色已就绪并保存，请到音色库选择使用", en: "Voice ready and saved. Select it in your voice library."},
                {tag: "creation error 13", notice: "creation_error", code: 13, size: 12, colours: danger,
                 zh: "请输入显示名称，最多 80 字符，不含控制字符",
                 en: "Enter a display name of up to 80 characters without control characters"},
                {tag: "creation error 13 with detail", notice: "creation_error", code: 13, detail: "HTTP 500", size: 12,
                 colours: danger, zh: "请输入显示名称，最多 80 字符，不含控制字符 · HTTP 500",
                 en: "Enter a display name of up to 80 characters without control characters · HTTP 500"},
                {tag: "creation error 10 with detail", notice: "creation_error", code: 10, detail: "HTTP 500", size: 12,
                 colours: danger, zh: "服务请求失败，请检查账号权限与配置 · HTTP 500",
                 en: "Service request failed. Check account permissions and settings. · HTTP 500"}
            ]
        }
        function test_notices(data) {
            const notice = createTemporaryObject(notice_component, scene, {
                notice: data.notice, code: data.code || 0, message: data.message || "", detail: data.detail || ""})
            compare(notice.text, data.zh)
            compare(notice.Accessible.name, data.zh)
            Tr.index = 1
            compare(notice.text, data.en)
            Tr.index = 2
            compare(notice.text, data.zh)
            compare(notice.font_size, data.size)
            compare(notice.color, Qt.color(data.colours[0]))
            Theme.dark = true
            compare(notice.color, Qt.color(data.colours[1]))
            compare(notice.wrap, Text.WordWrap)
            compare(notice.show_caret, false)
        }

        function test_long_text_wraps_and_grows() {
            const notice = createTemporaryObject(notice_component, scene, {notice: "manager_error", message: "short"})
            const one_line = notice.height
            notice.message = "A long notice that wraps over several lines of the column. ".repeat(10)
            verify(notice.height >= 3 * one_line)
            verify(notice.line_count >= 3)
        }

        function test_a_message_of_spaces_keeps_a_line() {
            const notice = createTemporaryObject(notice_component, scene, {notice: "manager_error", message: "   "})
            verify(notice.height > 0)
            compare(notice.text, "   ")
        }

        function test_markup_is_shown_as_text() {
            const notice = createTemporaryObject(notice_component, scene, {notice: "creation_error", code: 10,
                                                                           detail: "<b>HTTP 500</b>"})
            compare(notice.text_format, Text.PlainText)
        }
    }
}
