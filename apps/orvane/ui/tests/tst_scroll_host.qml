import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 400
    height: 400

    TestCase {
        id: test_case
        name: "ScrollHost"
        when: windowShown

        Component {
            id: host_component
            ScrollHost {
                id: host
                property alias block: block
                width: 300
                height: 200
                content_height: block.height
                Rectangle {
                    id: block
                    width: host.content_width
                    height: 1000
                    color: Theme.surface_color
                }
            }
        }

        SignalSpy {
            id: scrolls
            signalName: "scrolled"
        }

        function make(properties) {
            const host = createTemporaryObject(host_component, scene, properties)
            waitForRendering(host)
            scrolls.clear()
            scrolls.target = host
            return host
        }

        function cleanup() {
            Platform.windows = false
        }

        function test_custom_bar_takes_the_right_edge_data() {
            return [
                {tag: "custom, overflowing", custom: true, content: 1000, bar: true, width: 285},
                {tag: "custom, fits", custom: true, content: 150, bar: false, width: 300},
                {tag: "standard", custom: false, content: 1000, bar: false, width: 300}
            ]
        }

        function test_custom_bar_takes_the_right_edge(data) {
            Platform.windows = data.custom
            const host = make({})
            host.block.height = data.content
            tryVerify(() => !!findChild(host, "scroll_bar") === data.bar)
            compare(host.content_width, data.width)
            compare(host.block.width, data.width)
            compare(host.custom_scroll_bars, data.custom)
        }

        function test_value_is_the_negated_content_offset() {
            const host = make({})
            host.value = -300
            compare(findChild(host, "flickable").contentY, 300)
            findChild(host, "flickable").contentY = 120
            compare(host.value, -120)
            compare(scrolls.count, 0)
        }

        function test_wheel_moves_by_the_delta_never_past_the_ends() {
            const host = make({})
            mouseWheel(host, 100, 100, 0, -120)
            compare(host.value, -120)
            mouseWheel(host, 100, 100, 0, 240)
            compare(host.value, 0)
            for (let i = 0; i < 10; ++i)
                mouseWheel(host, 100, 100, 0, -120)
            compare(host.value, -800)
            verify(scrolls.count >= 3)
        }

        function test_wheel_over_content_that_fits_passes_on() {
            const host = make({})
            host.block.height = 100
            mouseWheel(host, 100, 50, 0, -120)
            compare(host.value, 0)
            compare(scrolls.count, 0)
        }

        function test_dragging_the_content_reports_scrolling() {
            const host = make({})
            mouseDrag(host, 100, 150, 0, -100)
            verify(host.value < 0)
            verify(scrolls.count > 0)
        }
    }
}
