import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 100

    TestCase {
        id: test_case
        name: "IconButton"
        when: windowShown

        Component {
            id: glyph_component
            Rectangle {
                property alias glyph: glyph
                width: 40
                height: 40
                color: Theme.page_background_color
                IconButton {
                    id: glyph
                    x: 11
                    y: 11
                }
            }
        }

        function cleanup() {
            Theme.dark = false
        }

        function make(name) {
            const box = createTemporaryObject(glyph_component, scene)
            box.glyph.name = name
            return box
        }

        // True when some pixel of the glyph box differs from the page behind it.
        function draws_something(box) {
            waitForRendering(box)
            const image = grabImage(box)
            const background = image.pixel(0, 0)
            for (let x = 11; x < 29; ++x) {
                for (let y = 11; y < 29; ++y) {
                    if (!Qt.colorEqual(image.pixel(x, y), background))
                        return true
                }
            }
            return false
        }

        function test_known_names_draw_data() {
            return ["search", "download", "wave", "trash", "close", "copy", "refresh", "play", "stop"].map(
                name => ({tag: name, name: name, filled: name === "play" || name === "stop"}))
        }

        function test_known_names_draw(data) {
            const box = make(data.name)
            const glyph = findChild(box.glyph, "glyph")
            verify(glyph.visible)
            compare(glyph.filled, data.filled)
            verify(draws_something(box))
        }

        function test_other_names_draw_nothing_data() {
            return [{tag: "empty", name: ""}, {tag: "Close", name: "Close"}, {tag: "delete", name: "delete"},
                    {tag: "padded", name: " play"}]
        }

        function test_other_names_draw_nothing(data) {
            const box = make(data.name)
            verify(!findChild(box.glyph, "glyph").visible)
            compare(box.glyph.width, 18)
            compare(box.glyph.height, 18)
            verify(!draws_something(box))
        }

        function test_switching_name_shows_one_glyph() {
            const box = make("play")
            const glyph = findChild(box.glyph, "glyph")
            const play_path = glyph.path_data
            box.glyph.name = "stop"
            verify(glyph.path_data !== play_path)
            verify(glyph.filled)
        }

        function test_fitting_keeps_the_stroke_width_data() {
            return [
                {tag: "18 stroked", name: "close", size: 18, scale: (18 - 1.7) / 24},
                {tag: "16 stroked", name: "search", size: 16, scale: (16 - 1.7) / 24},
                {tag: "18 filled", name: "play", size: 18, scale: 18 / 24}
            ]
        }

        function test_fitting_keeps_the_stroke_width(data) {
            const box = make(data.name)
            box.glyph.width = data.size
            box.glyph.height = data.size
            const glyph = findChild(box.glyph, "glyph")
            fuzzyCompare(glyph.fit_scale, data.scale, 1e-9)
            compare(glyph.stroke_width, 1.7)
        }

        function test_default_colour_follows_the_theme() {
            const box = make("close")
            compare(box.glyph.color, Qt.color("#111111"))
            Theme.dark = true
            compare(box.glyph.color, Qt.color("#ECECEC"))
            box.glyph.color = Theme.danger_color
            compare(box.glyph.color, Qt.color("#F06363"))
        }
    }
}
