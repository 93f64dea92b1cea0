import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 100

    TestCase {
        name: "StatusDot"
        when: windowShown

        Component {
            id: dot_component
            StatusDot {}
        }

        function init() {
            AnimClock.frozen = true
            AnimClock.ms = 0
        }

        function cleanup() {
            AnimClock.frozen = false
            Theme.dark = false
        }

        function test_angle_follows_the_clock_data() {
            return [
                {tag: "0 ms", ms: 0, angle: 0},
                {tag: "200 ms", ms: 200, angle: 90},
                {tag: "400 ms", ms: 400, angle: 180},
                {tag: "800 ms", ms: 800, angle: 0},
                {tag: "1000 ms", ms: 1000, angle: 90}
            ]
        }

        function test_angle_follows_the_clock(data) {
            const dot = createTemporaryObject(dot_component, scene)
            AnimClock.ms = data.ms
            compare(findChild(dot, "spinner").rotation, data.angle)
        }

        function test_sizes_data() {
            return [
                {tag: "regular", small: false, size: 18, line: 2},
                {tag: "small", small: true, size: 12, line: 1.5}
            ]
        }

        function test_sizes(data) {
            const dot = createTemporaryObject(dot_component, scene, {small: data.small})
            compare(dot.width, data.size)
            compare(dot.height, data.size)
            const track = findChild(dot, "track")
            compare(track.border.width, data.line)
            compare(track.radius, data.size / 2)
            const arc = findChild(dot, "arc")
            compare(arc.stroke_width, data.line)
            // The 18-unit arc is fitted into the box inset by half the line.
            fuzzyCompare(arc.fit_scale, (data.size - data.line) / 18, 1e-9)
        }

        function test_two_dots_turn_in_step() {
            const a = createTemporaryObject(dot_component, scene)
            const b = createTemporaryObject(dot_component, scene, {small: true})
            AnimClock.ms = 300
            compare(findChild(a, "spinner").rotation, findChild(b, "spinner").rotation)
        }

        function test_theme_recolours_track_and_default_arc_only() {
            const plain = createTemporaryObject(dot_component, scene)
            const muted = createTemporaryObject(dot_component, scene, {color: Qt.binding(() => Theme.muted_color)})
            const fixed = createTemporaryObject(dot_component, scene, {color: "#FF0000"})
            Theme.dark = true
            compare(findChild(plain, "track").border.color, Qt.color("#363636"))
            compare(findChild(plain, "arc").color, Qt.color("#ECECEC"))
            compare(findChild(muted, "arc").color, Qt.color("#A1A1A1"))
            compare(findChild(fixed, "arc").color, Qt.color("#FF0000"))
            Theme.dark = false
            compare(findChild(plain, "track").border.color, Qt.color("#E5E5E5"))
            compare(findChild(plain, "arc").color, Qt.color("#111111"))
        }

        function test_a_shown_dot_keeps_the_clock_running() {
            AnimClock.frozen = false
            const users = AnimClock.users
            const dot = createTemporaryObject(dot_component, scene)
            tryCompare(AnimClock, "users", users + 1)
            dot.visible = false
            tryCompare(AnimClock, "users", users)
        }
    }
}
