import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 600

    TestCase {
        name: "VoicePageScrollBar"
        when: windowShown

        Component {
            id: page_component
            Item {
                property real scroll_offset: 0
                property real content_height: 400
                property real visible_height: 300
                property real card_width: 680
                property real cell_height: 300
                property int scrolls: 0
                function content_scrolled() { scrolls += 1 }
            }
        }
        Component {
            id: bar_component
            VoicePageScrollBar {}
        }

        function make(props) {
            const page = createTemporaryObject(page_component, scene, props || {})
            return createTemporaryObject(bar_component, page, {page: page})
        }

        function test_geometry_data() {
            return [
                {tag: "wide card", card: 680, cell: 300, visible: 300, x: 617, y: 0},
                {tag: "narrow card", card: 60, cell: 300, visible: 300, x: 35, y: 0},
                {tag: "centred on a taller cell", card: 680, cell: 320, visible: 300, x: 617, y: 10}
            ]
        }
        function test_geometry(data) {
            const bar = make({card_width: data.card, cell_height: data.cell, visible_height: data.visible})
            compare([bar.x, bar.y, bar.width, bar.height], [data.x, data.y, 15, data.visible])
            compare(bar.maximum, 100)
            compare(bar.page_size, data.visible)
            compare(bar.Accessible.ignored, true)
        }

        function test_one_pixel_of_overflow_scrolls_one_pixel() {
            const bar = make({content_height: 301})
            compare(bar.maximum, 1)
            mouseClick(bar, 7, bar.height - 7)
            compare(bar.page.scroll_offset, -1)
            compare(bar.page.scrolls, 1)
            mouseClick(bar, 7, bar.height - 7)
            compare(bar.page.scroll_offset, -1)
        }

        function test_offset_is_shared_both_ways() {
            const bar = make()
            bar.page.scroll_offset = -60
            compare(bar.value, -60)
            mouseClick(bar, 7, 7)
            compare(bar.page.scroll_offset, -20)
            mouseClick(bar, 7, 7)
            compare(bar.page.scroll_offset, 0)
            mouseClick(bar, 7, 7)
            compare(bar.page.scroll_offset, 0)
        }
    }
}
