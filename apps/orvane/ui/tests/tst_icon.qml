import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 200

    TestCase {
        id: test_case
        name: "Icon"
        when: windowShown

        Component {
            id: icon_component
            Rectangle {
                property alias icon: icon
                width: 100
                height: 100
                color: Theme.page_background_color
                Icon {
                    id: icon
                }
            }
        }

        function cleanup() {
            Theme.dark = false
        }

        function make(name) {
            const box = createTemporaryObject(icon_component, scene)
            box.icon.name = name
            return box
        }

        function differs(image, x, y) {
            return !Qt.colorEqual(image.pixel(x, y), image.pixel(99, 99))
        }

        function test_known_names_data() {
            return ["wallet", "return", "mic", "speaker", "key", "card", "monitor", "user", "shield", "alert"].map(
                name => ({tag: name, name: name}))
        }

        function test_known_names(data) {
            const box = make(data.name)
            const glyph = findChild(box.icon, "glyph")
            verify(glyph.visible)
            verify(glyph.path_data !== "")
            verify(!glyph.filled)
        }

        function test_other_names_draw_nothing_data() {
            return [{tag: "empty", name: ""}, {tag: "Mic", name: "Mic"}, {tag: "mic ", name: "mic "},
                    {tag: "settings", name: "settings"}]
        }

        function test_other_names_draw_nothing(data) {
            const box = make(data.name)
            verify(!findChild(box.icon, "glyph").visible)
            compare(box.icon.width, 18)
            compare(box.icon.height, 18)
            waitForRendering(box)
            const image = grabImage(box)
            for (let x = 0; x < 18; ++x)
                for (let y = 0; y < 18; ++y)
                    verify(!differs(image, x, y), x + "," + y)
        }

        function test_tall_box_centres_the_same_glyph() {
            const box = make("key")
            box.icon.height = 51
            const glyph = findChild(box.icon, "glyph")
            fuzzyCompare(glyph.fit_scale, (18 - 1.7) / 24, 1e-9)
            const shape = findChild(glyph, "shape")
            fuzzyCompare(shape.y, 0.85 + (51 - 1.7 - 24 * glyph.fit_scale) / 2, 1e-9)
            fuzzyCompare(shape.x, 0.85, 1e-9)
        }

        function test_small_icon_keeps_the_stroke() {
            const box = make("return")
            box.icon.width = 12
            box.icon.height = 12
            const glyph = findChild(box.icon, "glyph")
            compare(glyph.stroke_width, 1.7)
            fuzzyCompare(glyph.fit_scale, (12 - 1.7) / 24, 1e-9)
        }

        // The dots of "wallet" and "alert" are round dots 1.7 px across, not 0.01 px dashes.
        function test_dots_are_drawn_data() {
            return [{tag: "wallet", name: "wallet", dot: [16.5, 13.5]}, {tag: "alert", name: "alert", dot: [12, 16.5]}]
        }

        function test_dots_are_drawn(data) {
            const box = make(data.name)
            box.icon.width = 96
            box.icon.height = 96
            const glyph = findChild(box.icon, "glyph")
            verify(glyph.dots !== "")
            waitForRendering(box)
            const image = grabImage(box)
            const scale = glyph.fit_scale
            // A 0.01-unit dash would leave the pixel under the dot almost untouched.
            const under_dot = image.pixel(Math.floor(0.85 + data.dot[0] * scale), Math.floor(0.85 + data.dot[1] * scale))
            verify(under_dot.r < image.pixel(99, 99).r - 0.2, String(under_dot))
        }

        function test_default_colour_follows_the_theme_host_colour_stays() {
            const box = make("mic")
            const other = make("mic")
            other.icon.color = Theme.accent_color
            compare(box.icon.color, Qt.color("#6B6B6B"))
            Theme.dark = true
            compare(box.icon.color, Qt.color("#A1A1A1"))
            compare(other.icon.color, Qt.color("#2F6FEB"))
        }
    }
}
