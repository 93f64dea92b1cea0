// The opened archived session: a header with its title, its summary and the Export and Delete
// buttons, then its captions. Export raises export_history_session with the open id; Delete
// only opens the confirmation (delete_record_dialog_open), which does the deleting.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window (the history_session_* values, export_history_session and the flag).
    property var window: null

    readonly property string session_id: window ? window.history_session_id : ""
    readonly property string session_title: window ? window.history_session_title : ""
    readonly property string session_summary: window ? window.history_session_summary : ""
    readonly property string export_text: Tr.t("导出", "Export")
    readonly property string delete_text: Tr.t("删除", "Delete")
    // Each button is its label (13 px, weight 500) plus 52: 12 + glyph 18 + 8 + label + 12,
    // with the extra 2 px split round the centred content.
    readonly property real export_width: export_measure.implicitWidth + 52
    readonly property real delete_width: delete_measure.implicitWidth + 52
    // The title column ends 12 px before Export; the buttons are 12 px apart and Delete ends
    // 32 px from the right edge.
    readonly property real title_width: width - 64 - export_width - delete_width - 24
    // An empty summary takes no line.
    readonly property real summary_height: session_summary === "" ? 0 : summary.implicitHeight
    readonly property real header_height: summary_height + 65

    function export_session() {
        if (root.window)
            root.window.export_history_session(root.window.history_session_id)
    }
    function ask_to_delete() {
        if (root.window)
            root.window.delete_record_dialog_open = true
    }

    // Once the user is in the record (on Export or Delete, or after a click in it), the keys a
    // reader scrolls by move its captions; the buttons pass those keys on. A click beside the
    // buttons takes the keyboard focus to the record itself (no Tab stop, no ring), as a click
    // in a desktop reader's text does: Tab goes on from there to Export.
    function take_reading_focus() {
        reading_focus.forceActiveFocus(Qt.MouseFocusReason)
    }
    // The toolkit moves the focus by Tab only from a Tab stop: from the record itself Tab and
    // Shift+Tab go on along the chain from there.
    Keys.onPressed: (event) => {
        if (reading_focus.activeFocus && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            event.accepted = true
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const next = reading_focus.nextItemInFocusChain(forward)
            if (next && next !== reading_focus)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        event.accepted = caption_list.scroll_by_key(event)
    }

    MouseArea {
        objectName: "reading_touch"
        anchors.fill: parent
        onPressed: root.take_reading_focus()
    }
    Item {
        id: reading_focus
        objectName: "reading_focus"
        Accessible.ignored: true
    }

    Rectangle {
        id: header
        objectName: "header"
        width: root.width
        height: root.header_height
        color: Theme.page_background_color

        Rectangle {
            objectName: "divider"
            y: root.header_height - 1
            width: root.width
            height: 1
            color: Theme.border_color
        }

        BodyText {
            objectName: "title"
            x: 32
            y: 20
            width: root.title_width
            height: 24
            text: root.session_title
            font_size: Theme.length_20
            font_weight: Font.DemiBold
            line_height: 24
            color: Theme.text_color
            overflow: Text.ElideRight
        }

        BodyText {
            id: summary
            objectName: "summary"
            x: 32
            y: 48
            width: root.title_width
            height: root.summary_height
            text: root.session_summary
            font_size: Theme.length_12
            color: Theme.muted_color
            wrap: Text.WordWrap
        }

        // The labels' natural widths; never shown.
        Item {
            width: 0
            height: 0
            clip: true
            Text {
                id: export_measure
                text: root.export_text
                font.pixelSize: 13
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            Text {
                id: delete_measure
                text: root.delete_text
                font.pixelSize: 13
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }

        Button {
            objectName: "export_button"
            x: root.width - 44 - root.export_width - root.delete_width
            y: 20
            width: root.export_width
            height: 30
            kind: "secondary"
            icon: "download"
            label_size: 13
            glyph_padding: 12
            text: root.export_text
            onClicked: root.export_session()
        }
        Button {
            objectName: "delete_button"
            x: root.width - 32 - root.delete_width
            y: 20
            width: root.delete_width
            height: 30
            kind: "danger-ghost"
            opens: true
            icon: "trash"
            label_size: 13
            glyph_padding: 12
            text: root.delete_text
            onClicked: root.ask_to_delete()
        }
    }

    HistoryCaptionList {
        id: caption_list
        objectName: "caption_list"
        y: root.header_height
        width: root.width
        height: Math.max(root.height - root.header_height, 0)
        captions: root.window ? root.window.history_session_captions : null
        session_id: root.session_id
        session_english: root.window ? root.window.history_session_english : false
        onBackground_pressed: root.take_reading_focus()
    }
}
