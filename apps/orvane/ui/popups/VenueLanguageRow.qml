// One language of the venue language list (the venue's speech or playback language): a plain
// 40 px choice row, disabled while the venue session runs.
import QtQuick
import Orvane.Ui

SelectableRow {
    id: root

    // The main window (current venue language, highlight, `venue_running`, `select_language_row`).
    property var window: null
    property int row_index: 0
    property string row_text: ""

    title: row_text
    enabled: window ? !window.venue_running : true
    selected: window !== null && window.venue_language_menu_index === row_index
    highlighted: window !== null && window.language_menu_highlight === row_index
    onClicked: {
        if (root.window)
            root.window.select_language_row(root.row_index)
    }
}
