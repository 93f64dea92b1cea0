// The scroll bar of a voice page's scroll area, laid over the right 15 px of the page's
// content column and centred on the area's cell. `page` provides scroll_offset (two-way: 0 at
// the top, negative below), content_height, visible_height, card_width, cell_height and
// content_scrolled(). The page keeps it while its content overflows (and Platform.windows).
import QtQuick
import Orvane.Ui

ScrollBar {
    id: root

    property var page: null

    readonly property real visible_height: page ? page.visible_height : 0

    x: Math.max((page ? page.card_width : 0) - 48, 50) - 15
    y: ((page ? page.cell_height : 0) - visible_height) / 2
    height: visible_height
    page_size: visible_height
    maximum: Math.max((page ? page.content_height : 0) - visible_height, 0)
    Accessible.ignored: true

    onValueChanged: {
        if (root.page && root.page.scroll_offset !== root.value)
            root.page.scroll_offset = root.value
    }
    onScrolled: {
        if (root.page)
            root.page.content_scrolled()
    }
    // Both ways: the page's offset moves the bar, the bar's own writes reach the page.
    Binding {
        target: root
        property: "value"
        value: root.page ? root.page.scroll_offset : 0
    }
}
