import QtQuick
import QtTest
import Orvane.Ui

// The caption list of an opened record: one row per caption with the list's margins, the
// return to the top for a new session, and the program's own scroll bar with 15 px narrower
// rows while the captions overflow.
Item {
    id: scene
    width: 1000
    height: 500

    Component {
        id: list_component
        HistoryCaptionList {
            width: scene.width
            height: scene.height
        }
    }
    Component {
        id: captions_component
        ListModel {}
    }

    TestCase {
        name: "HistoryCaptionList"
        when: windowShown

        function captions(count) {
            const model = createTemporaryObject(captions_component, scene)
            for (let i = 0; i < count; ++i) {
                model.append({original: "Caption " + i, source_code: "", target_code: "", time: "10:00:0" + (i % 10),
                              translation: "字幕 " + i, mine: i % 2 === 0, venue: false})
            }
            return model
        }

        function make(count, session_id) {
            const list = createTemporaryObject(list_component, scene)
            list.captions = captions(count)
            list.session_id = session_id
            return list
        }

        function cleanup() {
            Platform.windows = false
        }

        function test_an_empty_session_shows_no_bar() {
            Platform.windows = true
            const list = make(0, "s1")
            verify(!list.overflowing)
            compare(findChild(list, "caption_scroll_bar"), null)
        }

        function test_one_caption_has_both_margins() {
            const list = make(1, "s1")
            const row = findChild(list, "caption_row_0")
            compare(row.panel.y, 20)
            compare(list.list.contentHeight, row.height)
            compare(row.height, 20 + row.panel.bubble_height + 46 + 12)
        }

        function test_the_bar_and_row_width_follow_the_overflow_data() {
            return [
                {tag: "custom bars, overflowing", windows: true, count: 30, bar: true, row_width: 985},
                {tag: "custom bars, fitting", windows: true, count: 2, bar: false, row_width: 1000},
                {tag: "toolkit bars, overflowing", windows: false, count: 30, bar: false, row_width: 1000}
            ]
        }
        function test_the_bar_and_row_width_follow_the_overflow(data) {
            Platform.windows = data.windows
            const list = make(data.count, "s1")
            const bar = findChild(list, "caption_scroll_bar")
            compare(bar !== null, data.bar)
            tryCompare(findChild(list, "caption_row_0"), "width", data.row_width)
            if (!data.bar)
                return
            compare(bar.parent.x, 985)
            compare(bar.height, 500)
            compare(bar.page_size, 500)
            compare(bar.maximum, list.list.contentHeight - 500)
            bar.scroll_to(-100)
            compare(list.value, -100)
            list.list.contentY = list.list.originY + 250
            compare(bar.value, -250)
        }

        function test_growing_the_list_past_its_captions_removes_the_bar() {
            Platform.windows = true
            const list = make(4, "s1")
            const content = list.list.contentHeight
            list.height = content - 1
            verify(findChild(list, "caption_scroll_bar") !== null)
            list.height = content
            tryCompare(list, "scroll_bar_shown", false)
            tryCompare(findChild(list, "caption_row_0"), "width", 1000)
        }

        function test_a_new_session_starts_at_its_first_caption() {
            const list = make(30, "s1")
            list.scroll_to(-400)
            compare(list.value, -400)
            list.captions = captions(30)
            list.session_id = "s2"
            compare(list.value, 0)
        }

        function test_the_list_is_a_vertical_list_for_accessibility() {
            const list = make(2, "s1")
            compare(list.list.Accessible.role, Accessible.List)
        }
    }
}
