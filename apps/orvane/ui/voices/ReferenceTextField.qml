// The voice creation wizard's audio language and reference text: a Chinese / English choice
// (stop 3), the label, the multi-line reference text (stop 4; read-only while a creation or a
// translation runs; the length rule shows under it for error 16) and a hint. The choice and the
// text are the window's voice_language_english and voice_reference_text.
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

Item {
    id: root

    property var window: null
    // The VoiceCreationWizard (form_content_width, focus_index, focus_request_serial,
    // creation_busy, translation_running, creation_error_code, creation_error_text,
    // preview_inputs_changed(), reveal()).
    property var wizard: null

    readonly property real inner_width: Math.max((wizard ? wizard.form_content_width : 0) - 16, 0)
    readonly property bool busy: !!wizard && wizard.creation_busy
    readonly property bool english: !!window && window.voice_language_english
    readonly property alias selector: selector
    readonly property alias text_field: text_field

    function choose(value, by_pointer) {
        if (root.busy || !root.window)
            return
        const changed = root.window.voice_language_english !== value
        root.window.voice_language_english = value
        // A change of language may replace an unedited preview sentence; the keyboard refreshes
        // it like the pointer does, so no stale preview text or training state is left.
        if (root.wizard && (by_pointer || changed))
            root.wizard.preview_inputs_changed()
    }

    height: column.height
    implicitHeight: column.height

    Column {
        id: column
        width: root.width
        spacing: 8

        FocusScope {
            id: selector
            objectName: "language_selector"
            width: root.inner_width
            height: 36

            Keys.onPressed: (event) => {
                if (root.busy || (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right && event.key !== Qt.Key_Space)) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                root.choose(event.key === Qt.Key_Space ? !root.english : event.key === Qt.Key_Right, false)
            }
            onActiveFocusChanged: {
                if (activeFocus && root.wizard) {
                    root.wizard.focus_index = 3
                    root.wizard.reveal(selector)
                }
            }
            MouseArea {
                anchors.fill: parent
                onPressed: selector.forceActiveFocus(Qt.MouseFocusReason)
            }
            Rectangle {
                objectName: "language_focus_ring"
                x: language.x - 3
                y: -3
                width: language.width + 6
                height: 42
                radius: 12
                color: Theme.transparent_color
                border.width: selector.activeFocus ? 3 : 0
                border.color: Theme.focus_ring_color
            }
            ToggleRow {
                id: language
                objectName: "language_toggle"
                x: (selector.width - width) / 2
                first_label: Tr.t("参考音频：中文", "Audio: Chinese")
                second_label: Tr.t("参考音频：英文", "Audio: English")
                value: root.english
                // The scope holds the keys; the chosen option is what a screen reader reads there.
                chosen_reads_focused: selector.activeFocus
                onToggled: (value) => root.choose(value, true)
            }
        }
        Text {
            objectName: "reference_text_label"
            width: root.inner_width
            text: Tr.t("参考文本（可选，必须与录音一致，最多 2000 字符）",
                       "Reference text (optional, matches the recording, up to 2000 characters)")
            color: Theme.text_color
            font.pixelSize: Theme.length_14
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            id: text_field
            objectName: "reference_text_field"
            width: Math.max(root.inner_width, 160)
            height: implicitHeight
            multiline: true
            text: root.window ? root.window.voice_reference_text : ""
            accessible_label: Tr.t("参考文本", "Reference text")
            error_text: root.wizard && VoiceRules.same_code(root.wizard.creation_error_code, 16) ? root.wizard.creation_error_text : ""
            read_only: !!root.wizard && (root.wizard.creation_busy || root.wizard.translation_running)
            handle_tab: true
            onTab_pressed: (shift) => {
                if (root.wizard)
                    root.wizard.tab(shift)
            }
            onEdited: (text) => {
                if (root.window)
                    root.window.voice_reference_text = text
            }
            onHas_focusChanged: {
                if (has_focus && root.wizard) {
                    root.wizard.focus_index = 4
                    root.wizard.reveal(text_field)
                }
            }
        }
        BodyText {
            objectName: "reference_text_hint"
            width: root.inner_width
            height: implicitHeight
            font_size: Theme.length_12
            wrap: Text.WordWrap
            color: Theme.muted_color
            text: Tr.t("这是录音内容的逐字稿，可修改或清空；留空不会阻止提交。填写时须与音频一致。",
                       "This is the recording transcript. You can edit or clear it; empty text does not block submission. Provided text must match the audio.")
        }
    }
}
