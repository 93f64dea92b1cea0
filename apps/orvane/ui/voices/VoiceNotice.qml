// A notice row of the voice pages: one wrapped text in a tone, as tall as its text at the width
// its page gives it. `notice` names which of the nine it is (table below); the pages feed
// `code`, `message` and `detail` from the window. It takes no input.
//   local_voices_only       warning, the window's text size   fixed text
//   manager_error           danger                           `message`, localized
//   query_result            muted                            by `code` (VoiceRules.query_result_text)
//   change_locked           muted                            fixed text
//   microphone_unavailable  muted                            fixed text
//   reference_error         danger                           by `code` (VoiceRules.reference_status_text)
//   preview_text_hint       muted                            fixed text
//   creation_status         muted                            by `code` (VoiceRules.creation_status_text)
//   creation_error          danger                           by `code`, then " · " and `detail` localized
import QtQuick
import Orvane.Ui
import "voice_rules.js" as VoiceRules

BodyText {
    id: root

    property string notice: ""
    property real code: 0
    // The application's message (manager_error) and error detail (creation_error), written in
    // the interface language or localized here.
    property string message: ""
    property string detail: ""
    // "muted", "danger" or "warning"; any other tone draws muted.
    readonly property string tone: notice === "local_voices_only" ? "warning"
        : notice === "manager_error" || notice === "reference_error" || notice === "creation_error" ? "danger" : "muted"

    function pair_text(pair) {
        return Tr.t(pair[0], pair[1])
    }

    text: {
        switch (root.notice) {
        case "local_voices_only":
            return Tr.t("当前仅显示本机音色；使用服务时请在翻译设置中配置 API key。",
                        "Only locally saved voices are shown. Configure the service API key before using translation.")
        case "manager_error":
            return RuntimeText.localize(root.message)
        case "query_result":
            return pair_text(VoiceRules.query_result_text(root.code))
        case "change_locked":
            return Tr.t("翻译中不能更改音色，请先停止翻译", "Stop translation before changing voices")
        case "microphone_unavailable":
            return Tr.t("请在音频设置中选择可用的物理麦克风，也可直接选择 WAV 文件。",
                        "Select an available physical microphone in audio settings, or choose a WAV file.")
        case "reference_error":
            return pair_text(VoiceRules.reference_status_text(root.code))
        case "preview_text_hint":
            return Tr.t("试听文本用于生成效果示例，需与所选语言一致；它不是录音逐字稿，也可以留空。",
                        "Preview text generates a sample and must use the selected language. It is separate from the recording transcript and can be empty.")
        case "creation_status":
            return pair_text(VoiceRules.creation_status_text(root.code))
        case "creation_error":
            return VoiceRules.creation_error_line(pair_text(VoiceRules.creation_error_text(root.code)),
                                                  root.detail === "" ? "" : RuntimeText.localize(root.detail))
        default:
            return ""
        }
    }
    // The key notice keeps the window's text size; the others are 12 px.
    font_size: notice === "local_voices_only" ? Theme.length_14 : Theme.length_12
    wrap: Text.WordWrap
    color: tone === "danger" ? Theme.danger_color : tone === "warning" ? Theme.warning_text_color : Theme.muted_color
    height: implicitHeight
}
