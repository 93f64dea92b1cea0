// One row of the list of a toolkit combo box drawn in the theme (a venue output picker, a route's
// language box): the entry as written, the entry in force in stronger type, the keyboard's
// highlight filled. To assistive technology it is a list item named by its entry, selected (and
// named "… · Selected", as the window's own list rows are) while it is the entry in force; while the list is open its highlight stands for the focus, so a
// screen reader follows Up and Down. `combo_box` is the combo box, `picker` the node that stands
// for it.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui

Controls.ItemDelegate {
    id: row

    required property var modelData
    required property int index
    property Controls.ComboBox combo_box: null
    property AccessibleItem picker: null

    width: ListView.view ? ListView.view.width : implicitWidth
    text: String(modelData)
    palette.text: combo_box ? combo_box.palette.text : Theme.text_color
    palette.highlightedText: combo_box ? combo_box.palette.highlightedText : Theme.on_accent_color
    font.weight: combo_box && combo_box.currentIndex === index ? Font.DemiBold : Font.Normal
    highlighted: !!combo_box && combo_box.highlightedIndex === index
    hoverEnabled: combo_box ? combo_box.hoverEnabled : true
    Accessible.ignored: true
    contentItem: Text {
        text: row.text
        textFormat: Text.PlainText
        font: row.font
        color: row.highlighted ? row.palette.highlightedText : row.palette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    AccessibleItem {
        objectName: "accessible"
        anchors.fill: parent
        role: Accessible.ListItem
        Accessible.role: role
        // The entry in force says so in words, as the rows of the window's own lists do.
        name: row.text + (selected ? " · " + Tr.t("已选择", "Selected") : "")
        selected: !!row.combo_box && row.combo_box.currentIndex === row.index
        highlighted: row.highlighted
        list_owner: row.picker
    }
}
