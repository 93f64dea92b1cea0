// The program's scroll bar over the right edge of a scrolling view (the ready content, the
// caption lists, the history record list), linked both ways to the view's offset: the thumb
// and the arrows scroll the view, and any other scrolling moves the thumb. The host creates it
// while the program's own bars are on and the view's content overflows.
import QtQuick
import Orvane.Ui

ScrollBar {
    id: bar

    // The Flickable (or ListView) this bar scrolls.
    property Flickable view: null

    // The view's offset from the top of its content.
    readonly property real view_offset: view ? view.contentY - view.originY : 0

    height: view ? view.height : 0
    page_size: view ? view.height : 0
    maximum: view ? Math.max(view.contentHeight - view.height, 0) : 0

    onScrolled: {
        if (view)
            view.contentY = view.originY - value
    }
    Binding {
        target: bar
        property: "value"
        value: -bar.view_offset
    }
}
