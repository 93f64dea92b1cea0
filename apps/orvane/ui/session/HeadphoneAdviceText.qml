// The headphone advice of the ready content: "Use headphones" in bold accent blue inside a
// muted sentence about echo. Shown only before start-up has filled the window.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Text {
    id: root

    property var window: null

    readonly property bool english: window ? window.english_ui : false
    readonly property string emphasis_text: Tr.t("使用耳机", "Use headphones")
    readonly property string rest_text: Tr.t("，否则扬声器的声音可能被麦克风再次收录，产生回声。",
                                             " to prevent your microphone from picking up speaker audio and causing echoes.")
    // The accent colour written into the rich text.
    readonly property string accent_css: String(Theme.accent_color)
    readonly property real text_height: implicitHeight

    text: (english ? "" : "建议") + "<font color='" + accent_css + "'><b>" + root.escaped(emphasis_text)
          + "</b></font>" + root.escaped(rest_text)
    textFormat: Text.StyledText
    wrapMode: Text.WordWrap
    font.pixelSize: 12
    verticalAlignment: Text.AlignVCenter
    color: Theme.muted_color
    height: Rules.headphone_hint_box(implicitHeight)
    // Read out as the sentence it shows, without the markup.
    Accessible.role: Accessible.StaticText
    Accessible.name: (english ? "" : "建议") + emphasis_text + rest_text

    function escaped(plain) {
        return plain.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
