// The caption above the Doubao preview-text input of the voice creation wizard: one line in
// the text colour, never wrapped.
import QtQuick
import Orvane.Ui

Text {
    id: root

    text: Tr.t("豆包试听文本（可选，4–300 字符）", "Doubao preview text (optional, 4–300 characters)")
    color: Theme.text_color
    font.pixelSize: Theme.length_14
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
