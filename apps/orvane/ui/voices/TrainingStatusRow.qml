// The voice creation wizard's "Query training status" for a Doubao voice (its stop 9), between
// the footer buttons. Its callback has no effect in the application.
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

Button {
    id: root

    property var window: null
    // The VoiceCreationWizard (creation_busy, translation_running, focus_index,
    // focus_request_target, focus_request_serial).
    property var wizard: null
    readonly property int focus_request: wizard ? wizard.focus_request_serial : 0

    height: 36
    kind: "secondary"
    label_size: Theme.length_14
    activeFocusOnTab: false
    focus_on_click: true
    text: Tr.t("查询训练状态", "Query training status")
    // Before the link to the wizard resolves (or after it is gone) nothing holds the button
    // back: only the wizard's own busy states disable it.
    enabled: !wizard || (!wizard.creation_busy && !wizard.translation_running)

    onClicked: {
        if (root.window)
            root.window.create_doubao_voice()
    }
    onFocus_requestChanged: {
        if (root.wizard && VoiceRules.same_code(root.wizard.focus_request_target, 9))
            root.forceActiveFocus(Qt.OtherFocusReason)
    }
    onActiveFocusChanged: {
        if (root.activeFocus && root.wizard)
            root.wizard.focus_index = 9
    }
}
