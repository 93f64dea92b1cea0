// The page on which the user prepares the reference audio of a new voice: guidance, the text
// to read with a copy button, the application's checks, "Choose WAV file", record and preview,
// and the way on to the voice creation form. Everything it shows is the window's; clicking
// outside the card or the close button closes it. Tab and Shift+Tab move among its six buttons
// (VoiceRules.reference_tab_target).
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
    readonly property bool processing: !!window && window.reference_busy
    readonly property bool recording: !!window && window.reference_recording
    readonly property bool previewing: !!window && window.reference_preview_active
    readonly property bool audio_ready: !!window && window.reference_audio_present
    readonly property int status_code: window ? window.reference_audio_state : 0
    readonly property bool doubao: !!window && window.voice_provider_doubao
    readonly property bool creation_open: !!window && window.voice_creation_open
    readonly property bool creation_busy: !!window && window.voice_creation_running
    readonly property bool microphone_ready: !!window && window.microphone_ready
    readonly property bool translating: !!window && window.translating

    readonly property real card_width: Math.min(width - 48, 680)
    readonly property real card_height: Math.min(height - 48, 580)
    readonly property real content_width: card_width - 48

    // ---- Enabled rules and labels ----
    readonly property bool choose_enabled: !translating && !processing && !recording && !previewing
    readonly property bool record_enabled: !translating && !processing && !previewing && (recording || microphone_ready)
    readonly property bool preview_enabled: !translating && audio_ready && !processing && !recording
    readonly property bool continue_enabled: !translating && !processing && !recording && !previewing && !creation_busy
    readonly property string record_label: recording ? Tr.t("停止录制", "Stop recording")
        : audio_ready ? Tr.t("重新录制", "Record again") : Tr.t("开始录制", "Start recording")
    readonly property string preview_label: previewing ? Tr.t("停止试听", "Stop preview") : Tr.t("原音试听", "Preview original")
    readonly property string continue_label: audio_ready ? Tr.t("继续创建音色", "Continue to create voice")
                                                          : Tr.t("创建与训练状态", "Creation and training status")

    // ---- The page's own state ----
    property int focused_button_index: 0
    // True from "Choose WAV file" until its dialog has answered and the file chosen is read.
    property bool choosing: false
    property bool opened_voice_creation: false
    readonly property bool returned_from_voice_creation: opened_voice_creation && !creation_open
    readonly property bool body_overflows: body_column.height > body.height
    // The body's scroll offset: 0 at the top, negative below (shared with the page's bar).
    property real scroll_offset: 0
    readonly property real content_height: Math.max(body_column.height, body.height)
    readonly property real visible_height: body.height
    readonly property real cell_height: body.height

    function content_scrolled() {
    }

    // ---- Actions ----
    function close_page() {
        if (root.window)
            root.window.reference_page_open = false
    }
    function copy_reading_text() {
        if (root.window)
            root.window.copy_text(root.window.reference_reading_text)
    }
    function import_reference_audio() {
        if (!root.window || !root.choose_enabled)
            return
        root.window.import_reference_audio()
        // The button stays disabled while the dialog is open and its file is read, which takes
        // the focus from it; it gets the focus back when that ends (a file taken or none).
        root.choosing = root.processing
    }
    function toggle_reference_recording() {
        if (root.window && root.record_enabled)
            root.window.start_reference_recording()
    }
    function toggle_reference_preview() {
        if (root.window && root.preview_enabled)
            root.window.preview_reference_audio()
    }
    function continue_to_voice_creation() {
        if (root.window && root.continue_enabled)
            root.window.voice_creation_open = true
    }

    // The six buttons by index, and a focus move by Tab.
    function button_at(index) {
        return [close_button, choose_button, record_button, preview_button, continue_button, copy_button][index]
    }
    function tab(back) {
        const enabled = [true, choose_button.enabled, record_button.enabled, preview_button.enabled,
                         continue_button.enabled, true]
        root.button_at(VoiceRules.reference_tab_target(root.focused_button_index, back, enabled))
            .forceActiveFocus(Qt.TabFocusReason)
    }

    // The window's start-up hook and its focus request both put the focus on the close button.
    // A press on the card beside its controls takes the focus to the card's scope: the focused
    // control gives up its ring, and Tab goes on from the last stop.
    function focus_card() {
        CardFocus.take(card_scope, root.Window.activeFocusItem)
    }
    function user_init() {
        close_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    function take_focus() {
        close_button.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Back to "Choose WAV file" once its dialog has answered and the file is read, unless a
    // control of the page took the focus meanwhile: the focus was nowhere (the disabled button
    // lost it, the dialog's close gave it to the window), and a screen reader told of nothing.
    // After the change has reached the button's enabled state.
    function return_focus_after_choosing() {
        for (let index = 0; index < 6; ++index) {
            if (root.button_at(index).activeFocus)
                return
        }
        if (choose_button.enabled)
            choose_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    onProcessingChanged: {
        if (root.processing || !root.choosing)
            return
        root.choosing = false
        Qt.callLater(root.return_focus_after_choosing)
    }
    onCreation_openChanged: {
        if (root.creation_open)
            root.opened_voice_creation = true
    }
    onReturned_from_voice_creationChanged: {
        if (root.returned_from_voice_creation && continue_button.enabled)
            continue_button.forceActiveFocus(Qt.OtherFocusReason)
    }
    onScroll_offsetChanged: {
        if (flick.contentY !== -root.scroll_offset)
            flick.contentY = -root.scroll_offset
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "backdrop_touch"
        anchors.fill: parent
        onClicked: root.close_page()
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
                    text: root.doubao ? Tr.t("豆包 · 参考音频", "Doubao · Reference audio")
                                      : Tr.t("千问 · 参考音频", "Qwen · Reference audio")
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
                    focus_on_click: true
                    accessible_label: Tr.t("返回音色库", "Return to voice library")
                    onClicked: root.close_page()
                    onActiveFocusChanged: if (activeFocus) root.focused_button_index = 0
                }
            }

            Item {
                id: body
                objectName: "body"
                x: 24
                y: 72
                width: Math.max(root.content_width, 50)
                height: Math.max(root.card_height - 24 - 36 - 12 - 36 - 12 - y
                                 - (entries.height > 0 ? entries.height + 12 : 0), 50)

                // Tab and Shift+Tab bring the focused control into view.
                FocusReveal {
                    flickable: flick
                }

                Flickable {
                    id: flick
                    objectName: "body_view"
                    anchors.fill: parent
                    clip: true
                    contentWidth: width
                    contentHeight: root.content_height
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    // The page's body covers the card's middle: a press beside its controls
                    // there is a press on the card.
                    ViewportPress {
                        objectName: "background_press"
                        flickable: flick
                        onPressed: root.focus_card()
                    }
                    onContentYChanged: {
                        if (root.scroll_offset !== -contentY)
                            root.scroll_offset = -contentY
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
                        id: body_column
                        objectName: "body_column"
                        width: flick.width - 16
                        spacing: 12

                        BodyText {
                            objectName: "paragraph_1"
                            width: parent.width
                            height: implicitHeight
                            wrap: Text.WordWrap
                            color: Theme.text_color
                            text: root.doubao
                                ? Tr.t("推荐录制 14–30 秒，单人单轨、清晰低噪声，语气自然稳定。中英混用时，样本可包含两种语言。此为质量建议，较长样本可能被服务截断。",
                                       "Record 14–30 seconds with one speaker, one track, clear speech, low noise and a natural, steady tone. For mixed Chinese and English, include both languages. This is a quality recommendation; the service may truncate longer samples.")
                                : Tr.t("推荐录制 10–20 秒，最长 60 秒。至少连续清晰讲话 3 秒，停顿不超过 2 秒；避免杂音、音乐、其他人声和唱歌。",
                                       "Record 10–20 seconds, up to 60 seconds. Speak clearly for at least 3 seconds continuously, with pauses no longer than 2 seconds. Avoid noise, music, other voices and singing.")
                        }
                        BodyText {
                            objectName: "paragraph_2"
                            width: parent.width
                            height: implicitHeight
                            font_size: Theme.length_12
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: root.doubao
                                ? Tr.t("本应用选择单声道、16 位 PCM WAV，文件小于 10 MB；应用内录制为 24 kHz，最长 60 秒。",
                                       "This app accepts mono, 16-bit PCM WAV files smaller than 10 MB. In-app recording uses 24 kHz and lasts up to 60 seconds.")
                                : Tr.t("请选择单声道、16 位 PCM WAV，采样率至少 24 kHz，编码后的 Data URI 小于 10 MB。应用内录制为 24 kHz。",
                                       "Choose a mono, 16-bit PCM WAV with a sample rate of at least 24 kHz and an encoded Data URI smaller than 10 MB. In-app recording uses 24 kHz.")
                        }
                        Item {
                            objectName: "reading_example_row"
                            width: parent.width
                            height: Math.max(30, heading.implicitHeight)

                            Text {
                                id: heading
                                objectName: "reading_example_heading"
                                width: Math.max(parent.width - copy_button.width, 0)
                                height: parent.height
                                text: Tr.t("朗读示例（非官方指定文案）", "Reading example (not an official script)")
                                color: Theme.text_color
                                font.pixelSize: Theme.length_14
                                font.weight: Font.Medium
                                verticalAlignment: Text.AlignVCenter
                                clip: true
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Button {
                                id: copy_button
                                objectName: "copy_button"
                                // 150 px, or as wide as glyph and label need: the English
                                // label at 13 px would otherwise run past the button's border
                                // and under the body's scroll bar.
                                x: parent.width - width
                                width: Math.max(150, Math.ceil(implicitWidth))
                                height: 30
                                kind: "secondary"
                                icon: "copy"
                                label_size: 13
                                glyph_padding: 12
                                activeFocusOnTab: false
                                focus_on_click: true
                                text: Tr.t("复制朗读文本", "Copy reading text")
                                onClicked: root.copy_reading_text()
                                onActiveFocusChanged: if (activeFocus) root.focused_button_index = 5
                            }
                        }
                        BodyText {
                            objectName: "paragraph_3"
                            width: parent.width
                            height: implicitHeight
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: root.window ? root.window.reference_reading_text : ""
                        }
                        BodyText {
                            objectName: "paragraph_4"
                            width: parent.width
                            height: implicitHeight
                            font_size: Theme.length_12
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: Tr.t("创建页会默认填入这段朗读文本。若音频内容不同，请修改为实际内容或留空；参考文本可选。",
                                       "The creation form starts with this reading text. Edit it to match your audio or leave it empty; reference text is optional.")
                        }
                        BodyText {
                            objectName: "paragraph_5"
                            width: parent.width
                            height: implicitHeight
                            font_size: Theme.length_12
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: Tr.t("也可使用自己的文案。提交时选择与音频相符的语言；填写参考文本时，必须与实际朗读一致。时长以实际音频为准。",
                                       "You can also use your own script. Choose the language matching your audio when submitting. Any reference text must match what was actually read. Duration is based on the audio itself.")
                        }
                        BodyText {
                            objectName: "paragraph_6"
                            width: parent.width
                            height: implicitHeight
                            font_size: Theme.length_12
                            wrap: Text.WordWrap
                            color: Theme.muted_color
                            text: Tr.t("请使用本人或已获授权的声音。选择文件、录制和原音试听均在本机处理，关闭此页会释放参考音频。",
                                       "Use your own voice or a voice you have permission to use. File selection, recording and original-audio preview are processed locally. Closing this page releases the reference audio.")
                        }
                    }
                }

                Loader {
                    objectName: "page_scroll_bar"
                    active: Platform.windows && root.body_overflows
                    sourceComponent: VoicePageScrollBar {
                        page: root
                    }
                }
            }

            // The conditional entries between the body and the buttons, in their fixed order.
            Column {
                id: entries
                objectName: "entries"
                x: 24
                y: body.y + body.height + 12
                width: root.content_width
                spacing: 12

                Loader {
                    objectName: "MicrophoneUnavailableNotice"
                    active: !root.microphone_ready
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "microphone_unavailable"
                    }
                }
                Loader {
                    objectName: "ReferenceAudioProcessingStatus"
                    active: root.processing
                    visible: active
                    sourceComponent: BusyStatusLine {
                        width: root.content_width
                        line: "reference"
                    }
                }
                Loader {
                    objectName: "RecordingIndicator"
                    active: root.recording
                    visible: active
                    sourceComponent: RecordingIndicator {
                        width: root.content_width
                        level: root.window ? root.window.reference_level : 0
                        elapsed_text: root.window ? root.window.reference_duration_text : ""
                    }
                }
                Loader {
                    objectName: "RecordedAudioRow"
                    active: root.audio_ready
                    visible: active
                    sourceComponent: RecordedAudioRow {
                        width: root.content_width
                        name: root.window ? root.window.reference_source_text : ""
                        details: root.window ? root.window.reference_error_text : ""
                    }
                }
                Loader {
                    objectName: "ReferenceAudioErrorNotice"
                    active: root.status_code >= 1
                    visible: active
                    sourceComponent: VoiceNotice {
                        width: root.content_width
                        notice: "reference_error"
                        code: root.status_code
                    }
                }
            }

            Item {
                id: action_row
                objectName: "action_row"
                readonly property real cell_width: Math.max((width - 16) / 3, 80)
                x: 24
                y: entries.y + (entries.height > 0 ? entries.height + 12 : 0)
                width: root.content_width
                height: 36

                Button {
                    id: choose_button
                    objectName: "choose_button"
                    width: action_row.cell_width
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    focus_on_click: true
                    text: Tr.t("选择 WAV 文件", "Choose WAV file")
                    enabled: root.choose_enabled
                    onClicked: root.import_reference_audio()
                    onActiveFocusChanged: if (activeFocus) root.focused_button_index = 1
                }
                Button {
                    id: record_button
                    objectName: "record_button"
                    x: action_row.cell_width + 8
                    width: action_row.cell_width
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    focus_on_click: true
                    text: root.record_label
                    enabled: root.record_enabled
                    onClicked: root.toggle_reference_recording()
                    onActiveFocusChanged: if (activeFocus) root.focused_button_index = 2
                }
                Button {
                    id: preview_button
                    objectName: "preview_button"
                    x: 2 * (action_row.cell_width + 8)
                    width: action_row.cell_width
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    activeFocusOnTab: false
                    focus_on_click: true
                    text: root.preview_label
                    enabled: root.preview_enabled
                    onClicked: root.toggle_reference_preview()
                    onActiveFocusChanged: if (activeFocus) root.focused_button_index = 3
                }
            }

            Button {
                id: continue_button
                objectName: "continue_button"
                x: 24
                y: action_row.y + 36 + 12
                width: Math.max(root.content_width, 80)
                height: 36
                kind: "primary"
                label_size: Theme.length_14
                activeFocusOnTab: false
                focus_on_click: true
                text: root.continue_label
                enabled: root.continue_enabled
                onClicked: root.continue_to_voice_creation()
                onActiveFocusChanged: if (activeFocus) root.focused_button_index = 4
            }
        }
    }
}
