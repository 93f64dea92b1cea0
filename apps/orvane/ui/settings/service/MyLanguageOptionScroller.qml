// The scrolling list of a language picker's languages: one 40 px row per language, 4 px above
// and below, at most 320 px high; the program's narrow scroll bar sits at x 245 while the rows
// overflow. A row is usable while the picker's choices are and its entry of the picker's
// `option_details` is true (a missing entry counts as false).
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    // The owning LanguagePicker.
    property var picker: null

    readonly property int rows: picker ? picker.option_count : 0
    readonly property alias scroll_host: scroll

    width: 260
    height: Rules.option_list_height(rows)

    ScrollHost {
        id: scroll
        objectName: "language_scroll"
        anchors.fill: parent
        content_height: 40 * root.rows + 8

        Column {
            x: 4
            y: 4
            width: 252
            Repeater {
                model: root.rows
                SelectableRow {
                    required property int index
                    objectName: "language_row_" + index
                    width: 252
                    fill_width: true
                    title: root.picker ? Rules.entry_text(root.picker.options, index) : ""
                    selected: !!root.picker && root.picker.selected_index === index
                    enabled: !!root.picker && root.picker.choices_enabled
                             && Rules.entry(root.picker.option_details, index) === true
                    onClicked: if (root.picker) root.picker.option_chosen(index)
                }
            }
        }
    }
}
