// A stand-in main window for the history page's component tests: the properties the page and
// the delete confirmation read and write, with every callback recorded in `calls` as
// "name(args)". A test may set `on_filter` to answer filter_history like the application.
import QtQuick
import Orvane.Ui

QtObject {
    id: fake

    property var calls: []
    // function(text): called after filter_history is recorded.
    property var on_filter: null

    property var history_rows: null
    property string history_search_text: ""
    property string history_session_id: ""
    property string history_session_title: ""
    property string history_session_summary: ""
    property bool history_session_english: false
    property var history_session_captions: null
    property bool delete_record_dialog_open: false

    function record(name, args) {
        calls = calls.concat([name + "(" + args.map(a => JSON.stringify(a)).join(", ") + ")"])
    }
    function filter_history(text) {
        record("filter_history", [text])
        if (on_filter)
            on_filter(text)
    }
    function open_history_session(id) { record("open_history_session", [id]) }
    function export_history_session(id) { record("export_history_session", [id]) }
    function delete_history_session(id) { record("delete_history_session", [id]) }
}
