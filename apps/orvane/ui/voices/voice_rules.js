// Rules of the three voice pages (voice manager, reference audio, voice creation): the code
// tables of their notices and the voice manager's keyboard focus cycle, as pure functions.
// Texts come back as [Chinese, English] pairs; the caller picks one with Tr.t so that its
// binding follows the interface language.
.pragma library

// Whole-number codes are compared as numbers within 0.000001.
function same_code(value, code) {
    return Math.abs(Number(value) - code) < 0.000001
}

function pick(table, value, fallback) {
    for (let i = 0; i < table.length; ++i) {
        if (same_code(value, i + 1))
            return table[i]
    }
    return fallback
}

// The outcome of the voice manager's last query or selection (shown for codes above 0).
function query_result_text(code) {
    return pick([
        ["音色已同步", "Voices synced"],
        ["音色尚未创建", "This voice hasn't been created"],
        ["音色训练中，请稍后再次查询", "Voice training is in progress; query again later"],
        ["音色训练失败；当前选择未改变", "Voice training failed; your selection was kept"],
        ["音色尚不兼容当前同传模型", "This voice isn't compatible with the current translation model"]
    ], code, ["已保存音色选择", "Voice selection saved"])
}

// Problems of the reference audio, 1 to 14; any other code has no text.
function reference_status_text(code) {
    return pick([
        ["无法读取这个音频文件", "Unable to read this audio file"],
        ["参考音频必须小于 10 MB", "Reference audio must be smaller than 10 MB"],
        ["WAV 文件无效或不完整", "The WAV file is invalid or incomplete"],
        ["请选择单声道、16 位 PCM WAV", "Choose a mono, 16-bit PCM WAV file"],
        ["音频没有声音，请重新录制或选择文件", "The audio is silent. Record again or choose another file"],
        ["千问参考音频的采样率至少为 24 kHz", "Qwen reference audio requires a sample rate of at least 24 kHz"],
        ["千问参考音频至少需要 3 秒", "Qwen reference audio requires at least 3 seconds"],
        ["千问参考音频最长为 60 秒", "Qwen reference audio must not exceed 60 seconds"],
        ["无法打开所选麦克风，请检查音频设置", "Unable to open the selected microphone. Check audio settings"],
        ["录音丢失了音频或设备已变化，请重新录制", "Audio was lost or the device changed. Record again"],
        ["无法打开所选物理扬声器试听", "Unable to open the selected physical speaker for preview"],
        ["试听已中断，请检查输出设备后重试", "Preview was interrupted. Check the output device and try again"],
        ["音频任务无法启动，请重试", "Unable to start the audio task. Try again"],
        ["千问音频编码后的 Data URI 必须小于 10 MB", "The encoded Qwen audio Data URI must be smaller than 10 MB"]
    ], code, ["", ""])
}

// The state of the last created voice (shown for codes of 1 and above).
function creation_status_text(code) {
    if (same_code(code, 2))
        return ["音色已就绪并保存，请到音色库选择使用", "Voice ready and saved. Select it in your voice library."]
    if (same_code(code, 3))
        return ["音色正在训练；可关闭页面，稍后查询状态", "Voice is training. You can close this page and query its status later."]
    if (same_code(code, 4))
        return ["音色训练失败；请检查参考音频", "Voice training failed. Check the reference audio."]
    return ["槽位尚未创建音色", "No voice has been created in this slot"]
}

// Errors of the last voice creation, 1 to 18; any other code has no text.
function creation_error_text(code) {
    return pick([
        ["请先配置当前服务的 API key", "Configure an API key for this service first"],
        ["请检查名称、音色 ID、语言和文本长度", "Check the name, voice ID, language and text length"],
        ["请返回并准备可用的参考音频", "Return and prepare valid reference audio"],
        ["结果保存失败，请重试保存；不会重复创建音色", "Could not save the result. Retry saving; the voice will not be created again."],
        ["此豆包音色已启用，不能重新训练", "This Doubao voice is active and cannot be retrained"],
        ["此音色正在训练，请查询状态", "This voice is training. Query its status."],
        ["此槽位没有剩余训练次数", "This slot has no training attempts left"],
        ["已有未启用音色；请确认重新训练会消耗训练次数", "An unused voice already exists. Confirm that retraining uses a training attempt."],
        ["创建结果未知，不会自动重试。豆包可查询槽位；千问请在服务控制台核对账号记录。", "The creation result is unknown and will not be retried automatically. Query the Doubao slot or check your Qwen account in its console."],
        ["服务请求失败，请检查账号权限与配置", "Service request failed. Check account permissions and settings."],
        ["回执保存失败，未上传音频或发起创建", "Could not save the receipt. No audio was uploaded and no creation was requested."],
        ["账号配置已变化；创建记录已保留，请在原账号核对音色", "Account settings changed. The creation record was kept; check the voice in the original account."],
        ["请输入显示名称，最多 80 字符，不含控制字符", "Enter a display name of up to 80 characters without control characters"],
        ["千问名称前缀须为 1–16 位英文字母、数字或下划线", "The Qwen name prefix must contain 1–16 ASCII letters, digits or underscores"],
        ["请填写有效的豆包音色槽位 ID 或后付费自定义名称", "Enter a valid Doubao slot ID or postpaid custom name"],
        ["参考文本可选，填写时最多 2000 字符", "Reference text is optional; use at most 2000 characters"],
        ["试听文本可选，填写时须为 4–300 字符", "Preview text is optional; use 4–300 characters when provided"],
        ["业务空间配置有误，请在千问设置中检查 Space ID 或 API URL；尚未上传音频", "Invalid workspace configuration. Check the Space ID or API URL in Qwen settings. Audio has not been uploaded."]
    ], code, ["", ""])
}

// The creation error line: the error's text, then " · " and the (already localized) detail
// when there is one.
function creation_error_line(error_text, localized_detail) {
    return localized_detail === "" ? error_text : error_text + " · " + localized_detail
}

// The fields of a voice record.
var voice_record_fields = ["detail", "voice_id", "name", "needs_postpaid_confirmation", "usable", "selected"]

// One saved voice of the voice manager's list from a row of its model: the application's rows
// carry one role per field; a scenario's rows are one object each. Missing fields read as empty
// texts and false flags.
function voice_record(row) {
    const source = row && row.value !== undefined && row.value !== null && typeof row.value === "object" ? row.value : row
    const text = (name) => source && source[name] !== undefined && source[name] !== null ? String(source[name]) : ""
    const flag = (name) => !!(source && source[name])
    return {
        detail: text("detail"),
        voice_id: text("voice_id"),
        name: text("name"),
        needs_postpaid_confirmation: flag("needs_postpaid_confirmation"),
        usable: flag("usable"),
        selected: flag("selected")
    }
}

// Whether a row's button can act: while actions are allowed, for a usable voice not already
// selected.
function row_button_enabled(record, actions_allowed) {
    return !!actions_allowed && !!record.usable && !record.selected
}

// What activating a voice row does, tested in this order: nothing while the manager is busy
// or translating, for a voice that is not usable or already selected; the postpaid
// confirmation for a voice that needs it; else the status query of the voice.
function row_action(record, querying, translating) {
    if (querying || translating || !record.usable || record.selected)
        return "none"
    return record.needs_postpaid_confirmation ? "confirm" : "query"
}

// ---- The voice manager's Tab cycle ----
// Stops: 0 the close button; 1-3 the lookup form (Doubao only; 3 only while `lookup_ready`);
// the rows (code 4 with Doubao, 3 with Qwen; `focused_row` picks one); 5 "Prepare reference
// audio"; 99 and 100 the postpaid panel's buttons.
// `s` holds doubao, zone, focused_row, rows (count), pending (the panel shows), querying,
// translating, key_configured, lookup_ready, prepare_enabled, and for the rows' buttons
// on_button (the focus in the rows is on row `focused_row`'s button) and buttons (per row,
// whether its button can take the focus; none when absent); `back` is Shift+Tab. Each row is
// two stops, the row and then its button while the button can act. Returns the move:
// {kind: "close"}, {kind: "prepare"}, {kind: "section", stop}, {kind: "row", row} or
// {kind: "button", row}.
function tab_move(s, back) {
    const rows_code = s.doubao ? 4 : 3
    const close = {kind: "close"}
    const prepare = {kind: "prepare"}
    const section = (stop) => ({kind: "section", stop: stop})
    const row = (index) => ({kind: "row", row: index})
    const has_button = (index) => !!(s.buttons && s.buttons[index])
    // A row entered from behind: its button when that can take the focus, else the row.
    const row_from_behind = (index) => has_button(index) ? {kind: "button", row: index} : row(index)
    const section_entry = () => !s.doubao ? close : section(s.lookup_ready ? 3 : 2)
    const rows_entry = () => s.rows > 0 ? row(0) : s.prepare_enabled ? prepare : close
    const z = s.zone

    if (z === 5) {
        if (back)
            return s.rows === 0 ? section_entry() : row_from_behind(s.rows - 1)
        return close
    }
    if (s.pending)
        return section(z === 99 && !s.querying && !s.translating ? 100 : 99)
    if (z === rows_code) {
        const on_button = !!s.on_button && has_button(s.focused_row)
        if (back) {
            if (on_button)
                return row(s.focused_row)
            return s.focused_row < 1 ? section_entry() : row_from_behind(s.focused_row - 1)
        }
        if (!on_button && has_button(s.focused_row))
            return {kind: "button", row: s.focused_row}
        if (s.focused_row + 1 < s.rows)
            return row(s.focused_row + 1)
        return s.prepare_enabled ? prepare : close
    }
    if (back) {
        if (z !== 0) {
            if (s.doubao)
                return z === 3 ? section(2) : z === 2 ? section(1) : close
            return z === 2 && s.key_configured && !s.querying ? section(1) : close
        }
        if (s.prepare_enabled)
            return prepare
        return s.rows > 0 ? row_from_behind(s.rows - 1) : section_entry()
    }
    if (s.doubao) {
        if (z === 0)
            return section(1)
        if (z === 1)
            return section(2)
        if (z === 2 && s.lookup_ready)
            return section(3)
    }
    return rows_entry()
}

// The row Up (`down` false) or Down moves the voice manager's list to from `focused_row`: the
// neighbour, held at the first and the last row (no wrap). -1 without rows.
function arrow_row(focused_row, rows, down) {
    if (rows < 1)
        return -1
    return Math.max(0, Math.min(rows - 1, focused_row + (down ? 1 : -1)))
}

// The scroll offset (0 or negative) that shows a box from `y` to `y + height` of a scrolled
// content whose visible height is `visible_height`: unchanged when the box is fully visible,
// else just far enough to bring its top (when above) or its bottom (when below) into view.
function scroll_into_view(offset, visible_height, y, height) {
    if (y < -offset)
        return -y
    if (y + height > visible_height - offset)
        return Math.min(visible_height - y - height, 0)
    return offset
}

// ---- The reference-audio page's Tab cycle ----
// Buttons: 0 close, 1 "Choose WAV file", 2 record, 3 preview, 4 continue, 5 "Copy reading
// text". `enabled` holds the enabled state of buttons 1-4 (index 1 to 4; close and copy are
// always enabled). Returns the index of the button that takes the focus.
function reference_tab_target(index, back, enabled) {
    const first_enabled = (candidates) => {
        for (const candidate of candidates) {
            if (enabled[candidate])
                return candidate
        }
        return 0
    }
    if (!back) {
        switch (index) {
        case 0: return 5
        case 5: return first_enabled([1])
        case 1: return first_enabled([2, 3, 4])
        case 2: return first_enabled([3, 4])
        case 3: return first_enabled([4])
        default: return 0
        }
    }
    switch (index) {
    case 1: return 5
    case 5: return 0
    case 0: return first_enabled([4, 3, 2, 1])
    case 4: return first_enabled([3, 2, 1])
    case 3: return first_enabled([2, 1])
    case 2: return first_enabled([1])
    default: return 0
    }
}

// ---- The voice creation wizard ----
// Submit is offered with a reference audio ready (or to retry saving, error 4), while no
// request and no translation runs, no voice is training (state 3) and the last outcome is
// known (error 9 blocks any new attempt).
function submit_enabled(ready, error_code, busy, translating, result_state) {
    return (ready || same_code(error_code, 4)) && !busy && !translating && !same_code(result_state, 3)
        && !same_code(error_code, 9)
}

// The wizard's next focus stop from stop `focus` (0 close, 1 name, 2 ID, 3 language, 4 reference
// text, 5 preview text, 6 slot choice, 7 retraining, 8 submit, 9 training status, 10 library);
// 11 wraps to the close button.
function wizard_tab_target(focus, back, doubao, submit) {
    if (!back) {
        if (focus === 4 && !doubao)
            return submit ? 8 : 10
        if (focus === 7)
            return submit ? 8 : 9
        if (focus === 8 && !doubao)
            return 10
        return focus + 1
    }
    if (focus === 0)
        return 10
    if (focus === 10 && !doubao)
        return submit ? 8 : 4
    if (focus === 9 && !submit)
        return 7
    if (focus === 8 && !doubao)
        return 4
    return focus - 1
}

// ---- The reference file dialog ----
// The local path of a chosen file's URL ("file:///tmp/a%20b.wav" -> "/tmp/a b.wav"), or "" for
// anything that is not a file on this machine (another scheme, a remote host, no path).
function local_file_path(url) {
    const match = /^file:(?:\/\/([^/?#]*))?(\/[^?#]*)/i.exec(String(url))
    if (!match || (match[1] !== undefined && match[1] !== "" && match[1].toLowerCase() !== "localhost"))
        return ""
    try {
        return decodeURIComponent(match[2])
    } catch (error) {
        return ""
    }
}
