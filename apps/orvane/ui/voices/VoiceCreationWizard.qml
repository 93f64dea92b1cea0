// The voice creation wizard above the reference-audio page: the service note, the display
// name, the voice creation ID, the audio language and reference text, for Doubao the preview
// text, slot kind and retraining confirmation, then the request's progress, the created voice's
// state or the error, and "Upload and create voice" / "View voice library". Every entry is the
// window's. Clicking outside the card or the close button closes it. Tab and Shift+Tab walk its
// stops (VoiceRules.wizard_tab_target).
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui
import "voice_rules.js" as VoiceRules
import "../private/card_focus.js" as CardFocus

Item {
    id: root

    // The main window.
    property var window: null

    // ---- Inputs, mirrored from the window ----
    readonly property bool service_is_doubao: !!window && window.voice_provider_doubao
    readonly property bool creation_busy: !!window && window.voice_creation_running
    readonly property bool creation_ready: !!window && window.reference_audio_present
    readonly property bool translation_running: !!window && window.translating
    readonly property int creation_error_code: window ? window.voice_creation_step : 0
    readonly property string creation_error_detail: window ? window.voice_creation_status_text : ""
    readonly property int voice_result_state: window ? window.voice_creation_state : 0

    readonly property real dialog_width: Math.min(width - 48, 680)
    readonly property real dialog_height: Math.min(height - 48, 580)
    readonly property real content_width: dialog_width - 48

    // ---- Derived ----
    readonly property string creation_error_text: {
        const pair = VoiceRules.creation_error_text(creation_error_code)
        return Tr.t(pair[0], pair[1])
    }
    readonly property string submit_label: VoiceRules.same_code(creation_error_code, 4) ? Tr.t("重试保存", "Retry saving")
                                                                                      : Tr.t("上传并创建音色", "Upload and create voice")
    readonly property bool submit_enabled: VoiceRules.submit_enabled(creation_ready, creation_error_code, creation_busy,
                                                                     translation_running, voice_result_state)

    // ---- Focus and the form's scrolling ----
    property int focus_index: 0
    property int focus_request_target: 0
    property int focus_request_serial: 0
    property real form_scroll_offset: 0
    readonly property real form_content_width: Math.max(body.width, 50)
    readonly property real form_visible_height: body.height
    // For the form's scroll bar (VoicePageScrollBar).
    property alias scroll_offset: root.form_scroll_offset
    readonly property real content_height: Math.max(form.height, body.height)
    readonly property real visible_height: body.height
    readonly property real cell_height: body.height
    readonly property real card_width: dialog_width
    readonly property bool content_overflows: form.height > body.height

    function content_scrolled() {
    }

    // ---- Actions ----
    function close_requested() {
        if (root.window)
            root.window.voice_creation_open = false
    }
    function preview_inputs_changed() {
        if (root.window)
            root.window.reset_voice_preview_text()
    }
    function submit() {
        if (root.window && root.submit_enabled)
            root.window.create_voice()
    }
    // Closing the reference page closes this wizard too (the window's watcher), so the window is
    // read before the first step. The manager opens for either service: the callback's argument
    // asks to close it, so it is false here whatever voices the wizard works on.
    function open_voice_library() {
        const window = root.window
        if (!window || root.creation_busy)
            return
        window.reference_page_open = false
        window.toggle_voice_manager(false)
    }

    // Shows the whole of `item` (a form element) in the body.
    function reveal(item) {
        const y = item.mapToItem(form, 0, 0).y
        root.form_scroll_offset = VoiceRules.scroll_into_view(root.form_scroll_offset, body.height, y, item.height)
    }
    function focus_input() {
        close_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    function request_focus(stop) {
        root.focus_request_target = stop
        root.focus_request_serial += 1
    }
    function focus_stop(stop) {
        switch (stop) {
        case 1:
            name_field.focus_input()
            return
        case 2:
            id_field.focus_input()
            return
        case 3:
            reference_text.selector.forceActiveFocus(Qt.TabFocusReason)
            return
        case 4:
            reference_text.text_field.focus_input()
            return
        case 5:
        case 6:
        case 7:
            if (root.service_is_doubao) {
                root.request_focus(stop)
                return
            }
            break
        case 8:
            if (root.submit_enabled) {
                submit_button.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            break
        case 9:
            if (root.service_is_doubao && !root.creation_busy && !root.translation_running) {
                root.request_focus(stop)
                return
            }
            break
        case 10:
            if (!root.creation_busy) {
                library_button.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            break
        default:
            break
        }
        root.focus_input()
    }
    function tab(back) {
        if (root.creation_busy || root.translation_running) {
            root.focus_input()
            return
        }
        root.focus_stop(VoiceRules.wizard_tab_target(root.focus_index, back, root.service_is_doubao, root.submit_enabled))
    }

    // A press on the card beside its controls takes the focus to the card's scope: the focused
    // control gives up its ring, and Tab goes on from the last stop.
    function focus_card() {
        CardFocus.take(card_scope, root.Window.activeFocusItem)
    }
    function user_init() {
        root.focus_input()
    }
    function take_focus() {
        root.focus_input()
    }

    // Another service brings another form: it starts at its top with the close button focused.
    onService_is_doubaoChanged: {
        root.focus_index = 0
        root.form_scroll_offset = 0
        root.focus_input()
    }
    onForm_scroll_offsetChanged: {
        if (flick.contentY !== -root.form_scroll_offset)
            flick.contentY = -root.form_scroll_offset
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "backdrop_touch"
        anchors.fill: parent
        onClicked: root.close_requested()
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - root.dialog_width) / 2
        y: (root.height - root.dialog_height) / 2
        width: root.dialog_width
        height: root.dialog_height
        radius: 16
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        MouseArea {
            objectName: "card_touch"
            anchors.fill: parent
            onPressed: root.focus_card()
        }

        FocusScope {
            id: card_scope
            objectName: "card_scope"
            anchors.fill: parent

            // Tab and Shift+Tab only; every other key goes on.
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                root.tab(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
            }

            Item {
                objectName: "header_row"
                x: 24
                y: 24
                width: root.content_width
                height: Math.max(36, title.implicitHeight)

                Text {
                    id: title
                    objectName: "title"
                    width: Math.max(parent.width - 36, 0)
                    height: parent.height
                    text: root.service_is_doubao ? Tr.t("豆包 · 创建音色", "Doubao · Create voice")
                                                 : Tr.t("千问 · 创建音色", "Qwen · Create voice")
                    color: Theme.text_color
                    font.pixelSize: Theme.length_20
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                    clip: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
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
                    accessible_label: Tr.t("返回参考音频", "Return to reference audio")
                    onClicked: root.close_requested()
                    onActiveFocusChanged: if (activeFocus) root.focus_index = 0
                }
            }

            Item {
                id: body
                objectName: "body"
                x: 24
                y: 72
                width: Math.max(root.content_width, 50)
                height: Math.max(root.dialog_height - 24 - 36 - 12 - y - (lines.height > 0 ? lines.height + 12 : 0), 50)

                // The form's view reaches 3 px beyond the body on every side and the form stands
                // 3 px in: a field's focus ring, 3 px outside its box, is drawn whole at the
                // body's edges, also with the field scrolled to the top or the bottom. The form
                // itself stands and scrolls as within the body.
                Flickable {
                    id: flick
                    objectName: "form_view"
                    readonly property real ring_room: 3
                    x: -ring_room
                    y: -ring_room
                    width: parent.width + 2 * ring_room
                    height: parent.height + 2 * ring_room
                    clip: true
                    contentWidth: width
                    contentHeight: root.content_height + 2 * ring_room
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    // The form covers the card's middle: a press beside its controls there is a
                    // press on the card.
                    ViewportPress {
                        objectName: "background_press"
                        flickable: flick
                        onPressed: root.focus_card()
                    }
                    onContentYChanged: {
                        if (root.form_scroll_offset !== -contentY)
                            root.form_scroll_offset = -contentY
                    }
                    // Until start-up turns the program's own bar on, the toolkit's bar shows
                    // while the content overflows; the entries leave it their 16 px strip.
                    Controls.ScrollBar.vertical: Controls.ScrollBar {
                        objectName: "standard_scroll_bar"
                        policy: Platform.windows ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
                    }
                    Controls.ScrollBar.horizontal: Controls.ScrollBar {
                        policy: Controls.ScrollBar.AlwaysOff
                    }

                    Column {
                        id: form
                        objectName: "form"
                        x: flick.ring_room
                        y: flick.ring_room
                        width: root.form_content_width
                        spacing: 8

                        BodyText {
                            objectName: "service_note"
                            width: root.form_content_width - 16
                            height: implicitHeight
                            font_size: Theme.length_12
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: root.service_is_doubao
                                ? Tr.t("参考音频将上传到豆包。预付费需已有槽位；后付费名称独立创建。训练和试听可能计费，首次正式使用后音色固定。",
                                       "Reference audio will be uploaded to Doubao. Prepaid requires an existing slot; postpaid uses a separate custom name. Training and previews may incur charges. The voice is fixed after first formal use.")
                                : Tr.t("参考音频将上传到当前千问地域和业务空间，绑定实时翻译模型。创建服务可能计费；不会自动切换当前音色。",
                                       "Reference audio will be uploaded to your Qwen region and workspace, bound to the live translation model. Creation may incur charges. Your selected voice will not change automatically.")
                        }
                        Text {
                            objectName: "name_label"
                            width: root.form_content_width - 16
                            text: Tr.t("显示名称（必填）", "Display name (required)")
                            color: Theme.text_color
                            font.pixelSize: Theme.length_14
                            clip: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextField {
                            id: name_field
                            objectName: "name_field"
                            width: Math.max(root.form_content_width - 16, 160)
                            height: implicitHeight
                            text: root.window ? root.window.voice_creation_name : ""
                            placeholder: Tr.t("我的声音", "My voice")
                            accessible_label: Tr.t("显示名称", "Display name")
                            error_text: VoiceRules.same_code(root.creation_error_code, 13) ? root.creation_error_text : ""
                            read_only: root.creation_busy || root.translation_running
                            handle_tab: true
                            onTab_pressed: (shift) => root.tab(shift)
                            onEdited: (text) => {
                                if (root.window)
                                    root.window.voice_creation_name = text
                            }
                            onHas_focusChanged: {
                                if (has_focus) {
                                    root.focus_index = 1
                                    root.reveal(name_field)
                                }
                            }
                        }
                        Text {
                            objectName: "id_label"
                            width: root.form_content_width - 16
                            text: !root.service_is_doubao
                                ? Tr.t("千问名称前缀（1–16 位英文字母、数字或下划线）", "Qwen name prefix (1–16 ASCII letters, digits or underscores)")
                                : root.window && root.window.doubao_slot_postpaid ? Tr.t("豆包自定义名称", "Doubao custom name")
                                : Tr.t("豆包槽位 ID", "Doubao slot ID")
                            color: Theme.text_color
                            font.pixelSize: Theme.length_14
                            clip: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextField {
                            id: id_field
                            objectName: "id_field"
                            width: Math.max(root.form_content_width - 16, 160)
                            height: implicitHeight
                            text: root.window ? root.window.voice_creation_id : ""
                            placeholder: root.service_is_doubao && root.window && !root.window.doubao_slot_postpaid ? "S_…" : "OrvaneVoice01"
                            accessible_label: Tr.t("创建音色 ID", "Voice creation ID")
                            error_text: VoiceRules.same_code(root.creation_error_code, 14) || VoiceRules.same_code(root.creation_error_code, 15)
                                        ? root.creation_error_text : ""
                            read_only: root.creation_busy || root.translation_running
                            handle_tab: true
                            onTab_pressed: (shift) => root.tab(shift)
                            onEdited: (text) => {
                                if (!root.window)
                                    return
                                root.window.voice_creation_id = text
                                root.preview_inputs_changed()
                            }
                            onHas_focusChanged: {
                                if (has_focus) {
                                    root.focus_index = 2
                                    root.reveal(id_field)
                                }
                            }
                        }
                        ReferenceTextField {
                            id: reference_text
                            objectName: "ReferenceTextField"
                            width: root.form_content_width
                            window: root.window
                            wizard: root
                        }
                        Loader {
                            objectName: "DoubaoPreviewTextField"
                            active: root.service_is_doubao
                            visible: active
                            sourceComponent: DoubaoPreviewTextField {
                                width: root.form_content_width - 16
                            }
                        }
                        Loader {
                            objectName: "DoubaoPreviewTextInput"
                            active: root.service_is_doubao
                            visible: active
                            sourceComponent: DoubaoPreviewTextInput {
                                window: root.window
                                wizard: root
                                handle_tab: true
                                onTab_pressed: (shift) => root.tab(shift)
                            }
                        }
                        Loader {
                            objectName: "PreviewTextHint"
                            active: root.service_is_doubao
                            visible: active
                            sourceComponent: VoiceNotice {
                                width: root.form_content_width - 16
                                notice: "preview_text_hint"
                            }
                        }
                        Loader {
                            objectName: "VoiceSlotChoiceRows"
                            active: root.service_is_doubao
                            visible: active
                            sourceComponent: VoiceSlotChoiceRows {
                                window: root.window
                                wizard: root
                            }
                        }
                        Loader {
                            objectName: "VoiceSlotSection"
                            active: root.service_is_doubao
                            visible: active
                            sourceComponent: VoiceSlotSection {
                                window: root.window
                                wizard: root
                            }
                        }
                    }
                }

                Loader {
                    objectName: "form_scroll_bar"
                    active: Platform.windows && root.content_overflows
                    sourceComponent: VoicePageScrollBar {
                        page: root
                    }
                }
            }

            // The status and message lines between the form and the footer.
            Column {
                id: lines
                objectName: "lines"
                x: 24
                y: body.y + body.height + 12
                width: root.content_width
                spacing: 12

                Loader {
                    objectName: "VoiceServiceContactStatus"
                    active: root.creation_busy
                    visible: active
                    sourceComponent: BusyStatusLine {
                        width: root.content_width
                        line: "service"
                    }
                }
                Loader {
                    objectName: "TrainingStateLine"
                    active: root.voice_result_state >= 1 && !root.creation_busy
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "creation_status"
                        code: root.voice_result_state
                    }
                }
                Loader {
                    objectName: "SubmitErrorLine"
                    active: root.creation_error_code >= 1
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "creation_error"
                        code: root.creation_error_code
                        detail: root.creation_error_detail
                    }
                }
            }

            Item {
                id: footer
                objectName: "footer"
                readonly property int cells: root.service_is_doubao ? 3 : 2
                readonly property real cell_width: Math.max((width - 8 * (cells - 1)) / cells, 80)
                x: 24
                y: lines.y + (lines.height > 0 ? lines.height + 12 : 0)
                width: root.content_width
                height: 36

                Button {
                    id: submit_button
                    objectName: "submit_button"
                    width: footer.cell_width
                    height: 36
                    kind: "primary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    focus_on_click: true
                    text: root.submit_label
                    enabled: root.submit_enabled
                    onClicked: root.submit()
                    onActiveFocusChanged: if (activeFocus) root.focus_index = 8
                }
                Loader {
                    objectName: "TrainingStatusRow"
                    x: footer.cell_width + 8
                    active: root.service_is_doubao
                    sourceComponent: TrainingStatusRow {
                        width: footer.cell_width
                        window: root.window
                        wizard: root
                    }
                }
                Button {
                    id: library_button
                    objectName: "library_button"
                    x: (footer.cells - 1) * (footer.cell_width + 8)
                    width: footer.cell_width
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    focus_on_click: true
                    text: Tr.t("查看音色库", "View voice library")
                    enabled: !root.creation_busy
                    onClicked: root.open_voice_library()
                    onActiveFocusChanged: if (activeFocus) root.focus_index = 10
                }
            }
        }
    }
}
