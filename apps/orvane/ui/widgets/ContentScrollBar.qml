// The program's scroll bar over the right edge of a scrolling view (the ready content, the
// caption lists, the history record list), or along the bottom edge of a view that scrolls
// sideways (`orientation` Qt.Horizontal: the session header's row), linked both ways to the
// view's offset: the thumb and the arrows scroll the view, and any other scrolling moves the
// thumb. The host creates it while the program's own bars are on and the view's content
// overflows.
import QtQuick
import Orvane.Ui

ScrollBar {
    id: bar

    // The Flickable (or ListView) this bar scrolls.
    property Flickable view: null

    // The view's offset from the top (the left end) of its content.
    readonly property real view_offset: !view ? 0
        : horizontal ? view.contentX - view.originX : view.contentY - view.originY

    width: horizontal && view ? view.width : 15
    height: horizontal ? 15 : view ? view.height : 0
    page_size: !view ? 0 : horizontal ? view.width : view.height
    maximum: !view ? 0 : horizontal ? Math.max(view.contentWidth - view.width, 0)
                                    : Math.max(view.contentHeight - view.height, 0)

    onScrolled: {
        if (view && horizontal)
            view.contentX = view.originX - value
        else if (view)
            view.contentY = view.originY - value
    }
    Binding {
        target: bar
        property: "value"
        value: -bar.view_offset
    }
}
