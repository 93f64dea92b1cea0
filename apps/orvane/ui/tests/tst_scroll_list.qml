import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 400
    height: 400

    Item {
        id: other_control
        activeFocusOnTab: true
    }

    TestCase {
        id: test_case
        name: "ScrollList"
        when: windowShown

        Component {
            id: list_component
            ScrollList {
                width: 300
                height: 200
            }
        }

        SignalSpy {
            id: row_clicks
            signalName: "row_clicked"
        }
        SignalSpy {
            id: scrolls
            signalName: "scrolled"
        }

        function rows(count) {
            const out = []
            for (let i = 0; i < count; ++i)
                out.push("设备 " + i)
            return out
        }

        function make(properties) {
            const list = createTemporaryObject(list_component, scene, properties)
            waitForRendering(list)
            row_clicks.clear()
            row_clicks.target = list
            scrolls.clear()
            scrolls.target = list
            return list
        }

        function cleanup() {
            Platform.windows = false
            Theme.dark = false
        }

        function test_empty_model() {
            const list = make({model: []})
            compare(list.row_count, 0)
            compare(list.content_height, 0)
            verify(!list.overflowing)
            compare(list.scroll_offset, 0)
            Platform.windows = true
            tryVerify(() => !findChild(list, "scroll_bar"))
            compare(list.Accessible.role, Accessible.List)
        }

        function test_created_scrolled_to_the_highlighted_row() {
            const list = make({model: rows(20), highlighted_index: 10})
            compare(list.scroll_offset, 200 - 440)
        }

        function test_highlight_moves_just_enough_data() {
            return [
                {tag: "below", from: 0, to: 7, offset: 200 - 320},
                {tag: "back above", from: 9, to: 2, offset: -80},
                {tag: "already in view", from: 0, to: 3, offset: 0},
                {tag: "minus one", from: 9, to: -1, offset: 200 - 400},
                {tag: "past the end", from: 9, to: 40, offset: 200 - 400}
            ]
        }

        function test_highlight_moves_just_enough(data) {
            const list = make({model: rows(20), highlighted_index: data.from})
            list.highlighted_index = data.to
            compare(list.scroll_offset, data.offset)
        }

        function test_shrinking_the_model_clamps_the_offset() {
            const list = make({model: rows(20), highlighted_index: 19})
            compare(list.scroll_offset, 200 - 800)
            list.highlighted_index = -1
            list.model = rows(8)
            compare(list.scroll_offset, 200 - 320)
            list.model = rows(3)
            compare(list.scroll_offset, 0)
        }

        function test_rows_follow_current_highlight_and_mute() {
            const list = make({model: rows(4), current_index: 2, highlighted_index: 1, first_row_muted: true})
            const row0 = findChild(list, "row_0")
            const row1 = findChild(list, "row_1")
            const row2 = findChild(list, "row_2")
            compare(row0.title, "设备 0")
            verify(row0.muted)
            verify(!row1.muted)
            verify(row1.highlighted)
            verify(row2.selected)
            verify(!row1.selected)
            verify(row0.fill_width)
            compare(row2.y, 80)
            compare(row2.height, 40)
        }

        // A label wider than its row: without wrap_titles it is elided on its one line; with it,
        // it takes a second line, its row grows to 58 and the rows after it move down by 18.
        function test_a_long_label_wraps_onto_a_second_line_data() {
            return [
                {tag: "one line, elided", wrap: false, height: 40, truncated: true, content: 120, next_y: 80},
                {tag: "wrapped", wrap: true, height: 58, truncated: false, content: 138, next_y: 98}
            ]
        }

        function test_a_long_label_wraps_onto_a_second_line(data) {
            const long_label = "Your headphones · capture meeting app in Orvane here"
            const list = make({model: ["Hi-Fi Cable", long_label, "System audio (all apps)"], wrap_titles: data.wrap})
            const row1 = findChild(list, "row_1")
            tryCompare(row1, "height", data.height)
            compare(findChild(row1, "title").truncated, data.truncated)
            compare(findChild(list, "row_0").height, 40)
            compare(list.content_height, data.content)
            tryCompare(findChild(list, "row_2"), "y", data.next_y)
        }

        function test_the_highlight_keeps_a_two_line_row_in_view() {
            const labels = rows(6)
            labels.push("A label far too long for one line of this list: it wraps onto the next")
            const list = make({model: labels, wrap_titles: true, height: 200})
            // Six rows of 40 and the two-line row of 58 below them: 298 in all.
            compare(list.content_height, 298)
            list.highlighted_index = 6
            compare(list.scroll_offset, 200 - 298)
            list.highlighted_index = 0
            compare(list.scroll_offset, 0)
        }

        // New texts for as many rows (a label that changes while the list is open, again and
        // again): the rows stay, with their new texts, and the row that held the focus or the
        // highlight keeps it.
        function test_new_texts_for_as_many_rows_keep_the_rows() {
            const list = make({model: rows(3), highlighted_index: 1})
            const kept = [findChild(list, "row_0"), findChild(list, "row_1"), findChild(list, "row_2")]
            kept[2].forceActiveFocus()
            for (let turn = 0; turn < 20; ++turn) {
                list.model = rows(3).map(label => label + " · " + turn)
                for (let i = 0; i < 3; ++i)
                    verify(findChild(list, "row_" + i) === kept[i], "row " + i + " made again in turn " + turn)
                compare(kept[0].title, "设备 0 · " + turn)
                verify(kept[2].activeFocus, "the focused row lost the focus in turn " + turn)
                verify(kept[1].highlighted, "the highlighted row lost the highlight in turn " + turn)
            }
        }

        // New rows in place of old ones (another count of rows, a device list that refreshes):
        // the row that held the focus gives it to its successor, or to the last row when fewer
        // come; a focus held elsewhere stays there.
        function test_a_focused_row_made_again_keeps_the_focus_data() {
            return [
                {tag: "more rows", count: 6, focused: "row_3"},
                {tag: "fewer rows", count: 2, focused: "row_1"},
                {tag: "focus elsewhere", count: 5, elsewhere: true, focused: ""}
            ]
        }

        function test_a_focused_row_made_again_keeps_the_focus(data) {
            const list = make({model: rows(5)})
            findChild(list, "row_3").forceActiveFocus()
            if (data.elsewhere)
                other_control.forceActiveFocus()
            list.model = rows(data.count).map(label => label + " ·")
            compare(findChild(list, "row_0").title, "设备 0 ·")
            if (data.focused === "")
                verify(other_control.activeFocus, "the focus stayed where it was")
            else
                verify(findChild(list, data.focused).activeFocus, data.focused + " holds the focus")
        }

        function test_clicking_the_current_row_still_reports_it() {
            const list = make({model: rows(4), current_index: 2, first_row_muted: true})
            mouseClick(findChild(list, "row_2"))
            mouseClick(findChild(list, "row_0"))
            compare(row_clicks.count, 2)
            compare(row_clicks.signalArguments[0][0], 2)
            compare(row_clicks.signalArguments[1][0], 0)
        }

        function test_own_scroll_bar_only_when_on_and_overflowing_data() {
            return [
                {tag: "custom, overflowing", custom: true, count: 20, bar: true, row_width: 285},
                {tag: "custom, fits", custom: true, count: 3, bar: false, row_width: 300},
                {tag: "standard, overflowing", custom: false, count: 20, bar: false, row_width: 300}
            ]
        }

        function test_own_scroll_bar_only_when_on_and_overflowing(data) {
            Platform.windows = data.custom
            const list = make({model: rows(data.count)})
            tryCompare(list.children[0], "scroll_bar_shown", data.bar)
            tryVerify(() => !!findChild(list, "scroll_bar") === data.bar)
            compare(findChild(list, "row_0").width, data.row_width)
            if (data.bar) {
                const bar = findChild(list, "scroll_bar")
                compare(bar.mapToItem(list, 0, 0).x, 285)
                compare(bar.height, 200)
                compare(bar.maximum, 600)
                compare(bar.corner_radius, 0)
            }
        }

        function test_own_scroll_bar_scrolls_the_list() {
            Platform.windows = true
            const list = make({model: rows(20)})
            const bar = findChild(list, "scroll_bar")
            mouseClick(findChild(bar, "down_arrow"))
            compare(list.scroll_offset, -40)
            compare(scrolls.count, 1)
            list.scroll_offset = -600
            compare(bar.value, -600)
        }

        function test_wheel_scrolls_by_its_delta_clamped() {
            const list = make({model: rows(20)})
            mouseWheel(list, 100, 100, 0, -120)
            compare(list.scroll_offset, -120)
            compare(scrolls.count, 1)
            for (let i = 0; i < 10; ++i)
                mouseWheel(list, 100, 100, 0, -120)
            compare(list.scroll_offset, -600)
            compare(findChild(list, "flickable").contentY, 600)
        }
    }
}
