// The extra venue outputs: one row per entry of the card's output rows, 8 px apart, then the
// full-width "Add language and speaker" button. The button is never disabled by the number of
// outputs (the application refuses past its limit), only while a venue session runs.
import QtQuick
import Orvane.Ui

Column {
    id: root

    // The output mode card.
    property var card: null

    readonly property var rows: card ? card.output_rows : null
    readonly property int row_count: rows ? rows.count : 0
    readonly property alias add_button: add_button

    // Record `i` of the rows: the application's rows have the roles speakers, speaker_index,
    // target_index and speaker_ready (true where absent); a list of records in one role works too. Reading `values` follows every
    // change of the model.
    function record(i) {
        if (!root.rows)
            return {}
        const whole = root.rows.values[i]
        const field = (name) => {
            const cell = root.rows.get(i, name)
            return cell !== undefined ? cell : (whole && typeof whole === "object" ? whole[name] : undefined)
        }
        const speakers = field("speakers")
        const speaker_index = field("speaker_index")
        const target_index = field("target_index")
        const speaker_ready = field("speaker_ready")
        return {
            speakers: speakers ? speakers : [],
            speaker_index: speaker_index === undefined ? -1 : Number(speaker_index),
            target_index: target_index === undefined ? -1 : Number(target_index),
            speaker_ready: speaker_ready === undefined ? true : !!speaker_ready
        }
    }

    // The row editor at `i`, or null.
    function row_at(i) {
        return row_repeater.itemAt(i)
    }

    spacing: 8

    Repeater {
        id: row_repeater
        model: root.row_count
        delegate: VenueOutputRow {
            objectName: "output_row_" + index
            width: root.width
            card: root.card
            row: root.record(index)
        }
    }
    Button {
        id: add_button
        objectName: "add_button"
        width: Math.max(root.width, 80)
        height: 36
        kind: "ghost"
        label_size: 14
        glyph_padding: 16
        text: Tr.t("添加语言与扬声器", "Add language and speaker")
        focus_on_click: true
        enabled: root.card ? !root.card.outputs_locked : true
        onClicked: {
            if (root.card && !root.card.outputs_locked)
                root.card.add_output()
        }
    }
}
