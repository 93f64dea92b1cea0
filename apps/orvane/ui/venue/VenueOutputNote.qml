// The venue output card's note on the extra outputs: output 1 is configured above, each output
// wants its own speaker, and all languages share the one input.
import QtQuick
import Orvane.Ui

BodyText {
    text: Tr.t("上方为输出 1。每个输出请选择不同的扬声器，所有语言共享同一路输入。",
               "Output 1 is above. Choose a different speaker for each output. All languages share one input.")
    font_size: 12
    color: Theme.muted_color
    wrap: Text.WordWrap
}
