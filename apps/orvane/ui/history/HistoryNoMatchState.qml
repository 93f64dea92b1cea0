// The notice under the history search field while the search matches no record: the search
// text quoted in a muted message and a "Clear search" link button that empties the search,
// lists every record again and puts the keyboard focus back into the search field.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    // The main window (history_search_text, filter_history).
    property var window: null
    // The search field to focus after clearing (a TextField), or null.
    property var search_field: null

    readonly property string search_text: window ? window.history_search_text : ""
    readonly property string message_text: Rules.fill_template(Tr.t("没有与“{}”匹配的记录", "No records match “{}”"),
                                                               search_text)
    readonly property string button_text: Tr.t("清除搜索", "Clear search")

    // The list is asked for first and the text emptied after it: while nothing matches the
    // list is empty, so an empty text would end the page (the shell shows it only for a search
    // or records) and a new page would come back without the focus. References are taken
    // first: the notice goes as soon as records return, and with an empty archive the whole
    // page goes with the text.
    function clear_search() {
        const window = root.window
        const field = root.search_field
        if (window)
            window.filter_history("")
        if (window)
            window.history_search_text = ""
        if (field)
            field.focus_input()
    }

    width: 299
    implicitWidth: 299
    implicitHeight: message.height + 58
    height: implicitHeight

    BodyText {
        id: message
        objectName: "message"
        x: 18
        y: 16
        width: 263
        height: implicitHeight
        text: root.message_text
        font_size: Theme.length_12
        color: Theme.muted_color
        wrap: Text.WordWrap
    }

    // The label's natural width; never shown.
    Item {
        width: 0
        height: 0
        clip: true
        Text {
            id: measure
            text: root.button_text
            font.pixelSize: Theme.length_12
            font.weight: Font.Medium
            Accessible.ignored: true
        }
    }

    // The label with 10 px of tint on either side, so the text starts 28 px from the column's
    // edge and the hover tint covers all of it.
    Button {
        objectName: "clear_button"
        x: 18
        y: message.height + 16
        width: measure.implicitWidth + 20
        height: 26
        kind: "link"
        label_size: Theme.length_12
        text: root.button_text
        onClicked: root.clear_search()
    }
}
