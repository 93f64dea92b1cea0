// The "They speak" picker of the Service settings page, the twin of the "I speak" one: with
// the meeting languages published a choice is the language of role 1; before that, choosing
// Chinese for the other side means the user speaks English (direction 1) and the reverse.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

LanguagePicker {
    id: root

    property var window: null

    readonly property var w: window
    readonly property bool lists_ready: !!w && w.meeting_language_options_ready
    readonly property var names: lists_ready ? Rules.language_names(w.meeting_language_options, w.english_ui) : []
    readonly property bool direction_chinese: !w || Rules.near(w.direction_index, 0)

    title: Tr.t("对方说", "They speak")
    description: Tr.t("会议里其他人讲话用的语言", "The language others speak in the meeting")
    hint: w && Rules.near(w.provider_index, 0) ? Tr.t("需要其他语言请选择其他模型", "Choose another model if you need other languages.") : ""
    option_text_a: w ? w.chinese_language_option_label : ""
    option_text_b: w ? w.english_language_option_label : ""
    open: !!w && Rules.near(w.qwen_language_menu, 1)
    options: names
    option_details: w ? w.meeting_target_allowed : []
    choices_enabled: !w || !w.translating
    selected_index: lists_ready ? w.meeting_language_position : (direction_chinese ? 1 : 0)
    value: lists_ready ? Rules.entry_text(names, w.meeting_language_position)
         : !w ? "" : direction_chinese ? w.english_language_option_label : w.chinese_language_option_label

    onClicked: {
        if (w)
            w.qwen_language_menu = Rules.near(w.qwen_language_menu, 1) ? -1 : 1
    }
    onOption_chosen: (index) => {
        if (!w)
            return
        w.qwen_language_menu = -1
        if (w.meeting_language_options_ready) {
            w.meeting_language_selected(1, index)
            return
        }
        const direction = index === 0 ? 1 : 0
        if (Rules.near(w.direction_index, direction))
            return
        w.direction_index = direction
        w.set_direction(direction)
    }
}
