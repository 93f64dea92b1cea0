// The personal API usage records, one UsageRecordRow per model row, 10 px apart. Every row is
// created at once (the application keeps at most 100); a new model re-creates them collapsed.
import QtQuick
import Orvane.Ui

Column {
    id: root

    // Rows with the roles when, title, tokens and detail; null counts as empty.
    property var records: null

    spacing: 10

    Repeater {
        objectName: "rows"
        model: root.records
        delegate: UsageRecordRow {
            required property var model
            required property int index
            objectName: "usage_row_" + index
            width: root.width
            when_text: model.when ?? ""
            title_text: model.title ?? ""
            tokens_text: model.tokens ?? ""
            detail_text: model.detail ?? ""
        }
    }
}
