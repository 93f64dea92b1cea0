// The voice creation wizard's input for the optional preview sentence of a Doubao voice (its
// field 5): the text is the window's voice_preview_text, the preview-text rule shows under it
// while the creation error is 17, and it is read-only while a creation or a translation runs.
// `wizard` provides form_content_width, form_scroll_offset (written to show the input),
// form_visible_height, focus_index (set to 5 on focus), focus_request_target and
// focus_request_serial.
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

TextField {
    id: root

    property var window: null
    property var wizard: null
    // The wizard's focus-request counter; each change with target 5 focuses the input.
    readonly property int focus_request: wizard ? wizard.focus_request_serial : 0

    readonly property bool preview_rule_broken: !!window && VoiceRules.same_code(window.voice_creation_step, 17)

    width: Math.max((wizard ? wizard.form_content_width : 0) - 16, 160)
    height: implicitHeight
    text: window ? window.voice_preview_text : ""
    accessible_label: Tr.t("豆包试听文本", "Doubao preview text")
    error_text: preview_rule_broken ? Tr.t(VoiceRules.creation_error_text(17)[0], VoiceRules.creation_error_text(17)[1]) : ""
    read_only: !!window && (window.voice_creation_running || window.translating)

    onEdited: (text) => {
        if (root.window)
            root.window.voice_preview_text = text
    }
    onFocus_requestChanged: {
        if (root.wizard && VoiceRules.same_code(root.wizard.focus_request_target, 5))
            root.focus_input()
    }
    onHas_focusChanged: {
        if (!root.has_focus || !root.wizard)
            return
        root.wizard.focus_index = 5
        // The wizard knows where the element stands in its form; a bare host gives the form's offset.
        if (typeof root.wizard.reveal === "function")
            root.wizard.reveal(root)
        else
            root.wizard.form_scroll_offset = VoiceRules.scroll_into_view(
                root.wizard.form_scroll_offset, root.wizard.form_visible_height, root.y, root.height)
    }
}
