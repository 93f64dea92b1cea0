import QtQuick
import QtTest
import Orvane.Ui
import "../private/scroll_math.js" as ScrollMath

Item {
    id: scene
    width: 300
    height: 400

    TestCase {
        id: test_case
        name: "ScrollBar"
        when: windowShown

        Component {
            id: host_component
            Item {
                id: host
                property alias bar: bar
                property int wheels_passed: 0
                width: 100
                height: 330
                // Wheel turns the bar does not take reach this area.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => host.wheels_passed++
                }
                ScrollBar {
                    id: bar
                    x: 85
                    height: 330
                    page_size: 300
                    maximum: 700
                }
            }
        }

        SignalSpy {
            id: scrolls
            signalName: "scrolled"
        }

        function make(properties) {
            const host = createTemporaryObject(host_component, scene)
            for (const key in properties)
                host.bar[key] = properties[key]
            scrolls.clear()
            scrolls.target = host.bar
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_thumb_geometry_data() {
            return [
                {tag: "a third visible", height: 330, page: 300, maximum: 600, value: 0, thumb: 100, y: 0},
                {tag: "at the bottom", height: 330, page: 300, maximum: 600, value: -600, thumb: 100, y: 200},
                {tag: "half way", height: 330, page: 300, maximum: 600, value: -300, thumb: 100, y: 100},
                {tag: "content fits", height: 330, page: 300, maximum: 0, value: 0, thumb: 300, y: 0},
                {tag: "very long content", height: 330, page: 300, maximum: 100000, value: -50000, thumb: 18, y: 141},
                {tag: "shorter than the arrows", height: 20, page: 20, maximum: 100, value: 0, thumb: 0, y: 0},
                {tag: "value out of range", height: 330, page: 300, maximum: 600, value: 50, thumb: 100, y: 0}
            ]
        }

        function test_thumb_geometry(data) {
            const host = make({height: data.height, page_size: data.page, maximum: data.maximum, value: data.value})
            compare(host.bar.track_length, Math.max(data.height - 30, 0))
            fuzzyCompare(host.bar.thumb_height, data.thumb, 1e-9)
            fuzzyCompare(host.bar.thumb_y, data.y, 1e-9)
            const thumb = findChild(host.bar, "thumb")
            compare(thumb.x, 3.5)
            compare(thumb.width, 8)
        }

        function test_arrows_step_and_stop_at_the_ends() {
            const host = make({maximum: 100})
            const up = findChild(host.bar, "up_arrow")
            const down = findChild(host.bar, "down_arrow")
            verify(!up.enabled)
            verify(down.enabled)
            compare(down.y, 315)
            mouseClick(down)
            compare(host.bar.value, -40)
            mouseClick(down)
            mouseClick(down)
            compare(host.bar.value, -100)
            verify(!down.enabled)
            compare(scrolls.count, 3)
            mouseClick(up)
            compare(host.bar.value, -60)
            compare(scrolls.count, 4)
        }

        function test_nothing_to_scroll_disables_both_arrows() {
            const host = make({maximum: 0})
            verify(!findChild(host.bar, "up_arrow").enabled)
            verify(!findChild(host.bar, "down_arrow").enabled)
            const track = findChild(host.bar, "track")
            mouseWheel(track, 7, 100, 0, -120)
            compare(host.bar.value, 0)
            compare(scrolls.count, 1)
            mouseDrag(track, 7, 100, 0, 50)
            compare(host.bar.value, 0)
        }

        function test_track_press_pages_once_toward_the_press() {
            const host = make({maximum: 700, value: -350})
            const track = findChild(host.bar, "track")
            const below = host.bar.thumb_y + host.bar.thumb_height + 10
            mouseClick(track, 7, below)
            compare(host.bar.value, -350 - 0.875 * 300)
            const above = host.bar.thumb_y - 5
            mouseClick(track, 7, above)
            compare(host.bar.value, -350)
            mouseClick(track, 7, 1)
            mouseClick(track, 7, 1)
            compare(host.bar.value, 0)
            compare(scrolls.count, 4)
        }

        function test_dragging_the_thumb_by_its_free_track_scrolls_everything() {
            const host = make({maximum: 700})
            const track = findChild(host.bar, "track")
            const free = host.bar.track_length - host.bar.thumb_height
            mousePress(track, 7, 5)
            mouseMove(track, 7, 5 + free / 2)
            fuzzyCompare(host.bar.value, -350, 1e-6)
            verify(host.bar.dragging)
            compare(findChild(host.bar, "thumb").color, Qt.color("#636363"))
            mouseMove(track, 7, 5 + free)
            fuzzyCompare(host.bar.value, -700, 1e-6)
            mouseMove(track, 7, 5 + free + 80)
            compare(host.bar.value, -700)
            mouseRelease(track, 7, 5 + free + 80)
            verify(scrolls.count >= 3)
        }

        function test_content_growing_during_a_drag_does_not_jump() {
            const host = make({maximum: 700})
            const track = findChild(host.bar, "track")
            mousePress(track, 7, 5)
            mouseMove(track, 7, 25)
            const before = host.bar.value
            host.bar.maximum = 1400
            mouseMove(track, 7, 26)
            compare(host.bar.value, before)
            mouseMove(track, 7, 36)
            verify(host.bar.value < before)
            mouseRelease(track, 7, 36)
        }

        function test_wheel_moves_by_its_delta_and_tiny_deltas_pass_on() {
            const host = make({maximum: 700})
            const track = findChild(host.bar, "track")
            mouseWheel(track, 7, 100, 0, -120)
            compare(host.bar.value, -120)
            compare(host.wheels_passed, 0)
            mouseWheel(track, 7, 100, 0, 0)
            compare(host.wheels_passed, 1)
            compare(scrolls.count, 1)
        }

        // The horizontal bar (the session header's): 15 px high, the arrows at its left and right
        // ends, the thumb along x; a drag along x and a wheel turn over it (sideways, or upright
        // as a native bar takes it) move it.
        Component {
            id: horizontal_component
            ScrollBar {
                orientation: Qt.Horizontal
                width: 330
                page_size: 300
                maximum: 600
            }
        }
        function test_horizontal_bar() {
            const bar = createTemporaryObject(horizontal_component, scene)
            scrolls.clear()
            scrolls.target = bar
            compare(bar.height, 15)
            const thumb = findChild(bar, "thumb")
            compare([thumb.x, thumb.y, thumb.width, thumb.height], [0, 3.5, 100, 8])
            const left = findChild(bar, "up_arrow")
            const right = findChild(bar, "down_arrow")
            compare([left.x, left.y, right.x, right.y], [0, 0, 315, 0])
            const glyph = findChild(right, "arrow_glyph")
            compare([glyph.width, glyph.height], [6, 8])
            mouseClick(right)
            compare(bar.value, -40)
            const track = findChild(bar, "track")
            compare([track.x, track.width, track.height], [15, 300, 15])
            mousePress(track, thumb.x + 5, 7)
            mouseMove(track, thumb.x + 5 + 100, 7)
            mouseRelease(track, thumb.x + 5 + 100, 7)
            fuzzyCompare(bar.value, -40 - 300, 1e-6)
            // The free track (300 − 100) times the share scrolled.
            fuzzyCompare(thumb.x, 200 * 340 / 600, 1e-6)
            mouseWheel(track, 50, 7, -120, 0)
            fuzzyCompare(bar.value, -460, 1e-6)
            mouseWheel(track, 50, 7, 0, 120)
            fuzzyCompare(bar.value, -340, 1e-6)
            verify(scrolls.count >= 4)
        }

        function test_host_scrolling_moves_the_thumb_without_reporting() {
            const host = make({maximum: 600, page_size: 300})
            host.bar.value = -600
            compare(host.bar.thumb_y, 200)
            compare(scrolls.count, 0)
        }

        function test_disabled_bar_ignores_the_pointer_but_follows_value() {
            const host = make({maximum: 700, enabled: false})
            mouseClick(findChild(host.bar, "down_arrow"))
            mouseClick(findChild(host.bar, "track"), 7, 250)
            compare(host.bar.value, 0)
            host.bar.value = -700
            verify(host.bar.thumb_y > 0)
            compare(scrolls.count, 0)
        }

        function test_colours_follow_the_theme() {
            const host = make({maximum: 700})
            const thumb = findChild(host.bar, "thumb")
            compare(thumb.color, Qt.color("#8B8B8B"))
            Theme.dark = true
            compare(thumb.color, Qt.color("#9F9F9F"))
            mouseMove(findChild(host.bar, "track"), 7, 5)
            compare(thumb.color, Qt.color("#D1D1D1"))
        }

        function test_keep_in_view_data() {
            return [
                {tag: "row below scrolls to end at the bottom", offset: 0, visible: 200, content: 800, row: 7, result: 200 - 320},
                {tag: "row above scrolls to the top", offset: -400, visible: 200, content: 800, row: 2, result: -80},
                {tag: "row in view stays", offset: -40, visible: 200, content: 800, row: 3, result: -40},
                {tag: "negative index only clamps", offset: -900, visible: 200, content: 800, row: -1, result: -600},
                {tag: "index past the end only clamps", offset: 30, visible: 200, content: 800, row: 20, result: 0},
                {tag: "shrunk content clamps", offset: -600, visible: 200, content: 400, row: 20, result: -200},
                {tag: "everything fits", offset: -600, visible: 200, content: 120, row: 1, result: 0},
                {tag: "no visible height", offset: -600, visible: 0, content: 120, row: 1, result: -600}
            ]
        }

        function test_keep_in_view(data) {
            compare(ScrollMath.keep_in_view(data.offset, data.visible, data.content, data.row, data.content / 40, 40),
                    data.result)
        }
    }
}
