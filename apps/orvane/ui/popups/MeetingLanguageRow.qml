// One language of the meeting language list: its own name, with the interface's name for it as a
// second line when the two differ. The third row (index 2) also carries a divider and the "More
// languages" heading: the first two rows are the usual pair, the rest sit under that heading.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window (side, selection, highlight, `select_language_row`).
    property var window: null
    property int row_index: 0
    // The row's record: chinese_name, code, english_name, native_name, source_row, target_row.
    property var row_data: null

    readonly property bool first_side: window ? window.language_menu_picker === 0 : true
    readonly property int side_value: {
        if (!row_data)
            return -1
        const value = first_side ? row_data.source_row : row_data.target_row
        return value === undefined || value === null ? -1 : Number(value)
    }
    readonly property string native_name: row_data && row_data.native_name ? String(row_data.native_name) : ""
    readonly property string secondary_name: !row_data ? ""
        : String((window && window.english_ui ? row_data.english_name : row_data.chinese_name) || "")
    readonly property string note: secondary_name === native_name ? "" : secondary_name
    readonly property bool row_enabled: window ? !window.translating && side_value >= 0 : side_value >= 0
    readonly property bool current: {
        if (!window)
            return false
        if (window.meeting_language_options_ready)
            return row_index === (first_side ? window.meeting_source_index : window.meeting_language_position)
        return side_value >= 0 && side_value === window.direction_index
    }
    readonly property bool with_heading: row_index === 2
    readonly property real strips_height: with_heading ? 36 : 0
    readonly property real row_height: strips_height + (note === "" ? 40 : 55)

    height: row_height
    implicitHeight: row_height

    Loader {
        objectName: "more_languages_divider"
        active: root.with_heading
        width: root.width
        height: 13
        sourceComponent: Item {
            Rectangle {
                x: 4
                y: 6
                width: Math.max(root.width - 8, 0)
                height: 1
                color: Theme.border_color
            }
        }
    }

    Loader {
        objectName: "more_languages_heading"
        active: root.with_heading
        y: 13
        width: root.width
        height: 23
        sourceComponent: Item {
            Text {
                objectName: "more_languages_text"
                x: 10
                y: 2
                height: 17
                text: Tr.t("更多语言", "More languages")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.muted_color
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    SelectableRow {
        id: selectable
        objectName: "language_row"
        y: root.strips_height
        width: Math.max(root.width, minimum_width)
        title: root.native_name
        subtitle: root.note
        enabled: root.row_enabled
        selected: root.current
        highlighted: root.row_enabled && root.window !== null && root.window.language_menu_highlight === root.row_index
        onClicked: {
            if (root.window)
                root.window.select_language_row(root.row_index)
        }
    }
}
