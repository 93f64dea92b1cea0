import QtQuick
import QtTest
import "../voices/voice_rules.js" as VoiceRules

TestCase {
    name: "VoiceRules"

    // The voice manager's Tab cycle: one row per (mode, zone, rows, enabled states, Shift).
    // Defaults: Qwen, zone 0, row 0 focused, 3 rows, no panel, idle, key configured, lookup
    // ready, prepare enabled, forward.
    function test_tab_move_data() {
        const close = {kind: "close"}
        const prepare = {kind: "prepare"}
        const row = (i) => ({kind: "row", row: i})
        const button = (i) => ({kind: "button", row: i})
        const stop = (n) => ({kind: "section", stop: n})
        return [
            {tag: "qwen close -> row 0", s: {}, move: row(0)},
            {tag: "qwen close -> prepare without rows", s: {rows: 0}, move: prepare},
            {tag: "qwen close -> close without rows, prepare disabled", s: {rows: 0, prepare_enabled: false}, move: close},
            {tag: "qwen close back -> close without rows, prepare disabled", s: {rows: 0, prepare_enabled: false}, back: true, move: close},
            {tag: "qwen close back -> prepare", s: {}, back: true, move: prepare},
            {tag: "qwen close back -> last row, prepare disabled", s: {prepare_enabled: false}, back: true, move: row(2)},
            {tag: "qwen row 0 -> row 1", s: {zone: 3}, move: row(1)},
            {tag: "qwen last row -> prepare", s: {zone: 3, focused_row: 2}, move: prepare},
            {tag: "qwen last row -> close, prepare disabled", s: {zone: 3, focused_row: 2, prepare_enabled: false}, move: close},
            {tag: "qwen row 1 back -> row 0", s: {zone: 3, focused_row: 1}, back: true, move: row(0)},
            {tag: "qwen row 0 back -> close", s: {zone: 3}, back: true, move: close},
            {tag: "qwen prepare -> close", s: {zone: 5}, move: close},
            {tag: "qwen prepare back -> last row", s: {zone: 5}, back: true, move: row(2)},
            {tag: "qwen prepare back without rows -> close", s: {zone: 5, rows: 0}, back: true, move: close},
            {tag: "qwen zone 2 back -> stop 1 with a key", s: {zone: 2}, back: true, move: stop(1)},
            {tag: "qwen zone 2 back -> close while querying", s: {zone: 2, querying: true}, back: true, move: close},
            {tag: "qwen zone 2 back -> close without a key", s: {zone: 2, key_configured: false}, back: true, move: close},
            {tag: "doubao close -> stop 1", s: {doubao: true}, move: stop(1)},
            {tag: "doubao stop 1 -> stop 2", s: {doubao: true, zone: 1}, move: stop(2)},
            {tag: "doubao stop 2 -> stop 3 when ready", s: {doubao: true, zone: 2}, move: stop(3)},
            {tag: "doubao stop 2 -> row 0 when not ready", s: {doubao: true, zone: 2, lookup_ready: false}, move: row(0)},
            {tag: "doubao stop 3 -> row 0", s: {doubao: true, zone: 3}, move: row(0)},
            {tag: "doubao stop 3 -> prepare without rows", s: {doubao: true, zone: 3, rows: 0}, move: prepare},
            {tag: "doubao row 0 back -> stop 3 when ready", s: {doubao: true, zone: 4}, back: true, move: stop(3)},
            {tag: "doubao row 0 back -> stop 2 when not ready", s: {doubao: true, zone: 4, lookup_ready: false}, back: true, move: stop(2)},
            {tag: "doubao last row -> prepare", s: {doubao: true, zone: 4, focused_row: 2}, move: prepare},
            {tag: "doubao stop 3 back -> stop 2", s: {doubao: true, zone: 3}, back: true, move: stop(2)},
            {tag: "doubao stop 2 back -> stop 1", s: {doubao: true, zone: 2}, back: true, move: stop(1)},
            {tag: "doubao stop 1 back -> close", s: {doubao: true, zone: 1}, back: true, move: close},
            {tag: "doubao prepare back without rows -> stop 3", s: {doubao: true, zone: 5, rows: 0}, back: true, move: stop(3)},
            {tag: "doubao close back without rows or prepare -> stop 2", s: {doubao: true, rows: 0, prepare_enabled: false, lookup_ready: false}, back: true, move: stop(2)},
            {tag: "panel cancel -> confirm", s: {zone: 99, pending: true}, move: stop(100)},
            {tag: "panel cancel back -> confirm", s: {zone: 99, pending: true}, back: true, move: stop(100)},
            {tag: "panel confirm -> cancel", s: {zone: 100, pending: true}, move: stop(99)},
            {tag: "panel cancel stays while translating", s: {zone: 99, pending: true, translating: true}, move: stop(99)},
            {tag: "panel cancel stays while querying", s: {zone: 99, pending: true, querying: true}, move: stop(99)},
            {tag: "panel shown, focus on a row -> cancel", s: {zone: 3, pending: true}, move: stop(99)},
            {tag: "panel shown, prepare focused -> close first", s: {zone: 5, pending: true}, move: close},
            // The rows' buttons: each row is the row, then its button while that can act.
            {tag: "row 0 -> its button", s: {zone: 3, buttons: [true, true, true]}, move: button(0)},
            {tag: "button 0 -> row 1", s: {zone: 3, on_button: true, buttons: [true, true, true]}, move: row(1)},
            {tag: "button 0 back -> row 0", s: {zone: 3, on_button: true, buttons: [true, true, true]}, back: true, move: row(0)},
            {tag: "row 1 back -> button 0", s: {zone: 3, focused_row: 1, buttons: [true, true, true]}, back: true, move: button(0)},
            {tag: "row 1 back -> row 0 whose button cannot act", s: {zone: 3, focused_row: 1, buttons: [false, true, true]},
             back: true, move: row(0)},
            {tag: "row 0 without a button -> row 1", s: {zone: 3, buttons: [false, true, true]}, move: row(1)},
            {tag: "last button -> prepare", s: {zone: 3, focused_row: 2, on_button: true, buttons: [true, true, true]},
             move: prepare},
            {tag: "last row -> its button before prepare", s: {zone: 3, focused_row: 2, buttons: [true, true, true]},
             move: button(2)},
            {tag: "prepare back -> last button", s: {zone: 5, buttons: [true, true, true]}, back: true, move: button(2)},
            {tag: "prepare back -> last row without a button", s: {zone: 5, buttons: [true, true, false]}, back: true,
             move: row(2)},
            {tag: "close back, prepare disabled -> last button", s: {prepare_enabled: false, buttons: [true, true, true]},
             back: true, move: button(2)},
            {tag: "close -> row 0, not its button", s: {buttons: [true, true, true]}, move: row(0)},
            {tag: "doubao button 0 back -> row 0", s: {doubao: true, zone: 4, on_button: true, buttons: [true]}, back: true,
             move: row(0)},
            {tag: "a button that stopped acting counts as its row", s: {zone: 3, on_button: true, buttons: [false, true, true]},
             move: row(1)},
            {tag: "panel shown, focus on a button -> cancel", s: {zone: 3, on_button: true, pending: true, buttons: [true]},
             move: stop(99)}
        ]
    }
    function test_tab_move(data) {
        const s = Object.assign({doubao: false, zone: 0, focused_row: 0, rows: 3, pending: false, querying: false,
                                 translating: false, key_configured: true, lookup_ready: true, prepare_enabled: true}, data.s)
        compare(VoiceRules.tab_move(s, !!data.back), data.move)
    }

    function test_arrow_row_data() {
        return [
            {tag: "down", row: 0, rows: 3, down: true, to: 1},
            {tag: "up", row: 2, rows: 3, down: false, to: 1},
            {tag: "up at the first row holds", row: 0, rows: 3, down: false, to: 0},
            {tag: "down at the last row holds", row: 2, rows: 3, down: true, to: 2},
            {tag: "one row", row: 0, rows: 1, down: true, to: 0},
            {tag: "a row past a shortened list comes back to the last", row: 6, rows: 3, down: false, to: 2},
            {tag: "no rows", row: 0, rows: 0, down: true, to: -1}
        ]
    }
    function test_arrow_row(data) {
        compare(VoiceRules.arrow_row(data.row, data.rows, data.down), data.to)
    }

    function test_query_result_text_data() {
        return [
            {tag: "1", code: 1, text: ["音色已同步", "Voices synced"]},
            {tag: "5", code: 5, text: ["音色尚不兼容当前同传模型", "This voice isn't compatible with the current translation model"]},
            {tag: "6", code: 6, text: ["已保存音色选择", "Voice selection saved"]},
            {tag: "100", code: 100, text: ["已保存音色选择", "Voice selection saved"]},
            {tag: "2.0000001 counts as 2", code: 2.0000001, text: ["音色尚未创建", "This voice hasn't been created"]}
        ]
    }
    function test_query_result_text(data) {
        compare(VoiceRules.query_result_text(data.code), data.text)
    }

    function test_reference_status_text_data() {
        return [
            {tag: "0", code: 0, text: ["", ""]},
            {tag: "1", code: 1, text: ["无法读取这个音频文件", "Unable to read this audio file"]},
            {tag: "14", code: 14, text: ["千问音频编码后的 Data URI 必须小于 10 MB", "The encoded Qwen audio Data URI must be smaller than 10 MB"]},
            {tag: "15", code: 15, text: ["", ""]}
        ]
    }
    function test_reference_status_text(data) {
        compare(VoiceRules.reference_status_text(data.code), data.text)
    }

    function test_creation_status_text_data() {
        return [
            {tag: "1", code: 1, text: ["槽位尚未创建音色", "No voice has been created in this slot"]},
            {tag: "2", code: 2, text: ["音色已就绪并保存，请到音色库选择使用", "Voice ready and saved. Select it in your voice library."]},
            {tag: "4", code: 4, text: ["音色训练失败；请检查参考音频", "Voice training failed. Check the reference audio."]},
            {tag: "9", code: 9, text: ["槽位尚未创建音色", "No voice has been created in this slot"]}
        ]
    }
    function test_creation_status_text(data) {
        compare(VoiceRules.creation_status_text(data.code), data.text)
    }

    function test_creation_error_text_data() {
        return [
            {tag: "0", code: 0, text: ["", ""]},
            {tag: "10", code: 10, text: ["服务请求失败，请检查账号权限与配置", "Service request failed. Check account permissions and settings."]},
            {tag: "13", code: 13, text: ["请输入显示名称，最多 80 字符，不含控制字符", "Enter a display name of up to 80 characters without control characters"]},
            {tag: "17", code: 17, text: ["试听文本可选，填写时须为 4–300 字符", "Preview text is optional; use 4–300 characters when provided"]},
            {tag: "19", code: 19, text: ["", ""]}
        ]
    }
    function test_creation_error_text(data) {
        compare(VoiceRules.creation_error_text(data.code), data.text)
    }

    function test_creation_error_line() {
        compare(VoiceRules.creation_error_line("Enter a name", ""), "Enter a name")
        compare(VoiceRules.creation_error_line("Enter a name", "too long"), "Enter a name · too long")
    }

    function test_voice_record_reads_both_row_shapes() {
        const fields = {detail: "d", voice_id: "v", name: "n", needs_postpaid_confirmation: true, usable: true, selected: false}
        compare(VoiceRules.voice_record(fields), fields)
        compare(VoiceRules.voice_record({value: fields}), fields)
        compare(VoiceRules.voice_record(null),
                {detail: "", voice_id: "", name: "", needs_postpaid_confirmation: false, usable: false, selected: false})
    }

    function test_scroll_into_view_data() {
        return [
            {tag: "visible", offset: -72, visible: 300, y: 144, h: 72, result: -72},
            {tag: "above", offset: -300, visible: 200, y: 144, h: 72, result: -144},
            {tag: "below", offset: 0, visible: 200, y: 216, h: 72, result: -88},
            {tag: "taller than the view shows its bottom", offset: 0, visible: 50, y: 0, h: 72, result: -22}
        ]
    }
    function test_scroll_into_view(data) {
        compare(VoiceRules.scroll_into_view(data.offset, data.visible, data.y, data.h), data.result)
    }

    function test_submit_enabled_data() {
        return [
            {tag: "ready", a: [true, 0, false, false, 0], result: true},
            {tag: "not ready", a: [false, 0, false, false, 0], result: false},
            {tag: "retry saving without audio", a: [false, 4, false, false, 0], result: true},
            {tag: "retry saving while busy", a: [false, 4, true, false, 0], result: false},
            {tag: "unknown outcome", a: [true, 9, false, false, 0], result: false},
            {tag: "training", a: [true, 0, false, false, 3], result: false},
            {tag: "translating", a: [true, 0, false, true, 0], result: false},
            {tag: "after an error", a: [true, 10, false, false, 2], result: true}
        ]
    }
    function test_submit_enabled(data) {
        compare(VoiceRules.submit_enabled.apply(null, data.a), data.result)
    }

    function test_wizard_tab_target_data() {
        return [
            {tag: "qwen 4 -> submit", f: 4, back: false, doubao: false, submit: true, to: 8},
            {tag: "qwen 4 -> library without submit", f: 4, back: false, doubao: false, submit: false, to: 10},
            {tag: "qwen submit -> library", f: 8, back: false, doubao: false, submit: true, to: 10},
            {tag: "qwen library -> wraps", f: 10, back: false, doubao: false, submit: true, to: 11},
            {tag: "qwen library back -> submit", f: 10, back: true, doubao: false, submit: true, to: 8},
            {tag: "qwen library back -> 4 without submit", f: 10, back: true, doubao: false, submit: false, to: 4},
            {tag: "qwen submit back -> 4", f: 8, back: true, doubao: false, submit: true, to: 4},
            {tag: "close back -> library", f: 0, back: true, doubao: false, submit: true, to: 10},
            {tag: "doubao 4 -> 5", f: 4, back: false, doubao: true, submit: true, to: 5},
            {tag: "doubao 7 -> 9 without submit", f: 7, back: false, doubao: true, submit: false, to: 9},
            {tag: "doubao 7 -> 8", f: 7, back: false, doubao: true, submit: true, to: 8},
            {tag: "doubao 9 back -> 7 without submit", f: 9, back: true, doubao: true, submit: false, to: 7},
            {tag: "doubao 8 -> 9", f: 8, back: false, doubao: true, submit: true, to: 9}
        ]
    }
    function test_wizard_tab_target(data) {
        compare(VoiceRules.wizard_tab_target(data.f, data.back, data.doubao, data.submit), data.to)
    }

    function test_reference_tab_target_data() {
        const all = [true, true, true, true, true, true]
        const recording = [true, false, true, false, false, true]
        const none = [true, false, false, false, false, true]
        return [
            {tag: "close -> copy", i: 0, back: false, enabled: none, to: 5},
            {tag: "copy -> choose", i: 5, back: false, enabled: all, to: 1},
            {tag: "copy -> close without choose", i: 5, back: false, enabled: recording, to: 0},
            {tag: "choose -> record", i: 1, back: false, enabled: all, to: 2},
            {tag: "close back -> continue", i: 0, back: true, enabled: all, to: 4},
            {tag: "close back -> record while recording", i: 0, back: true, enabled: recording, to: 2},
            {tag: "close back -> close while translating", i: 0, back: true, enabled: none, to: 0},
            {tag: "record back -> close without choose", i: 2, back: true, enabled: recording, to: 0},
            {tag: "choose back -> copy", i: 1, back: true, enabled: all, to: 5},
            {tag: "copy back -> close", i: 5, back: true, enabled: all, to: 0}
        ]
    }
    function test_reference_tab_target(data) {
        compare(VoiceRules.reference_tab_target(data.i, data.back, data.enabled), data.to)
    }
}
