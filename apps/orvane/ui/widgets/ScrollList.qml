// The scrolling pick list: one SelectableRow (40 px) per string of `model`, the current choice
// checked, the highlighted row ringed and kept in view. Activating a row fires `row_clicked`
// with its index; the host decides what it means. With `wrap_titles` a label longer than its row
// takes a second line (a 58 px row) instead of an ellipsis.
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
    property bool wrap_titles: false
    // The content's offset (0 or negative); hosts may bind it both ways to keep the position.
    property alias scroll_offset: host.value

    signal row_clicked(int index)
    signal scrolled()

    readonly property int row_count: rows.count
    // The rows' heights added up (every row is 40 without `wrap_titles`).
    readonly property real content_height: {
        root.rows_revision
        let total = 0
        for (let i = 0; i < row_count; ++i) {
            const row = rows.itemAt(i)
            total += row ? row.row_height : 40
        }
        return total
    }
    readonly property bool overflowing: host.overflowing
    // Counts the rows made and dropped, so the sum above sees each new row.
    property int rows_revision: 0
    // The row that held the focus as the rows were made again (a new model, say a label that
    // changed while the list is open); -1 otherwise. Its successor takes the focus back.
    property int focus_row_to_restore: -1
    DeferredCall {
        id: focus_restore_end
        onTriggered: root.focus_row_to_restore = -1
    }

    // Whether the focus fell back to a scope that holds the list, as a focused row went away.
    function focus_fell_back() {
        const holder = root.Window.activeFocusItem
        for (let item = root; item; item = item.parent) {
            if (item === holder)
                return true
        }
        return false
    }

    // The top of row `index` in the content.
    function row_top(index) {
        let top = 0
        for (let i = 0; i < index; ++i) {
            const row = rows.itemAt(i)
            top += row ? row.row_height : 40
        }
        return top
    }

    function keep_highlight_in_view() {
        const index = root.highlighted_index
        const row = index >= 0 && index < root.row_count ? rows.itemAt(index) : null
        host.value = ScrollMath.keep_span_in_view(host.value, root.height, root.content_height,
                                                  row ? root.row_top(index) : -1, row ? row.row_height : 0)
    }

    // Reported with the list's role: the rows run top to bottom.
    readonly property int orientation: Qt.Vertical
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
                // A list of strings counts its rows: a new list of as many strings (a label that
                // changed while the list is open, say the automatic route's as its check ends)
                // changes the rows' texts in place, so the row that holds the focus or the
                // keyboard highlight stays, for the user and for a screen reader, however often
                // the texts change. Only another count makes the rows again.
                model: Array.isArray(root.model) ? root.model.length : root.model
                onItemAdded: (index, item) => {
                    root.rows_revision++
                    const target = Math.min(root.focus_row_to_restore, rows.count - 1)
                    if (root.focus_row_to_restore >= 0 && index === target) {
                        root.focus_row_to_restore = -1
                        if (root.focus_fell_back())
                            item.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
                onItemRemoved: (index, item) => {
                    root.rows_revision++
                    if (item.activeFocus) {
                        root.focus_row_to_restore = index
                        // Only the rows made in the same turn take it back.
                        focus_restore_end.schedule()
                    }
                }
                delegate: SelectableRow {
                    required property int index
                    required property var modelData
                    objectName: "row_" + index
                    width: host.content_width
                    title: String(Array.isArray(root.model) ? root.model[index] : modelData)
                    fill_width: true
                    wrap_title: root.wrap_titles
                    // The title's width beside the check mark once a 15 px scroll bar shows.
                    wrap_width: Math.max(root.width - 15 - 48, 0)
                    selected: index === root.current_index
                    highlighted: index === root.highlighted_index
                    muted: root.first_row_muted && index === 0
                    onClicked: root.row_clicked(index)
                }
            }
        }
    }
}
