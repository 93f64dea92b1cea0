// The captions of the opened archived session, top to bottom, in a list that builds only the
// rows in view. Each newly opened session starts at its first caption. While the custom scroll
// bars are on and the captions overflow, the program's ScrollBar stands at the right edge and
// the rows are 15 px narrower; otherwise the toolkit's own bar shows as needed.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui

Item {
    id: root

    // Rows with the roles original, source_code, target_code, time, translation, mine, venue.
    property var captions: null
    property string session_id: ""
    property bool session_english: false

    readonly property bool overflowing: list.contentHeight > list.height
    readonly property bool scroll_bar_shown: Platform.windows && overflowing
    readonly property real row_width: width - (scroll_bar_shown ? 15 : 0)
    readonly property real maximum: Math.max(list.contentHeight - list.height, 0)
    // The list's offset: 0 at the top, negative when scrolled down.
    readonly property real value: -(list.contentY - list.originY)
    readonly property alias list: list

    function scroll_to(new_value) {
        list.contentY = list.originY - Math.min(Math.max(new_value, -root.maximum), 0)
    }

    // A press on the captions (they take none of their own).
    signal background_pressed()

    // The keys a reader scrolls by: Up and Down by the scroll bar's 40 px step, Page Up and Page
    // Down by the visible height less that step (the line at the edge stays in view), Home and
    // End to either end. Returns whether `event` was one of them; with a modifier it is not.
    function scroll_by_key(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier | Qt.MetaModifier))
            return false
        const step = 40
        const page = Math.max(list.height - step, step)
        // Moved on contentY itself: the origin and the content height are the list's estimate
        // of the rows it has not made yet and may change as rows come in.
        const move = (delta) => {
            const top = list.originY
            const bottom = list.originY + Math.max(list.contentHeight - list.height, 0)
            list.contentY = Math.min(Math.max(list.contentY + delta, top), bottom)
        }
        switch (event.key) {
        case Qt.Key_Up:
            move(-step)
            return true
        case Qt.Key_Down:
            move(step)
            return true
        case Qt.Key_PageUp:
            move(-page)
            return true
        case Qt.Key_PageDown:
            move(page)
            return true
        case Qt.Key_Home:
            list.positionViewAtBeginning()
            return true
        case Qt.Key_End:
            list.positionViewAtEnd()
            return true
        default:
            return false
        }
    }

    onSession_idChanged: list.positionViewAtBeginning()

    // Tab and Shift+Tab bring the focused control into view.
    FocusReveal {
        flickable: list
    }

    ListView {
        id: list
        objectName: "caption_list"
        anchors.fill: parent
        clip: true
        model: root.captions
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        // Under the rows, which the list makes after it.
        ViewportPress {
            objectName: "background_press"
            flickable: list
            onPressed: root.background_pressed()
        }
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: Platform.windows ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
        }
        Controls.ScrollBar.horizontal: Controls.ScrollBar {
            policy: Controls.ScrollBar.AlwaysOff
        }
        delegate: HistoryCaptionRow {
            required property var model
            required property int index
            objectName: "caption_row_" + index
            row_index: index
            width: root.row_width
            original: model.original ?? ""
            translation: model.translation ?? ""
            source_code: model.source_code ?? ""
            target_code: model.target_code ?? ""
            time: model.time ?? ""
            mine: !!model.mine
            venue: !!model.venue
            row_count: list.count
            session_english: root.session_english
        }
    }

    Loader {
        active: root.scroll_bar_shown
        x: root.width - 15
        height: root.height
        sourceComponent: ContentScrollBar {
            objectName: "caption_scroll_bar"
            view: list
        }
    }
}
