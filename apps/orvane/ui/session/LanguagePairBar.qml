// The language pair of the session header: the left side (what I speak, or the venue input),
// a 36 × 36 swap button and the right side (what they speak, or the venue output). A side
// click asks the window to open, move or close the language menu for that side; the swap
// exchanges the two languages the way the mode keeps them. Sides and swap are disabled while a
// session is busy; focus comes by Tab only.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs
import "../private/keys.js" as KeyRules

Item {
    id: root

    property var window: null

    readonly property bool reachable: window !== null
    readonly property bool venue: reachable && window.near(window.active_mode, 2)
    readonly property bool busy: reachable && window.session_busy
    // Whether the sides draw their captions ("I speak", "Output"). A header row short of room
    // draws the languages alone; the sides then narrow by their captions and by 8 of the 20 px
    // of padding around their contents, and the language menu follows them through the
    // window's `language_caption_cuts`.
    property bool captions_shown: true
    // The widths of both sides with their captions, as the window measures them.
    readonly property real full_width: (reachable ? window.leading_column_width + window.session_extra_width : 0) + 40
    readonly property var caption_cuts: captions_shown ? {left: 0, right: 0}
        : {left: left_side.caption_width + left_side.spacing + 8, right: right_side.caption_width + right_side.spacing + 8}
    readonly property real left_width: reachable ? window.leading_column_width - caption_cuts.left : 0
    readonly property real right_width: reachable ? window.session_extra_width - caption_cuts.right : 0
    readonly property bool left_enabled: !busy && (!venue || (window !== null && !!window.venue_source_languages
                                                               && window.venue_source_languages.count > 1))
    readonly property bool right_enabled: !busy
    readonly property bool swap_enabled: !busy && (!venue || (window !== null && window.venue_selection_resolved))
    readonly property bool swap_focused: swap_point.activeFocus
    readonly property string swap_label: Tr.t("互换语言", "Swap languages")
    readonly property real preferred_width: left_width + right_width + 40
    // Both sides as a screen reader reads them ("I speak English · They speak Chinese").
    readonly property string pair_label: left_side.accessible_label + " · " + right_side.accessible_label
    property bool swap_pending: false
    property string swapped_from: ""

    DeferredCall {
        id: announce_swap_later
        onTriggered: root.announce_swap()
    }
    // The sides change one after the other: the pair is told once both are in.
    onPair_labelChanged: {
        if (root.swap_pending)
            announce_swap_later.schedule()
        else
            swap_announcement.text = ""
    }

    // The swap itself; every entry point checks swap_enabled first.
    function swap_requested() {
        const w = root.window
        if (!w)
            return
        if (!root.venue && w.qwen_meeting_languages_ready)
            return
        if (root.venue) {
            w.select_venue_input()
        } else if (w.meeting_language_options_ready) {
            w.refresh_meeting_languages()
        } else {
            w.direction_index = w.near(w.direction_index, 0) ? 1 : 0
            w.set_direction(w.direction_index)
        }
    }
    function swap_clicked() {
        if (!root.swap_enabled)
            return
        root.swapped_from = root.pair_label
        root.swap_pending = true
        root.swap_requested()
    }
    // The pair a swap gave, heard where the focus stays (on the swap button), once the window
    // shows it; nothing when the swap changed nothing.
    function announce_swap() {
        if (!root.swap_pending || root.pair_label === root.swapped_from)
            return
        root.swap_pending = false
        swap_announcement.text = root.pair_label
    }
    // A language side the window has no text for (the venue lists before the application fills
    // them) reads "Not selected" rather than nothing.
    function shown_language(text) {
        return text !== "" ? text : Tr.t("未选择", "Not selected")
    }
    function side_clicked(side) {
        if (root.window)
            root.window.toggle_language_side_menu(side)
    }

    // Writes the cuts only when one differs; a bar going away leaves none behind.
    function publish_caption_cuts(cuts) {
        const w = root.window
        const shown = w ? w.language_caption_cuts : undefined
        if (shown && (shown.left !== cuts.left || shown.right !== cuts.right))
            w.language_caption_cuts = cuts
    }
    onCaption_cutsChanged: publish_caption_cuts(caption_cuts)
    Component.onCompleted: publish_caption_cuts(caption_cuts)
    Component.onDestruction: publish_caption_cuts({left: 0, right: 0})

    implicitWidth: preferred_width
    implicitHeight: 36
    height: 36

    DirectionLabel {
        id: left_side
        objectName: "left_side"
        x: 0
        width: root.left_width
        caption_shown: root.captions_shown
        enabled: root.left_enabled
        caption: root.reachable ? root.window.active_input_title : ""
        value: root.reachable ? root.shown_language(root.window.source_language_text) : ""
        expanded: root.reachable && root.window.language_menu_open && root.window.near(root.window.language_menu_picker, 0)
        onClicked: root.side_clicked(0)
    }

    // The swap's accessible node: focused while its focus point holds the keys, disabled with it.
    AccessibleItem {
        objectName: "swap_button"
        x: root.left_width + 2
        width: 36
        height: 36
        opacity: root.swap_enabled ? 1 : 0.45

        role: Accessible.Button
        name: root.swap_label
        available: root.swap_enabled
        press_action: true
        focus_item: swap_point
        onPress_requested: root.swap_clicked()
        Accessible.role: role
        Accessible.name: name
        Accessible.onPressAction: root.swap_clicked()

        Rectangle {
            objectName: "face"
            anchors.fill: parent
            radius: Theme.length_8
            color: !root.swap_enabled ? Theme.transparent_color
                 : swap_touch.pressed ? Theme.pressed_overlay_color
                 : swap_touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
        }

        Rectangle {
            objectName: "swap_focus_ring"
            visible: root.swap_focused
            x: -3
            y: -3
            width: 42
            height: 42
            radius: Theme.length_12
            color: Theme.transparent_color
            border.width: Theme.focus_ring_width
            border.color: Theme.focus_ring_color
        }

        Private.Glyph {
            objectName: "swap_icon"
            x: 10
            y: 10
            width: 16
            height: 16
            stroke_width: 1.7
            path_data: Glyphs.swap_path
            color: Theme.text_color
        }

        MouseArea {
            id: swap_touch
            anchors.fill: parent
            enabled: root.swap_enabled
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onClicked: root.swap_clicked()
        }

        // Space and Return are taken even while the swap is disabled.
        Item {
            id: swap_point
            objectName: "swap_focus"
            width: 0
            height: 36
            enabled: root.swap_enabled
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                event.accepted = event.text === " " || event.text === "\n" || event.text === "\r"
                    || KeyRules.is_activation(event)
                if (event.accepted)
                    root.swap_clicked()
            }
        }
    }

    DirectionLabel {
        id: right_side
        objectName: "right_side"
        x: root.left_width + 40
        width: root.right_width
        caption_shown: root.captions_shown
        enabled: root.right_enabled
        caption: root.reachable ? root.window.active_output_title : ""
        value: root.reachable ? root.shown_language(root.window.target_language_text) : ""
        expanded: root.reachable && root.window.language_menu_open && root.window.near(root.window.language_menu_picker, 1)
        onClicked: root.side_clicked(1)
    }

    Announcement {
        id: swap_announcement
        objectName: "swap_announcement"
    }
}
