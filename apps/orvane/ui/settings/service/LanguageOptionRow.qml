// The two fixed choices of a language picker without a language list: its first and second
// choice texts, one above the other, the current one shown active. A click reports the choice
// through the picker's `option_chosen`, also for the current one and also while the picker's
// language rows are disabled.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The owning LanguagePicker.
    property var picker: null

    width: 260
    height: 82

    LineIcon {
        objectName: "choice_a"
        x: 4
        y: 4
        width: 252
        height: 34
        text: root.picker ? root.picker.option_text_a : ""
        active: !!root.picker && root.picker.selected_index === 0
        onClicked: if (root.picker) root.picker.option_chosen(0)
    }

    LineIcon {
        objectName: "choice_b"
        x: 4
        y: 40
        width: 252
        height: 34
        text: root.picker ? root.picker.option_text_b : ""
        active: !!root.picker && root.picker.selected_index === 1
        onClicked: if (root.picker) root.picker.option_chosen(1)
    }
}
