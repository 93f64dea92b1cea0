// The option list of a language picker, unfolded under its button: the two fixed choices
// while the picker has no languages, else the scrolling list of languages, then the hint line
// while the picker has one. It keeps no state: it reads `picker` and reports choices through
// the picker's `option_chosen`.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    // The owning LanguagePicker.
    property var picker: null

    readonly property int rows: picker ? picker.option_count : 0
    readonly property real choices_height: picker ? picker.list_height : 82

    width: 260
    height: picker ? picker.popup_height : 82
    radius: Theme.length_8
    color: Theme.surface_color
    border.width: 1
    border.color: Theme.border_color

    Loader {
        objectName: "LanguageOptionRow"
        active: root.rows === 0
        width: 260
        height: 82
        sourceComponent: LanguageOptionRow {
            picker: root.picker
        }
    }

    Loader {
        objectName: "MyLanguageOptionScroller"
        active: root.rows > 0
        width: 260
        height: root.choices_height
        sourceComponent: MyLanguageOptionScroller {
            picker: root.picker
        }
    }

    Loader {
        objectName: "LanguageListHint"
        active: !!root.picker && root.picker.hint !== ""
        x: 1
        y: root.choices_height
        width: 258
        height: root.picker ? root.picker.hint_block_height : 0
        sourceComponent: Item {
            Rectangle {
                objectName: "hint_separator"
                x: 8
                width: 242
                height: 1
                color: Theme.border_color
            }
            BodyText {
                objectName: "hint"
                x: 12
                y: 9
                width: 234
                height: implicitHeight
                text: root.picker ? root.picker.hint : ""
                font_size: Theme.length_12
                wrap: Text.WordWrap
                color: Theme.muted_color
            }
        }
    }
}
