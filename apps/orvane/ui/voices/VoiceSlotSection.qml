// The voice creation wizard's retraining confirmation for a Doubao slot (its stop 7): one
// full-width button that flips the window's voice_retrain_confirmed; its label says which holds.
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

Button {
    id: root

    property var window: null
    // The VoiceCreationWizard (as VoiceSlotChoiceRows).
    property var wizard: null
    readonly property int focus_request: wizard ? wizard.focus_request_serial : 0

    width: Math.max((wizard ? wizard.form_content_width : 0) - 16, 80)
    height: 36
    kind: "secondary"
    label_size: Theme.length_14
    activeFocusOnTab: false
    text: window && window.voice_retrain_confirmed ? Tr.t("已确认消耗训练次数", "Training attempt confirmed")
                                                   : Tr.t("允许重新训练未启用音色", "Allow retraining an unused voice")
    enabled: !!wizard && !wizard.creation_busy && !wizard.translation_running

    onClicked: {
        if (root.window)
            root.window.voice_retrain_confirmed = !root.window.voice_retrain_confirmed
    }
    onFocus_requestChanged: {
        if (root.wizard && VoiceRules.same_code(root.wizard.focus_request_target, 7))
            root.forceActiveFocus(Qt.OtherFocusReason)
    }
    onActiveFocusChanged: {
        if (!root.activeFocus || !root.wizard)
            return
        root.wizard.focus_index = 7
        // The wizard knows where the element stands in its form; a bare host gives the form's offset.
        if (typeof root.wizard.reveal === "function")
            root.wizard.reveal(root)
        else
            root.wizard.form_scroll_offset = VoiceRules.scroll_into_view(
                root.wizard.form_scroll_offset, root.wizard.form_visible_height, root.y, 36)
    }
}
