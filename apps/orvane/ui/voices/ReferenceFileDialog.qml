// The open-file dialog of the reference-audio page: one file, one name filter, modal over the
// window. It answers once per opening through `answered`: true with the local path of the chosen
// file, or false when the dialog was cancelled, chose nothing on this machine, or was closed
// because the reference page closed. The creator sets `parentWindow` (the dialog needs a window
// to show in).
import QtQuick
import QtQuick.Dialogs
import "voice_rules.js" as Rules

FileDialog {
    id: root

    // The main window: the dialog closes when its reference page closes.
    property var window: null
    property string filter_name: "PCM16 mono WAV"
    property string filter_extension: "wav"
    readonly property bool page_open: window ? window.reference_page_open : true
    // True from `open_once` until the answer.
    property bool waiting: false

    signal answered(bool chosen, string path)

    function open_once() {
        waiting = true
        open()
    }
    function answer(chosen, path) {
        if (!waiting)
            return
        waiting = false
        answered(chosen, path)
    }

    fileMode: FileDialog.OpenFile
    modality: Qt.WindowModal
    nameFilters: [filter_name + " (*." + filter_extension + ")"]

    onAccepted: {
        const path = Rules.local_file_path(selectedFile)
        answer(path !== "", path)
    }
    onRejected: answer(false, "")
    onPage_openChanged: {
        if (page_open)
            return
        if (visible)
            close()
        answer(false, "")
    }
}
