// The value and height rules of the Service settings page, its language pickers and the API
// key dialog. Lists are plain arrays or the window's RowLists.
.pragma library

const tolerance = 0.000001

function near(value, target) {
    return Math.abs(Number(value) - target) < tolerance
}

// The rows of a RowList (its `values`) or an array as it is; null for nothing. Reading `values`
// makes a binding follow every change of a RowList. (An array's own `values` is a function.)
function rows_of(list) {
    if (list === undefined || list === null)
        return null
    if (list.values !== undefined && typeof list.values !== "function")
        return list.values
    return list
}

// Rows of an array, a RowList or a list model; 0 for anything else.
function count_of(list) {
    const rows = rows_of(list)
    if (rows === null)
        return 0
    if (rows.length !== undefined)
        return rows.length
    return rows.count !== undefined ? rows.count : 0
}

// Entry `index` of an array or a single-value RowList; undefined when there is none.
function entry(list, index) {
    if (index < 0 || index >= count_of(list))
        return undefined
    return rows_of(list)[index]
}

function entry_text(list, index) {
    const value = entry(list, index)
    return value === undefined ? "" : String(value)
}

// The names of the meeting languages: each row's English name in the English interface, else
// its Chinese name. Rows are RowList rows (with roles) or plain objects.
function language_names(options, english) {
    const role = english ? "english_name" : "chinese_name"
    const names = []
    const count = count_of(options)
    for (let i = 0; i < count; ++i) {
        const row = typeof options.get === "function" ? options.get(i, role) : options[i][role]
        names.push(row === undefined || row === null ? "" : String(row))
    }
    return names
}

// The option list of a language picker: the two fixed choices (82 px) while there are no
// languages, else 40 px rows plus 4 px above and below, at most 320 px (the list scrolls).
function option_list_height(rows) {
    return rows <= 0 ? 82 : Math.min(40 * rows + 8, 320)
}

// The hint under the options: 9 px above the wrapped text, 8 px below; none without a hint.
function hint_area_height(hint, text_height) {
    return hint === "" ? 0 : text_height + 17
}

// A row with a 21 px title line and, when present, a 2 px gap and a wrapped second text, next to
// a control of `control_height`: 12 px above and below, plus `divider` px at the bottom.
function text_row_height(second_height, control_height, divider) {
    return Math.max(second_height > 0 ? 21 + 2 + second_height : 21, control_height) + 24 + divider
}

// A row with one wrapped note and no title (the billing note under the "Translation service"
// heading): 12 px above and below the note, so the note sits as far under the heading as the
// first row of every other section. A row shaped like a titled one left the title's 23 px blank.
function note_row_height(note_height) {
    return Math.max(note_height, 0) + 24
}

// The key state line: which of the four states the line shows.
//   "saved": the last save wrote the key file; "run_only": it was kept for this run only;
//   "configured" / "missing": the selected service's key flag.
function key_state(status_text, key_flags, service) {
    if (status_text === "已保存到本机文件")
        return "saved"
    if (status_text === "仅本次运行可用 · 保存失败")
        return "run_only"
    return entry(key_flags, service) === true ? "configured" : "missing"
}

// The route summary under the two pickers: composed from the meeting languages while they are
// published, else one of the two fixed sentences of the translation direction.
function route_summary(lists_ready, names, mine, theirs, english, direction) {
    if (lists_ready) {
        const a = entry_text(names, mine)
        const b = entry_text(names, theirs)
        return english ? "I speak " + a + "; they speak " + b + ". Both directions use translated speech."
                       : "我说" + a + "，对方说" + b + "；双向翻译并播报译声。"
    }
    if (near(direction, 0))
        return english ? "I speak Chinese and they hear English; they speak English and I get Chinese captions and voice"
                       : "我说中文，对方听到英语；对方说英语，我看到中文字幕、听到中文译声"
    return english ? "I speak English and they hear Chinese; they speak Chinese and I get English captions and voice"
                   : "我说英语，对方听到中文；对方说中文，我看到英文字幕、听到英文译声"
}

// Names and models of the four services (0 Doubao, 1 Gemini, 2 OpenAI, 3 Qwen).
function service_name(service, english) {
    const names = english ? ["Doubao Interpreter", "Gemini Live", "OpenAI Realtime", "Qwen Live"]
                          : ["豆包同声传译", "Gemini Live", "OpenAI Realtime", "千问 Live"]
    return service >= 0 && service <= 3 && near(service, Math.round(service)) ? names[Math.round(service)] : ""
}

function service_model(service, english) {
    const models = english ? ["Doubao Simultaneous Interpretation 2.0", "Gemini 3.5 Live Translate",
                              "OpenAI gpt-realtime-translate", "Qwen qwen3.8-livetranslate"]
                           : ["豆包同声传译 2.0", "Gemini 3.5 Live Translate", "OpenAI gpt-realtime-translate",
                              "千问 qwen3.8-livetranslate"]
    return service >= 0 && service <= 3 && near(service, Math.round(service)) ? models[Math.round(service)] : ""
}

// The heading of the selected service's settings; "" outside 0-3.
function settings_heading(service, english) {
    const titles = english ? ["Doubao Interpreter settings", "Gemini Live settings", "OpenAI Realtime settings",
                              "Qwen Live settings"]
                           : ["豆包同声传译 设置", "Gemini Live 设置", "OpenAI Realtime 设置", "千问 Live 设置"]
    return service >= 0 && service <= 3 && near(service, Math.round(service)) ? titles[Math.round(service)] : ""
}

// A service row's height: the model text under the 21 px name, at least the 24 px pill, 12 px
// above and below, and the divider under every row but the last.
function service_row_height(model_height, index) {
    return Math.max(model_height + 23, 24) + 24 + (index < 3 ? 1 : 0)
}

// The Qwen workspace row: the field is 20 px taller while it shows a message.
function workspace_row_height(state, hint_height) {
    return Math.max(near(state, 0) ? 38 : 58, 21 + 2 + hint_height) + 24 + 1
}

// The voice box text: the voice's label, the warning for a negative index, "" past the end.
function voice_value(index, labels, unavailable_text) {
    if (index < 0)
        return unavailable_text
    return entry_text(labels, index)
}

// The API key dialog's card: taller for Qwen, which adds the workspace field.
function dialog_card_height(service) {
    return near(service, 3) ? 300 : 250
}
