// The scrolling pick list: one SelectableRow (40 px) per string of `model`, the current choice
// checked, the highlighted row ringed and kept in view. Activating a row fires `row_clicked`
// with its index; the host decides what it means.
import QtQuick
import Orvane.Ui
import "../private/scroll_math.js" as ScrollMath

Item {
    id: root

    // A list of strings: an array or a one-column list model.
    property var model: []
    property int current_index: 0
    property int highlighted_index: 0
    property bool first_row_muted: false
    // The content's offset (0 or negative); hosts may bind it both ways to keep the position.
    property alias scroll_offset: host.value

    signal row_clicked(int index)
    signal scrolled()

    readonly property int row_count: rows.count
    readonly property real content_height: row_count * 40
    readonly property bool overflowing: host.overflowing

    function keep_highlight_in_view() {
        host.value = ScrollMath.keep_in_view(host.value, root.height, root.content_height, root.highlighted_index,
                                             root.row_count, 40)
    }

    Accessible.role: Accessible.List

    onHeightChanged: keep_highlight_in_view()
    onHighlighted_indexChanged: keep_highlight_in_view()
    onContent_heightChanged: keep_highlight_in_view()
    onModelChanged: keep_highlight_in_view()
    Component.onCompleted: keep_highlight_in_view()

    ScrollHost {
        id: host
        objectName: "host"
        anchors.fill: parent
        content_height: root.content_height
        onScrolled: root.scrolled()

        Column {
            width: host.content_width
            Repeater {
                id: rows
                model: root.model
                delegate: SelectableRow {
                    required property int index
                    required property var modelData
                    objectName: "row_" + index
                    width: host.content_width
                    title: String(modelData)
                    fill_width: true
                    selected: index === root.current_index
                    highlighted: index === root.highlighted_index
                    muted: root.first_row_muted && index === 0
                    onClicked: root.row_clicked(index)
                }
            }
        }
    }
}
