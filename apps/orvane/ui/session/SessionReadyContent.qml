// The session page's summary before a start: the title with the set-up tips, the mode's
// description, the summary card (microphone, speakers, service and voice, virtual devices and
// the billing rows), the route hint and the route card (capture and playback). A scrollable
// column at most 760 wide, centred, its blocks 32 px in from both sides. The panel creates it
// anew each time, so it always starts at the top.
import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Orvane.Ui
import "../private/anchors.js" as Anchors
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    // The main window.
    property var window: null

    // ---- Window values (fallbacks while the window is gone) ----
    readonly property bool venue: window ? window.near(window.active_mode, 2) : false
    readonly property bool ui_initialized: window ? window.windows_platform : false
    readonly property bool english: window ? window.english_ui : false
    readonly property bool guide_visible: window ? window.configuration_guide_visible : false
    readonly property int guide_step: window ? window.configuration_guide_step : 0
    readonly property int voice_close_count: window ? window.voice_list_close_count : 0
    readonly property bool incoming_audio_shown: window ? window.meeting_cable_route_incomplete : false
    readonly property bool session_busy: window ? window.session_busy : false
    // The virtual devices are known to be missing: not while the sound server is away, when they
    // cannot be checked (the row says so and offers no install).
    readonly property bool devices_unchecked: window ? !!window.sound_server_away : false
    readonly property bool devices_missing: window ? window.virtual_devices_missing && !devices_unchecked : false

    // ---- Scroll geometry ----
    readonly property real panel_height: height
    // The content's height: the column as laid out.
    readonly property real viewport_height: column.implicitHeight
    // Kept by the handlers below, not bound: the column's width depends on it.
    property bool content_overflows: false
    // Where the gap above the route card is in the window; the route card's box, which the
    // window keeps as `route_card_rect`, starts 8 px below it.
    property point route_anchor_position: Qt.point(0, 0)
    // While the content overflows the program's own bar takes 15 px at the right edge.
    readonly property bool scroll_bar_shown: Platform.windows && content_overflows
    readonly property real viewport_width: width - (scroll_bar_shown ? 15 : 0)
    // 0 at the top, negative further down.
    readonly property real viewport_y: -(scroll_area.contentY - scroll_area.originY)
    readonly property real column_x: (viewport_width - Math.min(viewport_width, 760)) / 2
    readonly property real content_width: Math.min(viewport_width, 760) - 64
    readonly property real card_inner_width: content_width - 2

    // ---- The label column ----
    // Every card row's label sits in one 112 px column; a label longer than that (some English
    // ones) wraps onto a second line of its row (ReadyCardRow).
    readonly property string capture_label: venue ? Tr.t("采集设备", "Capture device")
                                            : ui_initialized ? (english ? "Meeting mic" : "会议麦克风")
                                            : Tr.t("麦克风", "Microphone")
    readonly property string playback_label: venue ? Tr.t("播报扬声器", "Playback speaker")
                                             : ui_initialized ? (english ? "Meeting speaker" : "会议扬声器")
                                             : Tr.t("扬声器", "Speaker")
    readonly property real label_column_width: 112

    // ---- The four summary fields ----
    readonly property alias input_field: input_field
    readonly property alias output_field: output_field
    readonly property alias route_field: route_field
    readonly property alias voice_field: voice_field

    // A device list without the chosen entry (the venue lists before the application fills them)
    // and an unset language read as such, never as an empty name.
    function shown_device(text) {
        return text !== "" ? text : Tr.t("未找到设备", "Unavailable")
    }
    function shown_language(text) {
        return text !== "" ? text : Tr.t("未选择", "Not selected")
    }
    function scroll_to(y) {
        scroll_area.contentY = scroll_area.originY - Math.min(Math.max(y, Math.min(panel_height - viewport_height, 0)), 0)
    }

    // A field's own focus point; null when it has none.
    function focus_point_of(field) {
        for (let i = 0; i < field.children.length; ++i) {
            if (field.children[i].objectName === "focus_scope")
                return field.children[i]
        }
        return null
    }

    // Puts the keyboard focus on a field's own focus point.
    function focus_field(field) {
        const point = focus_point_of(field)
        if (point)
            point.forceActiveFocus(Qt.OtherFocusReason)
    }

    // ---- What the content reports to the window (window coordinates) ----
    function box_of(item, height) {
        const at = item.mapToItem(null, 0, 0)
        return { height: height, width: item.width, x: at.x, y: at.y }
    }
    function same_box(a, b) {
        return Anchors.same_rect(a, b)
    }
    function write_box(name, box) {
        if (root.window && !same_box(root.window[name], box))
            root.window[name] = box
    }
    function write_number(name, value) {
        if (root.window && root.window[name] !== value)
            root.window[name] = value
    }
    function write_entry(name, index, value) {
        const list = root.window ? root.window[name] : null
        if (!list)
            return
        const values = list.values
        if (values[index] === value)
            return
        values[index] = value
        list.values = values
    }

    // The route card's box, for the configuration guide's second step, and the window place of
    // the 8 px gap above the card (`route_anchor_position`), kept with it.
    function publish_route_card() {
        const gap = route_gap.mapToItem(null, 0, 0)
        if (root.route_anchor_position !== gap)
            root.route_anchor_position = gap
        const at = route_card.mapToItem(null, 0, 0)
        write_box("route_card_rect", { height: root.incoming_audio_shown ? 158 : 106, width: root.content_width,
                                       x: at.x, y: at.y })
    }
    // A move or a resize republishes every anchor, once the start-up has published them.
    function publish_anchors() {
        if (root.handlers_installed)
            publish_all_anchors()
    }
    // Every anchor the content's elements report: the four fields, the meeting speaker field,
    // the route card and the cards that open guides.
    function publish_all_anchors() {
        if (!root.window)
            return
        // The device fields' boxes carry the scrolling area's view: a field scrolled under the
        // toolbar takes no click for it while a picker is open.
        write_box("device_anchor_rect_1", Anchors.opener_rect(input_field, 32))
        write_box("device_anchor_rect_2", Anchors.opener_rect(output_field, 32))
        write_box("node_menu_anchor", box_of(route_field, 32))
        write_box("voice_anchor_rect_3", box_of(voice_field, 32))
        if (speaker_slot.item)
            speaker_slot.item.report_anchor()
        publish_route_card()
        if (own_api_slot.item)
            own_api_slot.item.report_anchor()
        if (incoming_slot.item)
            incoming_slot.item.source_field.report_anchor()
        // The cards' places are read afresh: a scroll or a move reaches this function before
        // it reaches the cards' own bindings.
        if (hifi_slot.item) {
            const at = hifi_slot.item.button.mapToItem(null, 0, 0)
            write_entry("hifi_guide_anchor_x", 3, at.x)
            write_entry("hifi_guide_anchor_y", 3, at.y)
            write_entry("hifi_guide_anchor_width", 3, Math.max(root.content_width, 80))
            write_entry("hifi_guide_anchor_height", 3, 36)
        }
        if (reference_slot.item) {
            const at = reference_slot.item.button.mapToItem(null, 0, 0)
            write_number("setup_example_anchor_x", at.x)
            write_number("setup_example_anchor_y", at.y)
            write_number("setup_example_anchor_width", Rules.tip_button_width(root.english))
            write_number("setup_example_anchor_height", Rules.tip_button_height)
        }
    }

    // The start-up the panel runs right after creating the content. The content is made anew
    // at every start and stop, and the window's values arrive through `window` as it is made:
    // the handlers below react only to changes after the start-up, never to those arrivals (a
    // voice list closed before the stop would otherwise take the focus to the voice field).
    property bool handlers_installed: false
    function user_init() {
        scroll_area.contentY = scroll_area.originY
        publish_all_anchors()
        update_overflow()
        handlers_installed = true
    }
    // A panel that has no height yet has not been laid out: it overflows nothing. Reading it as
    // overflowing showed a bar for a moment at creation and set the toolkit bar fading out.
    function update_overflow() {
        content_overflows = panel_height > 0 && viewport_height > panel_height
    }
    onPanel_heightChanged: {
        if (handlers_installed)
            update_overflow()
    }

    // The configuration guide scrolls the summary: to the top when it opens and at its steps 0
    // and 2, to the bottom (where the route card is) at step 1.
    onGuide_visibleChanged: {
        if (handlers_installed && guide_visible)
            scroll_to(0)
    }
    onGuide_stepChanged: {
        if (!handlers_installed || !guide_visible)
            return
        scroll_to(guide_step === 1 ? Math.min(panel_height - viewport_height, 0) : 0)
    }
    // The voice list closed after being opened here: the voice field takes the focus back.
    onVoice_close_countChanged: {
        if (handlers_installed && voice_field.enabled)
            focus_field(voice_field)
    }
    // A Tab that closed the voice list opened here hands the focus over: the voice field holds
    // it again by then, and the Tab goes on from it to the next control, as it does from the
    // window's other popups. Shift+Tab leaves it on the field, the list's trigger.
    Connections {
        target: root.window
        ignoreUnknownSignals: true
        function onFocus_move_requestChanged() {
            const w = root.window
            if (!root.handlers_installed || w.focus_move_request <= 0 || w.focus_move_backward || w.settings_open
                    || !w.near(w.voice_list_origin, root.venue ? 4 : 3))
                return
            const point = root.focus_point_of(voice_field)
            if (!point || !point.activeFocus)
                return
            const next = point.nextItemInFocusChain(true)
            if (next && next !== point)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    onIncoming_audio_shownChanged: {
        if (handlers_installed)
            publish_route_card()
    }
    // The content's own place in the window: it moves when something above it changes height
    // (the session header grows from 52 to 68 px when the direction selector must scroll),
    // and every anchor it reported moves with it.
    readonly property point window_origin: Anchors.window_origin(root)
    onWindow_originChanged: publish_anchors()
    onContent_widthChanged: publish_anchors()
    // The scrolling area's view, which the device fields' boxes carry, follows the panel's height.
    onHeightChanged: publish_anchors()
    onViewport_heightChanged: {
        if (!handlers_installed)
            return
        update_overflow()
        // Content that shrank below the current offset stays in range.
        if (scroll_area.contentY - scroll_area.originY > Math.max(viewport_height - panel_height, 0))
            scroll_to(viewport_y)
    }

    // The device fields get the focus back as their picker closes through the window's focus
    // return (FocusReturn), as every trigger does: a watcher of the picker's state here turned
    // true again whenever the settings closed later and took the focus to a stale field.

    // ---- Pieces repeated in the two cards ----
    // A card row of the summary: the shared row with the label column of this panel and its
    // status mark.
    component CardRow: ReadyCardRow {
        label_width: root.label_column_width
        mark_shown: true
    }
    component CardDivider: Rectangle {
        height: 1
        color: Theme.border_color
    }
    // A value text of a card row.
    component RowValue: Text {
        Layout.fillWidth: true
        Layout.fillHeight: true
        font.pixelSize: 14
        color: Theme.text_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Tab and Shift+Tab bring the focused control into view.
    FocusReveal {
        flickable: scroll_area
    }

    Flickable {
        id: scroll_area
        objectName: "scroll_area"
        width: root.width
        height: root.height
        clip: true
        contentWidth: root.viewport_width
        contentHeight: root.viewport_height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: root.publish_anchors()
        // Before the program draws its own bars the toolkit's stands in, shown for as long as
        // the summary overflows: an "as needed" bar shows only while it is being used, and the
        // cards under the toolbar would give no sign that there is more to scroll to.
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            objectName: "toolkit_scroll_bar"
            policy: !Platform.windows && root.content_overflows ? Controls.ScrollBar.AlwaysOn
                                                                : Controls.ScrollBar.AlwaysOff
        }
        Controls.ScrollBar.horizontal: Controls.ScrollBar {
            policy: Controls.ScrollBar.AlwaysOff
        }

        Column {
            id: column
            objectName: "content_column"
            x: root.column_x
            width: Math.min(root.viewport_width, 760)
            // Published once the column has moved (the scroll bar appearing moves it 7.5 px to
            // the left): a handler on `column_x` would run before this binding and report the
            // old place.
            onXChanged: root.publish_anchors()
            topPadding: 32
            bottomPadding: 12
            spacing: 0

            // A failed start: the banner and the 20 px gap below it.
            Loader {
                objectName: "ReadyConnectionBanner"
                x: 32
                width: root.content_width
                active: root.window ? root.window.session_failed : false
                visible: active
                sourceComponent: ReadyConnectionBanner {
                    window: root.window
                    width: root.content_width
                }
            }
            Item {
                objectName: "BannerGap"
                visible: root.window ? root.window.session_failed : false
                width: root.content_width
                height: 20
            }
            Loader {
                objectName: "CheckWindowsAudioCard"
                x: 32
                width: root.content_width
                active: root.ui_initialized && root.window.hifi_cable_test_result_text !== ""
                visible: active
                sourceComponent: SetupButtonCard {
                    window: root.window
                    kind: "check_audio"
                    width: root.content_width
                }
            }
            // The title and the set-up tips.
            RowLayout {
                objectName: "title_row"
                x: 32
                width: root.content_width
                spacing: 0
                BodyText {
                    objectName: "title"
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: implicitHeight
                    text: Tr.t("准备好了就开始", "Ready when you are")
                    font_size: 24
                    font_weight: Font.DemiBold
                    line_height: 28.8
                    color: Theme.text_color
                }
                Loader {
                    objectName: "SetupTipsCard"
                    active: !root.venue
                    visible: active
                    Layout.fillWidth: true
                    Layout.minimumWidth: 64
                    Layout.preferredWidth: 0
                    Layout.preferredHeight: 30
                    sourceComponent: SetupButtonCard {
                        window: root.window
                        kind: "setup_tips"
                    }
                }
            }
            Loader {
                id: hifi_slot
                objectName: "HifiCableSuggestionCard"
                x: 32
                width: root.content_width
                active: root.window ? root.window.hifi_cable_suggestion_visible : false
                visible: active
                sourceComponent: SetupButtonCard {
                    window: root.window
                    kind: "hifi_suggestion"
                    width: root.content_width
                }
                onLoaded: root.publish_anchors()
                onYChanged: root.publish_anchors()
                Connections {
                    target: hifi_slot.item
                    function onAnchor_positionChanged() { root.publish_anchors() }
                }
            }
            Item {
                width: root.content_width
                height: 8
            }
            BodyText {
                objectName: "mode_description"
                x: 32
                width: root.content_width
                height: implicitHeight
                text: !root.venue
                      ? Tr.t("Orvane 会同时翻译你说的话和对方的声音，字幕按发言顺序出现在这里。",
                             "Orvane translates you and the other side at the same time. Captions appear here in speaking order.")
                      : (root.window && root.window.venue_multi_output)
                        ? Tr.t("同一路输入将翻译到各路目标语言，通过各自的扬声器播放。字幕按输出语言分组显示。",
                               "One input is translated into each target language and played on its own speaker. Captions are grouped by output language.")
                        : Tr.t("Orvane 会翻译现场发言，通过所选扬声器播报译声，字幕按发言顺序出现在这里。",
                               "Translate venue speech and play it through your speaker. Captions appear in speaking order.")
                font_size: 14
                line_height: 21
                wrap: Text.WordWrap
                color: Theme.muted_color
            }
            Item {
                width: root.content_width
                height: 24
            }

            // ---- The summary card ----
            Rectangle {
                id: summary_card
                objectName: "summary_card"
                x: 32
                width: root.content_width
                height: summary_rows.height + 2
                radius: 12
                color: Theme.surface_color
                border.width: 1
                border.color: Theme.border_color
                onYChanged: root.publish_anchors()

                Column {
                    id: summary_rows
                    x: 1
                    y: 1
                    width: root.card_inner_width

                    CardRow {
                        objectName: "microphone_row"
                        width: parent.width
                        height: 52
                        icon_name: "mic"
                        label_text: root.window ? root.window.active_input_role_text : ""
                        ready: root.window ? root.window.active_input_ready : false
                        mark_shown: !(root.window && root.window.default_input_selected)
                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            SourceCard {
                                id: input_field
                                objectName: "input_field"
                                x: -8
                                y: 10
                                purpose: root.window ? root.window.active_input_role_text : ""
                                width: Math.min(natural_width, parent.width + 8)
                                title: root.window ? root.shown_device(root.window.list_text(root.window.active_input_devices,
                                                                                             root.window.active_input_index))
                                                   : ""
                                detail: root.window && root.window.default_input_selected
                                        ? Tr.t("不翻译我说的话", "your speech won't be translated") : ""
                                expanded: root.window ? root.window.device_picker_open && root.window.device_picker_mode
                                                        && root.window.near(root.window.device_picker_role, 1) : false
                                onClicked: root.window.open_device_picker(true, 1)
                                onWidthChanged: root.publish_anchors()
                            }
                        }
                    }
                    CardDivider { width: parent.width }
                    CardRow {
                        objectName: "speaker_row"
                        width: parent.width
                        height: 52
                        icon_name: "speaker"
                        label_text: root.window ? root.window.active_output_role_text : ""
                        ready: root.window ? root.window.active_output_ready : false
                        // The field's cell with the headphones hint at its end. The hint is placed here
                        // by hand rather than as a layout cell of its own: a cell that turns visible
                        // after start-up was sometimes left unplaced at the cell's top-left, over the
                        // field, at the window's minimum width.
                        Item {
                            id: speaker_cell
                            readonly property bool hint_shown: root.ui_initialized && !root.venue
                            // The hint takes one line while the field's whole label fits beside it; a
                            // longer label (the system default entry names its device) narrows it to two
                            // lines first, and only then is the label elided.
                            readonly property real hint_room: width - output_field.natural_width + 8 - 12
                            readonly property real hint_width: Math.max(Math.min(headphones_tag.implicitWidth, hint_room),
                                                                        Math.ceil(headphones_tag.implicitWidth * 0.6))
                            // The field's own share: the row's value width less the hint and its gap.
                            readonly property real field_cell_width: Math.max(width - (hint_shown
                                                                     ? hint_width + 12 : 0), 0)
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            SourceCard {
                                id: output_field
                                objectName: "output_field"
                                x: -8
                                y: 10
                                purpose: root.window ? root.window.active_output_role_text : ""
                                width: Math.min(natural_width, speaker_cell.field_cell_width + 8)
                                title: root.window ? root.shown_device(root.window.list_text(root.window.active_output_devices,
                                                                                             root.window.active_output_index))
                                                   : ""
                                expanded: root.window ? root.window.device_picker_open && root.window.device_picker_mode
                                                        && root.window.near(root.window.device_picker_role, 2) : false
                                onClicked: root.window.open_device_picker(false, 2)
                                onWidthChanged: root.publish_anchors()
                            }
                            Text {
                                id: headphones_tag
                                objectName: "HeadphonesRecommendedTag"
                                visible: speaker_cell.hint_shown
                                x: speaker_cell.width - width
                                width: speaker_cell.hint_width
                                height: speaker_cell.height
                                text: root.english ? "Headphones recommended" : "建议使用耳机"
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                maximumLineCount: 2
                                font.pixelSize: 12
                                color: Theme.accent_color
                                verticalAlignment: Text.AlignVCenter
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    CardDivider { width: parent.width }
                    CardRow {
                        objectName: "service_row"
                        width: parent.width
                        // Two lines of fields while they do not fit side by side.
                        height: service_fields.stacked ? 89 : 51
                        icon_name: "key"
                        label_text: Tr.t("翻译服务", "Service")
                        ready: root.window ? root.window.service_access_ready : false
                        Item {
                            id: service_fields
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            // Two halves, unless one field's text would be cut while the other
                            // leaves room (longer English texts): the field that fits then gives
                            // the other what it needs, keeping at least its own natural width.
                            readonly property real total: Math.max(width - 6, 0)
                            readonly property real half: total / 2
                            // When both texts together are longer than the row (the English route
                            // note beside a long voice name), neither is cut: the voice field goes
                            // under the route field and each takes the row's whole width.
                            // Before the row has a width nothing stacks: a row that starts
                            // two lines high and drops back to one while the card rows are first
                            // laid out left the speaker row's headphones tag where its row layout
                            // never placed it, over the speaker field.
                            readonly property bool stacked: total > 0 && route_field.natural_width + voice_field.natural_width > total
                            readonly property real route_width: {
                                const route = route_field.natural_width
                                const voice = voice_field.natural_width
                                if ((route <= half) === (voice <= half))
                                    return half
                                return route <= half ? Math.max(route, total - voice) : Math.min(route, total - voice)
                            }
                            SourceCard {
                                id: route_field
                                objectName: "route_field"
                                // At -8 in its cell, as the device fields above, so its text
                                // starts where theirs does.
                                x: -8
                                y: 9.5
                                width: service_fields.stacked ? service_fields.width : service_fields.route_width
                                title: !root.window ? ""
                                       : root.window.managed_access
                                         ? (root.english ? "Route: " : "线路：") + root.window.translation_node_label
                                         : (root.english ? "Personal API · direct" : "个人 API · 直连")
                                expanded: root.window ? root.window.start_overlay_open : false
                                // Locked while either session runs, also the one of the other mode:
                                // the route is shared by meeting translation and the venue.
                                enabled: root.window ? root.window.managed_access && !root.window.translating
                                                       && !root.window.venue_running : false
                                onClicked: {
                                    const w = root.window
                                    if (w.start_overlay_open) {
                                        w.start_overlay_open = false
                                    } else {
                                        w.node_menu_highlight = w.translation_node_index
                                        w.start_overlay_open = true
                                    }
                                }
                                onWidthChanged: root.publish_anchors()
                            }
                            SourceCard {
                                id: voice_field
                                objectName: "voice_field"
                                x: service_fields.stacked ? -8 : service_fields.route_width + 6 - 8
                                y: service_fields.stacked ? 9.5 + 32 + 6 : 9.5
                                width: service_fields.stacked ? service_fields.width
                                                              : service_fields.total - service_fields.route_width
                                title: Tr.t("音色", "Voice")
                                detail: root.window ? root.window.selected_voice_text : ""
                                expanded: root.window ? root.window.voice_list_open && root.window.voice_list_origin > 2
                                                      : false
                                enabled: root.window ? (root.window.near(root.window.active_provider_index, 0)
                                                        || root.window.near(root.window.active_provider_index, 3))
                                                       && !root.session_busy : false
                                onClicked: {
                                    const w = root.window
                                    w.service_menu_open = false
                                    w.language_menu_open = false
                                    w.device_picker_open = false
                                    if (w.voice_list_open) {
                                        w.voice_list_open = false
                                        return
                                    }
                                    w.voice_list_origin = root.venue ? 4 : 3
                                    w.voice_list_kind = root.venue ? 4 : 3
                                    w.voice_list_open = true
                                }
                                onWidthChanged: root.publish_anchors()
                            }
                        }
                        Loader {
                            objectName: "SetKeyActionRow"
                            active: root.window ? root.window.signed_in && !root.window.managed_access
                                                  && (!root.window.service_access_ready
                                                      || (root.venue && root.window.near(root.window.venue_provider_index, 3)
                                                          && !root.window.near(root.window.qwen_workspace_state, 0)))
                                                : false
                            visible: active
                            Layout.preferredWidth: 80
                            Layout.fillHeight: true
                            sourceComponent: SetupActionRow {
                                window: root.window
                                kind: "set_key"
                            }
                        }
                    }
                    CardDivider { width: parent.width }
                    CardRow {
                        objectName: "virtual_devices_row"
                        width: parent.width
                        height: 51
                        icon_name: "card"
                        label_text: root.venue ? Tr.t("口译方向", "Direction") : Tr.t("虚拟声卡", "Virtual devices")
                        ready: root.venue ? (root.window ? root.window.venue_language_valid : false)
                                          : !(root.window && (root.window.virtual_devices_missing || root.devices_unchecked))
                        RowValue {
                            objectName: "route_summary"
                            readonly property bool missing: root.devices_missing
                            text: root.venue ? (root.shown_language(root.window.source_language_text) + " → "
                                                + root.shown_language(root.window.target_language_text))
                                  : root.devices_unchecked
                                    ? Tr.t("声音服务不可用，暂时无法检查", "Can't check while the sound service is unavailable")
                                  : root.ui_initialized
                                    ? (missing ? Tr.t("内置音频组件尚未安装", "Bundled audio component is not installed")
                                               : Tr.t("双向 Windows 音频路由已就绪", "Two-way Windows audio routes ready"))
                                    : (missing ? Tr.t("未安装，会议里无法听到译声", "Not installed; the meeting can't hear translations")
                                               : "OrvaneVirtualMic · OrvaneMeetingBus")
                            color: !root.venue && (missing || root.devices_unchecked) ? Theme.muted_color : Theme.text_color
                        }
                        Loader {
                            objectName: "InstallActionRow"
                            active: !root.venue && root.devices_missing
                            visible: active
                            Layout.preferredWidth: 62
                            Layout.fillHeight: true
                            sourceComponent: SetupActionRow {
                                window: root.window
                                kind: "install"
                            }
                        }
                    }
                    ReadyRowDivider {
                        visible: billing_slot.active
                        width: parent.width
                    }
                    Loader {
                        id: billing_slot
                        objectName: "BillingModeCard"
                        width: parent.width
                        active: root.window ? root.window.signed_in : false
                        visible: active
                        sourceComponent: BillingModeCard {
                            window: root.window
                            label_width: root.label_column_width
                        }
                    }
                    ReadyRowDivider {
                        visible: own_api_slot.active
                        width: parent.width
                    }
                    Loader {
                        id: own_api_slot
                        objectName: "OwnApiOptionCard"
                        width: parent.width
                        active: root.window ? root.window.own_key_missing : false
                        visible: active
                        sourceComponent: OwnApiOptionCard {
                            window: root.window
                            label_width: root.label_column_width
                        }
                        onLoaded: root.publish_anchors()
                    }
                    ReadyRowDivider {
                        visible: price_slot.active
                        width: parent.width
                    }
                    Loader {
                        id: price_slot
                        objectName: "PriceEstimateCard"
                        width: parent.width
                        active: root.window ? root.window.price_estimate_visible : false
                        visible: active
                        sourceComponent: PriceEstimateCard {
                            window: root.window
                            label_width: root.label_column_width
                        }
                    }
                }
            }

            Loader {
                objectName: "VenueOutputModeCard"
                x: 32
                width: root.content_width
                active: root.venue
                visible: active
                sourceComponent: VenueOutputModeCard {
                    window: root.window
                }
            }
            Loader {
                objectName: "VoiceNoticeText"
                x: 32
                width: root.content_width
                active: root.window ? root.window.voice_notice_display_text !== "" : false
                visible: active
                sourceComponent: VoiceNoticeText {
                    window: root.window
                    width: root.content_width
                }
            }
            Item {
                width: root.content_width
                height: 24
            }

            // ---- The route hint and the route card ----
            // The hint keeps its own width and the set-up example button follows it ("…, choose
            // [Configuration reference]"); a hint too long for the row wraps beside the button.
            Item {
                id: route_heading_row
                objectName: "route_heading_row"
                x: 32
                width: root.content_width
                height: Math.max(route_hint.implicitHeight, reference_slot.active ? Rules.tip_button_height : 0)
                BodyText {
                    id: route_hint
                    objectName: "route_hint"
                    readonly property real room: route_heading_row.width
                        - (reference_slot.active ? reference_slot.width + 6 : 0)
                    width: Math.max(Math.min(implicitWidth, room), 0)
                    height: route_heading_row.height
                    text: root.venue
                          ? Tr.t("现场话筒或调音台接入采集设备，译声从所选扬声器播报",
                                 "Connect the venue microphone or mixer to capture; translated speech plays through your speaker")
                          : root.ui_initialized && root.devices_missing
                            ? Tr.t("安装内置音频组件，即可把译声送进会议",
                                   "Install the bundled audio component to send translated speech into calls")
                            : Tr.t("在会议软件（Zoom、腾讯会议等）的音频设置里选择",
                                   "In your meeting app's audio settings (Zoom, Tencent Meeting, etc.), choose")
                    font_size: 12
                    line_height: 18
                    wrap: Text.WordWrap
                    vertical_alignment: Text.AlignVCenter
                    color: Theme.muted_color
                }
                Loader {
                    id: reference_slot
                    objectName: "ConfigurationReferenceCard"
                    active: root.window ? root.window.meeting_setup_example_allowed : false
                    visible: active
                    x: route_hint.width + 6
                    y: (route_heading_row.height - height) / 2
                    width: Rules.tip_button_width(root.english)
                    height: Rules.tip_button_height
                    sourceComponent: SetupButtonCard {
                        window: root.window
                        kind: "configuration_reference"
                    }
                    onLoaded: root.publish_anchors()
                    // The card moves with its row and with the language (its width is the
                    // language's): its place is published wherever it goes.
                    Connections {
                        target: reference_slot.item
                        function onAnchor_positionChanged() { root.publish_anchors() }
                    }
                }
            }
            Loader {
                objectName: "HeadphoneAdviceText"
                x: 32
                width: root.content_width
                active: !root.venue && !root.ui_initialized
                visible: active
                sourceComponent: HeadphoneAdviceText {
                    window: root.window
                    width: root.content_width
                }
            }
            Item {
                id: route_gap
                objectName: "route_gap"
                x: 32
                width: root.content_width
                height: 8
            }
            Rectangle {
                id: route_card
                objectName: "route_card"
                x: 32
                width: root.content_width
                height: root.incoming_audio_shown ? 158 : 106
                radius: 12
                color: Theme.surface_color
                border.width: 1
                border.color: Theme.border_color
                onYChanged: root.publish_anchors()

                Column {
                    x: 1
                    y: 1
                    width: root.card_inner_width

                    CardRow {
                        objectName: "capture_row"
                        width: parent.width
                        height: 52
                        solve_width: root.content_width
                        mark_shown: false
                        icon_name: "mic"
                        label_text: root.capture_label
                        RowValue {
                            objectName: "capture_text"
                            font.family: Theme.mono_font_family
                            font.pixelSize: 13
                            text: root.window ? root.shown_device(root.window.active_input_route_text) : ""
                        }
                        Loader {
                            objectName: "CopyCaptureDeviceButton"
                            active: !root.ui_initialized
                            visible: active
                            // The button's fixed width: the row never squeezes it.
                            Layout.minimumWidth: item ? item.implicitWidth : 0
                            Layout.preferredWidth: item ? item.implicitWidth : 0
                            Layout.maximumWidth: item ? item.implicitWidth : 0
                            Layout.fillHeight: true
                            sourceComponent: CopyButtonSlot {
                                window: root.window
                                copy_text: root.window ? root.window.active_input_route_text : ""
                            }
                        }
                    }
                    CardDivider { width: parent.width }
                    CardRow {
                        objectName: "playback_row"
                        width: parent.width
                        height: 51
                        solve_width: root.content_width
                        mark_shown: false
                        icon_name: "speaker"
                        label_text: root.playback_label
                        Loader {
                            id: speaker_slot
                            objectName: "MeetingSpeakerField"
                            active: root.ui_initialized && !root.venue
                            visible: active
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            sourceComponent: MeetingSpeakerField {
                                window: root.window
                                purpose: root.playback_label
                            }
                            onLoaded: item.report_anchor()
                        }
                        RowValue {
                            objectName: "PlaybackDeviceNameText"
                            visible: !root.ui_initialized || root.venue
                            font.family: Theme.mono_font_family
                            font.pixelSize: 13
                            font.letterSpacing: 1
                            text: root.window ? root.shown_device(root.window.active_output_route_text) : ""
                        }
                        Loader {
                            objectName: "CopyPlaybackDeviceButton"
                            active: !root.ui_initialized
                            visible: active
                            // The button's fixed width: the row never squeezes it.
                            Layout.minimumWidth: item ? item.implicitWidth : 0
                            Layout.preferredWidth: item ? item.implicitWidth : 0
                            Layout.maximumWidth: item ? item.implicitWidth : 0
                            Layout.fillHeight: true
                            sourceComponent: CopyButtonSlot {
                                window: root.window
                                copy_text: root.window ? root.window.active_output_route_text : ""
                            }
                        }
                    }
                    ReadyRowDivider {
                        visible: incoming_slot.active
                        width: parent.width
                    }
                    Loader {
                        id: incoming_slot
                        objectName: "IncomingAudioCard"
                        width: parent.width
                        active: root.incoming_audio_shown
                        visible: active
                        sourceComponent: IncomingAudioCard {
                            window: root.window
                            label_width: root.label_column_width
                        }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "ContentScrollBar"
        active: root.scroll_bar_shown
        visible: active
        x: root.width - 15
        width: 15
        height: root.panel_height
        sourceComponent: ContentScrollBar {
            view: scroll_area
        }
    }
}
