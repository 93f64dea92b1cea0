import QtQuick
import QtTest
import Orvane.Ui
import "../settings/service/service_page_rules.js" as Rules

TestCase {
    name: "ServicePageRules"

    RowList {
        id: flags
        values: [false, true, false, false]
    }

    function test_option_list_height_data() {
        return [
            {tag: "no languages: the two fixed choices", rows: 0, height: 82},
            {tag: "one language", rows: 1, height: 48},
            {tag: "seven languages fit", rows: 7, height: 288},
            {tag: "eight languages stop at 320", rows: 8, height: 320},
            {tag: "twenty languages", rows: 20, height: 320}
        ]
    }

    function test_option_list_height(data) {
        compare(Rules.option_list_height(data.rows), data.height)
    }

    function test_hint_area_height() {
        compare(Rules.hint_area_height("", 18), 0)
        compare(Rules.hint_area_height("Choose another model if you need other languages.", 36), 53)
    }

    function test_text_row_height_data() {
        return [
            {tag: "no second text: the 30 px button sets it", second: 0, control: 30, divider: 1, height: 55},
            {tag: "one 18 px line", second: 18, control: 30, divider: 1, height: 66},
            {tag: "note row without divider", second: 36, control: 30, divider: 0, height: 83},
            {tag: "three lines beside the button", second: 54, control: 30, divider: 1, height: 102}
        ]
    }

    function test_text_row_height(data) {
        compare(Rules.text_row_height(data.second, data.control, data.divider), data.height)
    }

    function test_note_row_height_data() {
        return [
            {tag: "one 18 px line", note: 18, height: 42},
            {tag: "two lines", note: 36, height: 60},
            {tag: "no note", note: 0, height: 24}
        ]
    }

    function test_note_row_height(data) {
        compare(Rules.note_row_height(data.note), data.height)
    }

    function test_key_state_data() {
        return [
            {tag: "saved to the key file", status: "已保存到本机文件", flags: [false, false, false, false], service: 0, state: "saved"},
            {tag: "kept for this run", status: "仅本次运行可用 · 保存失败", flags: [], service: 0, state: "run_only"},
            {tag: "empty status, the service's flag", status: "", flags: [false, true, false, false], service: 1, state: "configured"},
            {tag: "empty status, another service", status: "", flags: [false, true, false, false], service: 2, state: "missing"},
            {tag: "past a two-entry list", status: "", flags: [true, true], service: 2, state: "missing"},
            {tag: "start-up text falls through", status: "未配置密钥", flags: [true, false, false, false], service: 0, state: "configured"},
            {tag: "English text is not a save result", status: "Saved on this device", flags: [false, false, false, false], service: 0, state: "missing"}
        ]
    }

    function test_key_state(data) {
        compare(Rules.key_state(data.status, data.flags, data.service), data.state)
    }

    function test_key_state_reads_row_lists() {
        compare(Rules.key_state("", flags, 1), "configured")
        compare(Rules.key_state("", flags, 3), "missing")
        compare(Rules.key_state("", null, 0), "missing")
    }

    function test_route_summary_data() {
        const names = ["Chinese", "English", "Japanese"]
        return [
            {tag: "composed, English", ready: true, mine: 0, theirs: 1, english: true,
             text: "I speak Chinese; they speak English. Both directions use translated speech."},
            {tag: "composed, Chinese", ready: true, mine: 2, theirs: 0, english: false,
             text: "我说Japanese，对方说Chinese；双向翻译并播报译声。"},
            {tag: "no language of mine", ready: true, mine: -1, theirs: 1, english: true,
             text: "I speak ; they speak English. Both directions use translated speech."},
            {tag: "index past the end", ready: true, mine: 0, theirs: 3, english: true,
             text: "I speak Chinese; they speak . Both directions use translated speech."},
            {tag: "fixed, direction 0", ready: false, direction: 0, english: true,
             text: "I speak Chinese and they hear English; they speak English and I get Chinese captions and voice"},
            {tag: "fixed, direction 1, Chinese", ready: false, direction: 1, english: false,
             text: "我说英语，对方听到中文；对方说中文，我看到英文字幕、听到英文译声"}
        ].map(c => Object.assign({names: names, mine: 0, theirs: 0, direction: 0}, c))
    }

    function test_route_summary(data) {
        compare(Rules.route_summary(data.ready, data.names, data.mine, data.theirs, data.english, data.direction), data.text)
    }

    function test_services_data() {
        return [
            {tag: "Doubao", service: 0, english: true, name: "Doubao Interpreter", model: "Doubao Simultaneous Interpretation 2.0", heading: "Doubao Interpreter settings"},
            {tag: "Qwen, Chinese", service: 3, english: false, name: "千问 Live", model: "千问 qwen3.8-livetranslate", heading: "千问 Live 设置"},
            {tag: "OpenAI", service: 2, english: false, name: "OpenAI Realtime", model: "OpenAI gpt-realtime-translate", heading: "OpenAI Realtime 设置"},
            {tag: "4", service: 4, english: true, name: "", model: "", heading: ""},
            {tag: "-1", service: -1, english: true, name: "", model: "", heading: ""}
        ]
    }

    function test_services(data) {
        compare(Rules.service_name(data.service, data.english), data.name)
        compare(Rules.service_model(data.service, data.english), data.model)
        compare(Rules.settings_heading(data.service, data.english), data.heading)
    }

    function test_row_heights() {
        compare(Rules.service_row_height(18, 0), 66)
        compare(Rules.service_row_height(18, 3), 65)
        compare(Rules.service_row_height(0, 3), 48)
        compare(Rules.workspace_row_height(0, 18), 66)
        compare(Rules.workspace_row_height(1, 18), 83)
        compare(Rules.workspace_row_height(2, 18), 83)
        compare(Rules.workspace_row_height(0, 54), 102)
        compare(Rules.dialog_card_height(3), 300)
        compare(Rules.dialog_card_height(0), 250)
    }

    function test_voice_value_data() {
        return [
            {tag: "a voice", index: 1, text: "VV"},
            {tag: "negative: the warning", index: -1, text: "gone"},
            {tag: "past the end: empty", index: 5, text: ""}
        ]
    }

    function test_voice_value(data) {
        compare(Rules.voice_value(data.index, ["Live clone", "VV"], "gone"), data.text)
    }

    function test_language_names() {
        const rows = [{chinese_name: "中文", english_name: "Chinese"}, {chinese_name: "英语", english_name: "English"}]
        compare(Rules.language_names(rows, true), ["Chinese", "English"])
        compare(Rules.language_names(rows, false), ["中文", "英语"])
        compare(Rules.language_names(null, true), [])
    }
}
