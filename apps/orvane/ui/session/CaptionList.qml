// The session page's live captions: one caption card per row, newest at the bottom. While the
// session runs and nothing failed, the view follows the newest caption as long as the user is
// at the bottom (within 1 px); scrolled up, it stays where the user left it, and through a
// failure it stays where it was. Row 0 carries the failure banner and the day line. The list's
// values are what every row reads.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null
    // The last start of the mode failed.
    property bool failed: false
    // The window's caption rows; a newer model updates `rows` in place.
    property var source_rows: null

    readonly property alias rows: row_model
    readonly property alias view: list

    // ---- Values the rows read ----
    readonly property bool venue: window ? window.near(window.active_mode, 2) : false
    readonly property int direction_index: window ? window.direction_index : 0
    readonly property bool live: window ? window.session_busy || window.status_text === "已停止" : false
    readonly property bool ui_initialized: Platform.windows
    readonly property string service_name: window ? window.active_service_name : ""
    readonly property string source_label: !window ? ""
        : venue ? window.venue_session_source_language.toUpperCase() : window.meeting_source_label
    readonly property string target_label: !window ? ""
        : venue ? window.venue_session_languages.toUpperCase() : window.meeting_target_label
    // Whether the window's Qwen meeting language lists are in (never in the venue): the other
    // side's route codes come with them.
    readonly property bool meeting_language_flag: !venue && !!window && window.qwen_meeting_languages_ready
    // The other side's route ("They speak → I hear"): its two language codes once the meeting
    // languages are in the window, empty in the venue and before that. The window keeps the codes
    // as the services take them (lower case); badges name languages in upper case.
    readonly property string their_source_tag: route_code(2)
    readonly property string their_target_tag: route_code(3)
    readonly property string venue_label: venue ? Tr.t("会场", "Venue") : ""
    readonly property string mode_text: window ? window.active_caption_text : ""
    readonly property var mode_items: window ? window.active_caption_lines : null
    // The badge of the user's own rows and of the other side's. A badge names the language of
    // the card's lower text: the translation on the user's rows, the original on the other
    // side's. In a meeting the other side speaks the language the user's speech is translated
    // into, so both sides read the target's label (the other route's source code once the Qwen
    // routes give one); the venue's rows are the venue speaking its source language.
    readonly property string my_tag: target_label !== "" ? target_label : (direction_index === 0 ? "EN" : "ZH")
    readonly property string their_tag: their_source_tag !== "" ? their_source_tag
        : venue && source_label !== "" ? source_label
        : !venue && target_label !== "" ? target_label
        : (direction_index === 0 ? "EN" : "ZH")

    // ---- Scrolling ----
    readonly property real content_height: list.contentHeight
    readonly property real visible_height: list.height
    // Kept by the handlers below, not bound: the rows' width depends on it.
    property bool overflowing: false
    readonly property bool scroll_bar_shown: ui_initialized && overflowing
    // The width every row is laid out at.
    readonly property real row_width: width - (scroll_bar_shown ? 15 : 0)
    // 0 at the top, negative further down.
    readonly property real viewport_y: -(list.contentY - list.originY)
    // The bottom position the follow step last saw, as the view's offset there. The list view
    // keeps the rows it has laid out in place and moves its estimated origin instead, so the
    // bottom stays put while the view re-estimates the rows out of view, and a move of the
    // user's is a move away from it. 0 at creation, so a live list starts at its newest caption.
    property real last_bottom_y: 0
    // The bottom positions the follow step saw while the wheel, a drag or a flick moved the view.
    // The view then stays the user's, but a move that ends at one of them, or anywhere past the
    // first of them, has come back to the bottom: a turn of the wheel stops where the bottom stood
    // when it began, a drag is held at the end the content had when the drag began, and a drag
    // let go as it passes the end flicks on from there and stops short of the new end. A caption
    // that came while the view moved there is followed once the move ends.
    property var bottoms_in_move: []

    function route_code(index) {
        if (!meeting_language_flag || !window.qwen_route_codes)
            return ""
        const codes = window.qwen_route_codes.values
        return index < codes.length ? String(codes[index]).toUpperCase() : ""
    }
    // One row's time label, read from its own cell: the list of all of them is not copied for
    // each row at each caption.
    function time_text(index) {
        if (!root.mode_items || index < 0 || index >= root.mode_items.count)
            return ""
        const value = root.mode_items.get(index)
        return value === undefined || value === null ? "" : String(value)
    }
    function open_general_settings() {
        if (!root.window)
            return
        root.window.settings_tab = 0
        root.window.settings_open = true
    }
    function toggle_session() {
        if (root.window)
            root.window.toggle_session()
    }
    function bottom_y() {
        return list.originY + Math.max(list.contentHeight - list.height, 0)
    }
    // Keeps the newest caption in view while the view is at the bottom position it had before
    // the content or the list changed size (within 1 px); never while failed or after the session
    // ended. The view's offset as it stands is compared, not one recorded when it last moved: a
    // turn of the wheel or a drag re-estimates the rows out of view in the same step as it moves
    // the view, before the view tells that it moved. Both are compared in whole pixels, as the
    // view rounds a resting offset between its ends when it lays out new rows. While the wheel, a
    // drag or a flick moves the view, the view is the user's: setting its offset would end that
    // move where it began; the bottom it was at is kept for the move's end.
    // True when it moved the view to the newest caption.
    function follow_bottom() {
        let followed = false
        if (list.moving) {
            const seen = root.bottoms_in_move
            if (seen.length === 0 || seen[seen.length - 1] !== last_bottom_y)
                seen.push(last_bottom_y)
        } else if (live && !failed && Math.round(list.contentY) >= Math.round(last_bottom_y) - 1) {
            list.contentY = bottom_y()
            followed = true
        }
        last_bottom_y = bottom_y()
        return followed
    }
    // The list's top in the window, and the view's offset the last time the list stood there.
    property real last_top: NaN
    property real last_resting_y: 0
    function top_in_window() {
        return root.mapToItem(null, 0, 0).y
    }
    // The list grows or shrinks at its top when a line above it comes or goes (the headphones
    // banner of a running session goes with a failure): where the view does not follow the
    // newest caption, the captions stay where they stood in the window, as far as the content
    // reaches. The offset is the one from before the change: the view may already have pulled
    // itself back inside its new ends.
    function keep_place_in_window() {
        const top = top_in_window()
        if (!isNaN(last_top) && top !== last_top && !list.moving) {
            const wanted = last_resting_y + (top - last_top)
            list.contentY = Math.max(list.originY, Math.min(wanted, bottom_y()))
        }
        last_top = top
        last_resting_y = list.contentY
    }
    // At the end of a move: where the view rests at a bottom the content has grown past since,
    // or between it and the end the content has now, the newest caption is followed, as it
    // would have been had the view rested there. Above the first bottom the move saw, the view
    // stays where the user left it.
    function follow_after_move() {
        const seen = root.bottoms_in_move
        root.bottoms_in_move = []
        if (!live || failed || seen.length === 0)
            return
        const furthest_up = Math.min(...seen.map(bottom => Math.round(bottom)))
        if (Math.round(list.contentY) >= furthest_up - 1) {
            list.contentY = bottom_y()
            last_bottom_y = bottom_y()
        }
    }
    function update_overflow() {
        // The view itself: a binding on its height may not have caught up when its change lands here.
        overflowing = list.contentHeight > list.height
    }

    Component.onCompleted: {
        follow_bottom()
        update_overflow()
        last_top = top_in_window()
        last_resting_y = list.contentY
    }
    // A failure leaves the view where the user left it (the list does not move while failed).
    // Once it has ended and the list is live (the next start's state may come just after), the
    // newest caption is shown again, as at a new start.
    property bool newest_after_failure: false
    onFailedChanged: {
        newest_after_failure = !failed
        show_newest_after_failure()
    }
    onLiveChanged: show_newest_after_failure()
    function show_newest_after_failure() {
        if (!newest_after_failure || failed || !live)
            return
        newest_after_failure = false
        list.contentY = bottom_y()
        last_bottom_y = bottom_y()
    }
    // Not bindings: the rows' width follows `overflowing`, which changes the content height.
    Connections {
        target: list
        function onContentHeightChanged() {
            root.follow_bottom()
            root.update_overflow()
        }
        function onHeightChanged() {
            if (root.follow_bottom()) {
                root.last_top = root.top_in_window()
                root.last_resting_y = list.contentY
            } else {
                root.keep_place_in_window()
            }
            root.update_overflow()
        }
        function onContentYChanged() {
            // Only while the list stands where it stood: a change of its place moves the view
            // by the step above.
            const top = root.top_in_window()
            if (top === root.last_top)
                root.last_resting_y = list.contentY
        }
        function onMovementStarted() {
            root.bottoms_in_move = []
        }
        function onMovementEnded() {
            root.follow_after_move()
        }
    }

    // Reported with the list's role (a list view has its own; this one is a plain root).
    readonly property int orientation: Qt.Vertical
    Accessible.role: Accessible.List

    CaptionRowModel {
        id: row_model
        source: root.source_rows
    }

    ListView {
        id: list
        objectName: "caption_view"
        width: root.width
        height: root.height
        clip: true
        model: row_model
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        // No current row: the list has no selection, and a current row is kept built wherever it
        // lies, with the view's invisible default highlight gliding after it (400 px/s) as the
        // view re-estimates the rows out of view, a frame drawn for every step of the glide, at
        // every caption and longer the longer the session.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: root.ui_initialized ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
        }
        delegate: CaptionRow {
            list: root
        }
    }

    Loader {
        objectName: "CaptionListScrollBar"
        active: root.scroll_bar_shown
        visible: active
        x: root.width - 15
        width: 15
        height: root.visible_height
        sourceComponent: ContentScrollBar {
            view: list
        }
    }
}
