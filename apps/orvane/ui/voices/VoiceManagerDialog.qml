// The voice manager: a dimmed backdrop and a centred card listing the cloned voices saved on
// this computer for one service, with the notices about them, a lookup of an existing Doubao
// voice (Doubao only), the way on to the reference-audio page and, when a postpaid voice is
// chosen, its confirmation. The card runs its own Tab cycle (VoiceRules.tab_move), and Up and
// Down move the focus along the list's rows. Clicking outside the card or the close button
// closes it.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as LayoutRules
import "voice_rules.js" as VoiceRules
import "../private/card_focus.js" as CardFocus

Item {
    id: root

    // The main window.
    property var window: null

    // ---- Inputs, mirrored from the window ----
    readonly property bool querying_voices: !!window && window.voice_query_running
    readonly property bool doubao_mode: !!window && window.voice_provider_doubao
    readonly property string status_text: window ? window.voice_manager_status_text : ""
    readonly property var voice_rows: window ? window.voice_manager_rows : null
    readonly property int row_count: voice_rows ? voice_rows.count : 0
    readonly property bool key_configured: !!window && window.voice_manager_key_configured
    readonly property int query_result: window ? window.voice_query_state : 0
    readonly property bool reference_audio_open: !!window && window.reference_page_open
    readonly property bool translation_running: !!window && window.translating
    readonly property real card_width: Math.min(width - 48, 680)
    readonly property real card_height: Math.min(height - 48, 580)
    readonly property real content_width: card_width - 48

    // ---- Two-way with the window: the lookup form's slot kind and voice id ----
    property bool lookup_slot_kind: window ? window.voice_lookup_slot_kind : true
    property string lookup_voice_id: window ? window.voice_lookup_voice_id : ""
    onLookup_slot_kindChanged: {
        if (window && window.voice_lookup_slot_kind !== lookup_slot_kind)
            window.voice_lookup_slot_kind = lookup_slot_kind
    }
    onLookup_voice_idChanged: {
        if (window && window.voice_lookup_voice_id !== lookup_voice_id)
            window.voice_lookup_voice_id = lookup_voice_id
    }
    Binding {
        target: root
        property: "lookup_slot_kind"
        value: root.window ? root.window.voice_lookup_slot_kind : true
    }
    Binding {
        target: root
        property: "lookup_voice_id"
        value: root.window ? root.window.voice_lookup_voice_id : ""
    }

    // ---- The dialog's own state ----
    property string pending_postpaid_voice: ""
    property string pending_postpaid_label: ""
    readonly property bool list_overflows: voice_list.overflowing
    property bool reference_audio_visited: false
    readonly property bool reference_audio_returned: reference_audio_visited && !reference_audio_open

    // ---- Focus ----
    property int focus_zone: 0
    property int focused_row: 0
    property int section_focus_target: 0
    property int section_focus_request: 0
    property int row_focus_request: 0
    // The focus in the rows is on row `focused_row`'s button (else on the row itself).
    property bool focused_row_button: false
    // The dialog is being opened (until the window's turn that created it ends), and the row
    // count the dialog last saw, so that it sees the list fill.
    property bool opening: true
    property int shown_row_count: 0
    readonly property bool close_focused: close_button.activeFocus
    readonly property bool prepare_focused: prepare_button.activeFocus
    readonly property bool lookup_ready: key_configured && !querying_voices && lookup_voice_id !== ""
    readonly property bool prepare_enabled: !querying_voices && !translation_running
    readonly property int rows_code: doubao_mode ? 4 : 3

    // ---- Callbacks ----
    function close() {
        if (root.window)
            root.window.voice_manager_open = false
    }
    function prepare_reference_audio() {
        if (root.window && root.prepare_enabled)
            root.window.reference_page_open = true
    }
    // `confirmed` (true from the postpaid confirmation) is not passed on: the application acts
    // on the voice id alone.
    function query_voice_status(voice_id, confirmed) {
        if (root.window)
            root.window.query_voice_status(voice_id)
    }
    function lookup_voice() {
        if (root.window)
            root.window.voice_manager_notify()
    }

    // A voice row was activated.
    function activate_row(record) {
        switch (VoiceRules.row_action(record, root.querying_voices, root.translation_running)) {
        case "confirm":
            root.pending_postpaid_voice = record.voice_id
            root.pending_postpaid_label = record.name
            break
        case "query":
            root.query_voice_status(record.voice_id, false)
            break
        default:
            break
        }
    }

    // ---- Focus moves ----
    function focus_close() {
        close_button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focus_prepare() {
        prepare_button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focus_section(stop) {
        root.focus_zone = stop
        root.section_focus_target = stop
        root.section_focus_request += 1
    }
    // Focuses row `index` (its button with `on_button`, while the button can act), scrolling the
    // list only as far as needed to show it.
    function focus_row(index, on_button) {
        root.focused_row_button = !!on_button
        const move = LayoutRules.select_voice_row(
            {first_state: root.doubao_mode, offset_y: voice_list.value, selection_counter: root.row_focus_request},
            index, voice_list.height)
        root.focus_zone = move.section
        root.focused_row = move.selected_row
        voice_list.scroll_to(move.offset_y)
        root.row_focus_request = move.selection_counter
    }
    // Whether each row's button can take the focus now, read from the rows' records: a row out
    // of view has no item.
    function row_buttons() {
        const buttons = []
        const allowed = !root.querying_voices && !root.translation_running
        for (let i = 0; i < root.row_count; ++i)
            buttons.push(VoiceRules.row_button_enabled(root.row_record(i), allowed))
        return buttons
    }
    // Row `index`'s record, read from the list: a list of one "value" role holds each row's
    // fields in its value, the application's list a role per field.
    function row_record(index) {
        const value = root.voice_rows.get(index, "value")
        if (value !== undefined && value !== null && typeof value === "object")
            return VoiceRules.voice_record(value)
        const fields = {}
        for (const name of VoiceRules.voice_record_fields)
            fields[name] = root.voice_rows.get(index, name)
        return VoiceRules.voice_record(fields)
    }
    // Tab (forward) or Shift+Tab (back) inside the card.
    function tab(back) {
        const move = VoiceRules.tab_move({
            doubao: root.doubao_mode, zone: root.focus_zone, focused_row: root.focused_row, rows: root.row_count,
            pending: root.pending_postpaid_voice !== "", querying: root.querying_voices,
            translating: root.translation_running, key_configured: root.key_configured,
            lookup_ready: root.lookup_ready, prepare_enabled: root.prepare_enabled,
            on_button: root.focused_row_button, buttons: root.row_buttons()
        }, back)
        switch (move.kind) {
        case "prepare":
            root.focus_prepare()
            break
        case "section":
            root.focus_section(move.stop)
            break
        case "row":
            root.focus_row(move.row, false)
            break
        case "button":
            root.focus_row(move.row, true)
            break
        default:
            root.focus_close()
            break
        }
    }

    // The card's scope itself takes the focus from the focused control.
    function focus_card() {
        CardFocus.take(card_scope, root.Window.activeFocusItem)
    }

    // Up (`down` false) or Down while the focus is in the rows: the neighbour row, held at the
    // first and the last.
    function arrow(down) {
        const target = VoiceRules.arrow_row(root.focused_row, root.row_count, down)
        if (target >= 0)
            root.focus_row(target, false)
    }

    // The window's start-up hook and its focus request both put the focus on the close button.
    function user_init() {
        root.focus_close()
    }
    function take_focus() {
        root.focus_close()
    }

    // A list that fills (from no row to some) selects its first row. The rows the window hands
    // over while it opens the dialog (in the same turn) are the list it opens with: the focus
    // stays on the close button then.
    DeferredCall {
        id: opening_end
        onTriggered: root.opening = false
    }
    Component.onCompleted: {
        root.shown_row_count = root.row_count
        opening_end.schedule()
    }
    onRow_countChanged: {
        const filled = root.shown_row_count === 0 && root.row_count > 0
        root.shown_row_count = root.row_count
        if (filled && !root.opening)
            root.focus_row(0, false)
    }

    onPending_postpaid_voiceChanged: {
        if (root.pending_postpaid_voice !== "")
            root.focus_section(99)
    }
    onClose_focusedChanged: {
        if (root.close_focused)
            root.focus_zone = 0
    }
    onPrepare_focusedChanged: {
        if (root.prepare_focused)
            root.focus_zone = 5
    }
    onReference_audio_openChanged: {
        if (root.reference_audio_open)
            root.reference_audio_visited = true
    }
    onReference_audio_returnedChanged: {
        if (root.reference_audio_returned && root.prepare_enabled)
            root.focus_prepare()
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "backdrop_touch"
        anchors.fill: parent
        onClicked: root.close()
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - root.card_width) / 2
        y: (root.height - root.card_height) / 2
        width: root.card_width
        height: root.card_height
        radius: 16
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        // A press on the card beside its controls stays on the card and takes the focus to the
        // card's scope, so the last focused control gives up its ring; Tab goes on from it.
        MouseArea {
            objectName: "card_touch"
            anchors.fill: parent
            onPressed: root.focus_card()
        }

        FocusScope {
            id: card_scope
            objectName: "card_scope"
            anchors.fill: parent
            activeFocusOnTab: false

            // Tab and Shift+Tab, and Up and Down while the focus is in the rows; every other key
            // goes on.
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && root.focus_zone === root.rows_code
                        && root.row_count > 0) {
                    event.accepted = true
                    root.arrow(event.key === Qt.Key_Down)
                    return
                }
                if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                root.tab(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
            }

            Column {
                id: top_column
                objectName: "body"
                x: 24
                y: 24
                width: root.content_width
                spacing: 12

                Item {
                    objectName: "header_row"
                    width: root.content_width
                    height: 36

                    Text {
                        objectName: "title"
                        width: Math.max(parent.width - 190 - 36, 0)
                        height: 36
                        text: root.doubao_mode ? Tr.t("豆包 · 我的音色", "Doubao · My voices")
                                               : Tr.t("千问 · 我的音色", "Qwen · My voices")
                        color: Theme.text_color
                        font.pixelSize: Theme.length_20
                        font.weight: 600
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Button {
                        id: prepare_button
                        objectName: "prepare_button"
                        x: parent.width - 36 - 190
                        width: 190
                        height: 36
                        kind: "secondary"
                        label_size: Theme.length_14
                        activeFocusOnTab: false
                        text: Tr.t("准备参考音频", "Prepare reference audio")
                        enabled: root.prepare_enabled
                        onClicked: root.prepare_reference_audio()
                    }
                    Button {
                        id: close_button
                        objectName: "close_button"
                        x: parent.width - 36
                        width: 36
                        height: 36
                        kind: "ghost"
                        icon: "close"
                        activeFocusOnTab: false
                        accessible_label: Tr.t("关闭音色管理", "Close voice manager")
                        onClicked: root.close()
                    }
                }

                BodyText {
                    objectName: "intro"
                    width: root.content_width
                    height: implicitHeight
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                    text: Tr.t("这里只管理本机保存的音色，不同步业务空间。创建成功后，音色也会出现在翻译音色下拉框中。",
                               "Manage voices saved on this computer. Newly created voices also appear in the translation voice menu.")
                }

                Loader {
                    objectName: "VoiceManagerKeyNotice"
                    active: !root.key_configured
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "local_voices_only"
                    }
                }
                Loader {
                    objectName: "VoiceLookupForm"
                    active: root.doubao_mode
                    visible: active
                    sourceComponent: VoiceLookupForm {
                        width: root.content_width
                        dialog: root
                    }
                }
                Loader {
                    objectName: "VoiceQueryStatus"
                    active: root.querying_voices
                    visible: active
                    sourceComponent: BusyStatusLine {
                        width: root.content_width
                        line: "query"
                    }
                }
                Loader {
                    objectName: "VoiceManagerStatusNotice"
                    active: root.status_text !== ""
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "manager_error"
                        message: root.status_text
                    }
                }
                Loader {
                    objectName: "VoiceQueryResultNotice"
                    active: root.query_result > 0
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "query_result"
                        code: root.query_result
                    }
                }
                Loader {
                    objectName: "VoiceChangeBlockedNotice"
                    active: root.translation_running
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "change_locked"
                    }
                }
                Loader {
                    objectName: "ClonedVoicesEmptyState"
                    active: root.row_count === 0
                    visible: active
                    sourceComponent: ClonedVoicesEmptyState {
                        width: root.content_width
                    }
                }
            }

            ScrollHost {
                id: voice_list
                objectName: "voice_list"
                x: 24
                y: top_column.y + top_column.height + 12
                width: Math.max(root.content_width, 50)
                height: Math.max(root.card_height - 24 - y
                                 - (postpaid_panel.active ? 12 + postpaid_panel.height : 0), 50)
                content_height: root.row_count * LayoutRules.voice_row_height
                // The rows draw their focus outline inside.
                focus_margin: 0
                // The list covers the card's body: a press beside its rows (all of it while
                // there are none) is a press on the card.
                onBackground_pressed: root.focus_card()
                // Reported with the list's role: the rows run top to bottom.
                readonly property int orientation: Qt.Vertical
                Accessible.role: Accessible.List
                Accessible.name: ""

                // The rows are made as they scroll into view: the list stands over the viewport
                // and shows the part of the rows the host's offset reaches, so a row sits at its
                // own place in the host's content (index × row height).
                ListView {
                    id: rows_view
                    objectName: "rows"
                    y: -voice_list.value
                    width: voice_list.content_width
                    height: voice_list.height
                    interactive: false
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    cacheBuffer: LayoutRules.voice_row_height * 2
                    model: root.voice_rows
                    delegate: VoiceOptionRow {
                        width: rows_view.width
                        row_index: index
                        record: VoiceRules.voice_record(model)
                        actions_allowed: !root.querying_voices && !root.translation_running
                        focus_request: root.row_focus_request
                        focus_target: root.focus_zone === root.rows_code && root.focused_row === index
                        focus_button: root.focused_row_button
                        onActivated: root.activate_row(record)
                        onFocus_gained: (on_button) => {
                            root.focus_zone = root.rows_code
                            root.focused_row = row_index
                            root.focused_row_button = on_button
                        }
                    }
                    Binding {
                        target: rows_view
                        property: "contentY"
                        value: -voice_list.value
                    }
                }
            }

            Loader {
                id: postpaid_panel
                objectName: "PostpaidVoiceConfirmPanel"
                x: 24
                y: voice_list.y + voice_list.height + 12
                active: root.pending_postpaid_voice !== ""
                visible: active
                sourceComponent: PostpaidVoiceConfirmPanel {
                    dialog: root
                }
            }
        }
    }
}
