// The "I speak" picker of the Service settings page. With the selected service's meeting
// languages published it lists them and reports a choice as the language of role 0; before
// that it offers Chinese and English and a choice sets the translation direction. Which picker
// of the page is open is the window's `qwen_language_menu` (0 this one, 1 "They speak").
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

LanguagePicker {
    id: root

    property var window: null

    readonly property var w: window
    readonly property bool lists_ready: !!w && w.meeting_language_options_ready
    readonly property var names: lists_ready ? Rules.language_names(w.meeting_language_options, w.english_ui) : []
    readonly property bool direction_english: !!w && !Rules.near(w.direction_index, 0)

    title: Tr.t("我说", "I speak")
    description: Tr.t("你讲话用的语言", "The language you speak")
    hint: w && Rules.near(w.provider_index, 0) ? Tr.t("需要其他语言请选择其他模型", "Choose another model if you need other languages.") : ""
    option_text_a: w ? w.chinese_language_option_label : ""
    option_text_b: w ? w.english_language_option_label : ""
    open: !!w && Rules.near(w.qwen_language_menu, 0)
    options: names
    option_details: w ? w.meeting_source_allowed : []
    choices_enabled: !w || !w.translating
    selected_index: lists_ready ? w.meeting_source_index : (direction_english ? 1 : 0)
    value: lists_ready ? Rules.entry_text(names, w.meeting_source_index)
         : !w ? "" : direction_english ? w.english_language_option_label : w.chinese_language_option_label

    onClicked: {
        if (w)
            w.qwen_language_menu = Rules.near(w.qwen_language_menu, 0) ? -1 : 0
    }
    onOption_chosen: (index) => {
        if (!w)
            return
        w.qwen_language_menu = -1
        if (w.meeting_language_options_ready) {
            w.meeting_language_selected(0, index)
            return
        }
        if (Rules.near(w.direction_index, index))
            return
        w.direction_index = index
        w.set_direction(index)
    }
}
