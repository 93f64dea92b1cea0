// The header strip of the session page: the service trigger, a divider, the language pair bar
// or (Qwen Live in a meeting) the direction selector, a stretch, the account chip and the state
// chip, in one 36 px row 8 px down a standard scroll view. The row scrolls sideways only with
// the direction selector, when the window is narrower than the row; the strip is then 68 high
// to make room for the horizontal bar, 52 otherwise.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui
import "../private/anchors.js" as Anchors
import "../private/scroll_math.js" as ScrollMath
import "../widgets/layout_rules.js" as LayoutRules

Rectangle {
    id: root

    property var window: null

    readonly property bool reachable: window !== null
    readonly property bool venue: reachable && window.near(window.active_mode, 2)
    readonly property bool service_picker_enabled: reachable && window.signed_in && !window.translating
                                                   && !window.venue_running
    readonly property bool service_picker_chevron_shown: service_picker_enabled
    readonly property bool selector_shown: reachable && !venue && window.qwen_meeting_languages_ready
    readonly property real service_picker_width: reachable ? window.session_content_x : 0
    // The language control's width as drawn, and the language pair bar's with its captions.
    readonly property real language_width: language_cell.item ? language_cell.item.preferred_width : 0
    readonly property real full_language_width: language_cell.item
        ? (selector_shown ? language_cell.item.preferred_width : language_cell.item.full_width) : 0
    // Padding 12 at the left and `padding` at the right, the two gaps left of the language
    // control (trigger, divider, control) and `right_gaps` right of it: three (control, stretch,
    // account chip, state chip), or two when the stretch has no width, since the row gives an
    // empty cell no gap.
    function row_width_with(left_gap, right_gap, right_gaps, trigger_width, account_width, padding, bar_width) {
        return 12 + padding + 2 * left_gap + right_gaps * right_gap + trigger_width + 9 + bar_width
               + account_width + state_chip.preferred_width
    }
    // Without the direction selector the row never scrolls. When it would run past the right
    // edge (a narrow window, long English labels), blank room gives way before any text: the
    // gaps right of the language control close to 6 and the trigger gives up the room it keeps
    // for a hidden chevron; then those gaps close to 4 and the right padding to 6. Where that is
    // still short (English at 980 px: "Doubao Interpreter" beside "Connection lost" or a
    // running timer), the language pair bar draws its languages without their captions ("I
    // speak", "Output"), which its accessible names keep. Only a row that cannot hold even
    // that (an account name near the chip's 172 px) elides the user's name and the service name
    // alike, down to their readable floors ("Ada…", "Doubao…") and then below them
    // (`share_name_room`), so that the state chip and the timer stay in view. Fixed labels
    // ("Sign in", the languages, the state chip) keep their width. The gaps left of the
    // language control stay, so the language chips move only by what the trigger gives up and
    // the captions leave out, which the language menu follows (`chip_shift` and
    // `language_caption_cuts` of LanguageMenu).
    readonly property real whole_trigger_width: Math.min(service_picker_width, trigger.whole_name_width)
    readonly property bool tight: !selector_shown
        && row_width_with(10, 10, 3, service_picker_width, account_chip.chip_width, 16, full_language_width) > width
    readonly property bool crowded: tight
        && row_width_with(10, 6, 2, whole_trigger_width, account_chip.chip_width, 16, full_language_width) > width
    readonly property bool captions_hidden: crowded
        && row_width_with(10, 4, 2, whole_trigger_width, account_chip.chip_width, 6, full_language_width) > width
    readonly property var trigger_widths: ({whole: whole_trigger_width,
                                            floor: trigger.floor_width, least: trigger.least_width})
    readonly property real row_spacing: crowded ? 4 : selector_shown || tight ? 6 : 10
    readonly property real left_spacing: selector_shown ? 6 : 10
    readonly property real right_padding: crowded ? 6 : 16
    readonly property var shared_widths: LayoutRules.share_name_room(
        width - row_width_with(10, row_spacing, 2, 0, 0, right_padding, language_width), trigger_widths,
        {whole: account_chip.chip_width, floor: account_chip.floor_width, least: account_chip.least_width})
    readonly property real account_chip_width: tight ? shared_widths.account : account_chip.chip_width
    readonly property real trigger_width: tight ? shared_widths.trigger : service_picker_width
    readonly property real row_minimum_width: row_width_with(left_spacing, row_spacing, tight ? 2 : 3, trigger_width,
                                                             account_chip_width, right_padding, language_width)
    readonly property real viewport_width: selector_shown ? Math.max(width, row_minimum_width) : width
    readonly property real panel_height: selector_shown && viewport_width > width ? 68 : 52

    // The session's tone and label from the window's session flags (the flags are tested in a
    // different order, so a start that is connecting before it is busy is grey but "Idle").
    readonly property string tone: !reachable ? "idle"
        : window.session_failed ? "danger"
        : window.session_connecting ? "connecting"
        : window.session_busy ? "live" : "idle"
    readonly property string state_label: reachable && window.session_failed
        ? (window.session_failure_cause === 4 ? Tr.t("余额不足", "Insufficient balance")
           : window.session_failure_cause === 5 ? Tr.t("声音服务不可用", "No sound service")
           : window.session_failure_cause === 3 ? Tr.t("设备不可用", "Device unavailable")
           : window.session_failure_cause === 2 ? Tr.t("设备已断开", "Device disconnected")
           : window.session_failure_cause === 1 ? Tr.t("连接已中断", "Connection lost")
           : Tr.t("连接失败", "Connection failed"))
        : !reachable || !window.session_busy ? Tr.t("未开始", "Idle")
        : window.session_connecting ? Tr.t("正在连接", "Connecting")
        : venue ? Tr.t("口译中", "Interpreting") : Tr.t("翻译中", "Translating")

    function service_picker_clicked() {
        const w = root.window
        if (!w)
            return
        w.service_menu_for_venue = root.venue
        w.service_menu_open = !w.service_menu_open
    }
    // Writes the trigger's rectangle only when a field differs.
    function publish_service_rect(rect) {
        const w = root.window
        if (w && !Anchors.same_rect(w.service_chip_rect, rect))
            w.service_chip_rect = rect
    }

    implicitHeight: panel_height
    color: Theme.page_background_color

    // How far the row can scroll sideways (0 unless the direction selector's row is wider than
    // the page).
    readonly property real scroll_maximum: Math.max(viewport_width - width, 0)
    readonly property bool row_scrolls: selector_shown && scroll_maximum > 0

    // A row that narrows (a wider window, the selector gone) keeps its offset in range.
    onScroll_maximumChanged: {
        if (row_view.contentX > scroll_maximum)
            row_view.contentX = scroll_maximum
    }

    Controls.ScrollView {
        id: scroll
        objectName: "header_scroll"
        anchors.fill: parent
        contentWidth: root.viewport_width
        contentHeight: 52
        // A panel that holds the header's controls and never reads focused itself.
        readonly property bool groups_nodes: true
        // A bar with nothing to scroll is no control for assistive clients (the toolkit would
        // still report it, unnamed). The program's own bars stand in for the toolkit's while
        // they are on (below).
        Controls.ScrollBar.horizontal: Controls.ScrollBar {
            policy: root.selector_shown && !Platform.windows ? Controls.ScrollBar.AsNeeded
                                                             : Controls.ScrollBar.AlwaysOff
            Accessible.ignored: policy === Controls.ScrollBar.AlwaysOff || size >= 1
        }
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: Controls.ScrollBar.AsNeeded
            Accessible.ignored: size >= 1
        }

        Flickable {
            id: row_view
            objectName: "row_view"
            contentWidth: root.viewport_width
            contentHeight: 52
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Item {
                objectName: "viewport"
                width: root.viewport_width
                height: 52
                implicitWidth: root.viewport_width
                implicitHeight: 52

                Row {
                    objectName: "header_row"
                    x: 12
                    y: 8
                    height: 36
                    spacing: root.row_spacing

                    ServicePickerTrigger {
                        id: trigger
                        objectName: "ServicePickerTrigger"
                        width: root.trigger_width
                        enabled: root.service_picker_enabled
                        chevron_shown: root.service_picker_chevron_shown
                        service_name: root.reachable ? root.window.active_service_name : ""
                        menu_open: root.reachable && root.window.service_menu_open
                        onClicked: root.service_picker_clicked()
                        onRect_changed: (rect) => root.publish_service_rect(rect)
                        Component.onCompleted: root.publish_service_rect(window_rect)
                    }

                    // The cell takes what the gaps beside it close beyond the left ones.
                    Item {
                        objectName: "divider"
                        width: 9 + 2 * (root.left_spacing - root.row_spacing)
                        height: 36
                        Rectangle {
                            x: 4 + root.left_spacing - root.row_spacing
                            y: 8
                            width: 1
                            height: 20
                            color: Theme.border_color
                        }
                    }

                    Loader {
                        id: language_cell
                        objectName: root.selector_shown ? "DirectionSelector" : "LanguagePairBar"
                        width: item ? item.preferred_width : 0
                        height: 36
                        sourceComponent: root.selector_shown ? selector_component : pair_component
                    }

                    // The room the row leaves. A tight row counts no gap for it (an empty cell
                    // gets none), so it takes room only beyond the gap it then brings: a sliver
                    // of width would add a whole gap and push the state chip past the right edge.
                    Item {
                        objectName: "stretch"
                        readonly property real room: root.viewport_width - root.row_minimum_width
                        width: !root.tight ? Math.max(0, room) : room > root.row_spacing + 0.5 ? room - root.row_spacing : 0
                        height: 36
                    }

                    AccountChip {
                        id: account_chip
                        objectName: "AccountChip"
                        width: root.account_chip_width
                        shown_width: root.account_chip_width
                        height: 36
                        window: root.window
                    }

                    Item {
                        width: state_chip.preferred_width
                        height: 36
                        StateChip {
                            id: state_chip
                            objectName: "StateChip"
                            y: 3
                            chip_height: 30
                            corner_radius: 15
                            tone: root.tone
                            state_label: root.state_label
                            timer_text: root.reachable ? root.window.active_elapsed_text : ""
                            show_timer: root.reachable && root.window.session_busy && root.window.session_live
                        }
                        // A session's start and end are heard wherever the focus is.
                        Announcement {
                            objectName: "state_announcement"
                            text: root.state_label
                        }
                    }
                }
            }
        }
    }

    // The focus that Tab moves onto a control of the row brings the control into view.
    FocusReveal {
        flickable: row_view
        horizontal: true
    }

    // A sideways turn of the wheel, or Shift with an upright one, scrolls the row, as the
    // toolkit's scroll views take it; a turn that cannot move it goes on to what lies beneath.
    MouseArea {
        objectName: "row_wheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const delta = ScrollMath.sideways_wheel_delta(wheel)
            if (!root.row_scrolls || Math.abs(delta) < ScrollMath.epsilon) {
                wheel.accepted = false
                return
            }
            row_view.contentX = Math.min(Math.max(row_view.contentX - delta, 0), root.scroll_maximum)
        }
    }

    // The program's own bar along the bottom edge while the row scrolls, in the 16 px the panel
    // grows by.
    Loader {
        objectName: "row_scroll_bar"
        active: Platform.windows && root.row_scrolls
        y: root.height - 15
        width: root.width
        height: 15
        sourceComponent: ContentScrollBar {
            objectName: "scroll_bar"
            orientation: Qt.Horizontal
            view: row_view
        }
    }

    Component {
        id: pair_component
        LanguagePairBar {
            window: root.window
            captions_shown: !root.captions_hidden
        }
    }
    Component {
        id: selector_component
        DirectionSelector {
            window: root.window
        }
    }
}
