// The voice row of the Service page for Doubao and Qwen: the selected service's voice in a
// drop-down field that opens the window's voice list at the field (and closes it again). The
// field takes the focus back when that list closes inside the settings; Tab and Shift+Tab go on
// through the window's focus step (Shift+Tab with Doubao while signed in: to the key button).
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

PickerField {
    id: root

    property var window: null

    // Shift+Tab that should land on the page's API key button.
    signal key_button_wanted()

    readonly property var w: window
    readonly property bool doubao: !!w && Rules.near(w.provider_index, 0)
    readonly property bool live_clone: !!w && (doubao ? w.doubao_voice_choice_flag : w.qwen_voice_choice_flag)
    readonly property bool focus_trigger: !!w && w.settings_open && Rules.near(w.voice_list_origin, 0)
                                          && w.voice_list_in_settings && !w.voice_list_open

    function report_anchor() {
        if (!w)
            return
        const at = root.mapToItem(null, root.width - 260, (root.height - 1 - 38) / 2)
        w.voice_anchor_rect_0 = {x: at.x, y: at.y, width: 260, height: 38}
    }

    label: Tr.t("翻译音色", "Voice")
    hint: live_clone ? Tr.t("按每路输入实时克隆说话人音色，无需预先创建", "Clone each input speaker in real time; no pre-created voice is needed")
                     : Tr.t("切换后请重新开始翻译；两路译声使用同一音色", "Restart translation after switching; both directions share one voice")
    value_text: !w ? "" : Rules.voice_value(doubao ? w.doubao_voice_index : w.qwen_voice_index,
                                            doubao ? w.doubao_voice_options : w.qwen_voice_options,
                                            Tr.t("已保存的音色不可用，请重新选择", "The saved voice is unavailable; choose another voice"))
    enabled: !w || !w.translating
    open: !!w && w.voice_list_open

    onFocus_triggerChanged: if (focus_trigger) focus_field()
    onField_positionChanged: report_anchor()
    Component.onCompleted: report_anchor()
    onOpen_requested: {
        if (!w)
            return
        report_anchor()
        w.voice_list_kind = 0
        w.voice_list_origin = 0
        w.voice_list_open = !w.voice_list_open
    }
    onTab_pressed: (shift) => {
        if (!w)
            return
        if (shift && w.signed_in && doubao)
            root.key_button_wanted()
        w.voice_list_in_settings = false
        w.focus_move_backward = shift
        w.focus_move_request = w.focus_move_request + 1
    }
}
