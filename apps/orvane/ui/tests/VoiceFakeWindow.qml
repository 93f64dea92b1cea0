// The main window as the voice pages see it: the properties they read and write, and the
// callbacks they raise, recorded in `calls` as "name(args)". Rows are objects with the
// fields of a voice manager row.
import QtQuick
import Orvane.Ui

QtObject {
    id: root

    property bool voice_manager_open: true
    property bool voice_query_running: false
    property bool voice_provider_doubao: false
    property string voice_manager_status_text: ""
    property var rows: []
    property var voice_manager_rows: RowList { values: root.rows }
    property bool voice_manager_key_configured: true
    property int voice_query_state: 0
    property bool reference_page_open: false
    property bool translating: false
    property bool doubao_slot_postpaid: true
    property string voice_creation_id: ""
    property bool voice_lookup_slot_kind: true
    property string voice_lookup_voice_id: ""
    property bool postpaid_voice_confirm_visible: true
    property string postpaid_voice_name: ""
    // Voice creation wizard (the Doubao parts).
    property string voice_preview_text: ""
    property int voice_creation_step: 0
    property bool voice_creation_running: false
    property bool voice_creation_open: false
    property int voice_creation_state: 0
    property string voice_creation_status_text: ""
    property string voice_creation_name: ""
    property string voice_reference_text: ""
    property bool voice_language_english: false
    property bool voice_retrain_confirmed: false
    // The reference-audio page.
    property bool reference_busy: false
    property bool reference_recording: false
    property bool reference_preview_active: false
    property bool reference_audio_present: false
    property int reference_audio_state: 0
    property string reference_duration_text: "00:00"
    property real reference_level: 0
    property string reference_source_text: ""
    property string reference_error_text: ""
    property string reference_reading_text: "R"
    property bool microphone_ready: true
    property var calls: []

    function record(name, args) {
        root.calls = root.calls.concat([name + "(" + args.map(a => JSON.stringify(a)).join(", ") + ")"])
    }
    function query_voice_status(voice_id) { record("query_voice_status", [voice_id]) }
    function voice_manager_notify() { record("voice_manager_notify", []) }
    function confirm_postpaid_voice() { record("confirm_postpaid_voice", []) }
    function create_voice() { record("create_voice", []) }
    function reset_voice_preview_text() { record("reset_voice_preview_text", []) }
    function toggle_voice_manager(close) { record("toggle_voice_manager", [close]) }
    function create_doubao_voice() { record("create_doubao_voice", []) }
    function copy_text(text) { record("copy_text", [text]) }
    // Whether "Choose WAV file" starts the dialog job as the program does (busy until it answers).
    property bool busy_on_import: false
    function import_reference_audio() {
        record("import_reference_audio", [])
        if (root.busy_on_import)
            root.reference_busy = true
    }
    function start_reference_recording() { record("start_reference_recording", []) }
    function preview_reference_audio() { record("preview_reference_audio", []) }

    // One row with the given fields over a usable, unselected voice "v<n>".
    function voice(n, fields) {
        return Object.assign({detail: "v" + n + " · ws", voice_id: "v" + n, name: "Voice " + n,
                              needs_postpaid_confirmation: false, usable: true, selected: false}, fields || {})
    }
}
