// The mark at the end of a summary-card row: a green tick while the row is ready, an amber
// alert sign otherwise. Exactly one of the two exists at any time; 18 × 18, centred in the row.
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    property bool ready: false

    width: 18

    Loader {
        objectName: "ReadyMark"
        active: root.ready
        y: (root.height - 18) / 2
        width: 18
        height: 18
        sourceComponent: Private.Glyph {
            objectName: "ready_mark"
            path_data: "M 5 12 L 10 17 L 19 7"
            color: Theme.success_color
        }
    }
    Loader {
        objectName: "AttentionMark"
        active: !root.ready
        y: (root.height - 18) / 2
        width: 18
        height: 18
        sourceComponent: Private.Glyph {
            objectName: "attention_mark"
            path_data: "M 21 12 A 9 9 0 0 1 3 12 A 9 9 0 0 1 21 12 M 12 8 L 12 13"
            dots: "M 12 16.5 L 12 16.51"
            color: Theme.warning_text_color
        }
    }
}
