// A one-line name elided at its end within `room`. The toolkit's elision keeps every character
// that fits before "…", a space too, so a cut that falls just after a word read "Ada …": the
// text then narrows to the width that shows the cut before the space, "Ada…".
import QtQuick
import "../widgets/layout_rules.js" as LayoutRules

Text {
    id: root

    // The width the name may take.
    property real room: 0
    // What the name reads at `room`, the space before "…" left out.
    readonly property string shown_text: LayoutRules.trim_elision(text, cut_measure.elidedText)

    width: shown_text === cut_measure.elidedText ? room
                                                  : Math.min(room, LayoutRules.elision_room(trimmed_measure.advanceWidth))
    elide: Text.ElideRight
    maximumLineCount: 1

    TextMetrics {
        id: cut_measure
        font: root.font
        text: root.text
        elide: Text.ElideRight
        elideWidth: Math.max(root.room, 0)
    }
    TextMetrics {
        id: trimmed_measure
        font: root.font
        text: root.shown_text
    }
}
