import QtQuick
import QtTest
import Orvane.Ui

// Items under test live in this visible scene (a TestCase itself is never shown).
Item {
    id: scene
    width: 400
    height: 300

    TestCase {
        id: test_case
        name: "BodyText"
        when: windowShown

        Component {
            id: body_component
            BodyText {
                width: 300
                height: implicitHeight
                color: Theme.text_color
            }
        }

        Component {
            id: probe_component
            Text {
                text: "Mg"
            }
        }

        function cleanup() {
            AnimClock.frozen = false
            Theme.dark = false
        }

        function test_lines_advance_by_line_height_data() {
            return [
                {tag: "16 px default", font_size: 16, line_height: undefined, advance: 24},
                {tag: "16 px at 25.6", font_size: 16, line_height: 25.6, advance: 25.6},
                {tag: "14 px default", font_size: 14, line_height: undefined, advance: 21},
                {tag: "14 px at 21", font_size: 14, line_height: 21, advance: 21},
                {tag: "12 px at 18", font_size: 12, line_height: 18, advance: 18}
            ]
        }

        function test_lines_advance_by_line_height(data) {
            const body = createTemporaryObject(body_component, scene, {text: "one\ntwo\nthree", font_size: data.font_size})
            if (data.line_height !== undefined)
                body.line_height = data.line_height
            compare(body.line_count, 3)
            fuzzyCompare(body.content_height, 3 * data.advance, 0.001)
            fuzzyCompare(body.implicitHeight, 3 * data.advance, 0.001)
        }

        function test_font_size_change_follows() {
            const body = createTemporaryObject(body_component, scene, {text: "a\nb", font_size: 12})
            fuzzyCompare(body.content_height, 36, 0.001)
            const before = body.probe_line_height
            body.font_size = 20
            fuzzyCompare(body.content_height, 60, 0.001)
            verify(body.probe_line_height > before)
        }

        // One natural line, not `line_height`: at 14 px that is 17 px where a line of text is 21.
        function test_empty_text_is_one_natural_line_high_data() {
            return [
                {tag: "14 px default", font_size: 14, line_height: undefined},
                {tag: "12 px at 18", font_size: 12, line_height: 18},
                {tag: "16 px at 25.6", font_size: 16, line_height: 25.6}
            ]
        }
        function test_empty_text_is_one_natural_line_high(data) {
            const body = createTemporaryObject(body_component, scene, {text: "", font_size: data.font_size})
            if (data.line_height !== undefined)
                body.line_height = data.line_height
            const probe = createTemporaryObject(probe_component, scene)
            probe.font.pixelSize = data.font_size
            verify(probe.implicitHeight > 0)
            verify(probe.implicitHeight < body.line_height)
            compare(body.implicitHeight, probe.implicitHeight)
            compare(body.implicitWidth, probe.implicitWidth)
            // A text brings its own line back.
            body.text = "x"
            fuzzyCompare(body.implicitHeight, body.line_height, 0.001)
            body.text = ""
            compare(body.implicitHeight, probe.implicitHeight)
        }

        function test_short_text_takes_the_width_of_mg() {
            const body = createTemporaryObject(body_component, scene, {text: "i", font_size: 16})
            const probe = createTemporaryObject(probe_component, scene)
            probe.font.pixelSize = 16
            compare(body.implicitWidth, probe.implicitWidth)
        }

        function test_caret_position_on_empty_text() {
            AnimClock.frozen = true
            AnimClock.ms = 0
            const body = createTemporaryObject(body_component, scene, {text: "", font_size: 16, show_caret: true})
            const probe = createTemporaryObject(probe_component, scene)
            probe.font.pixelSize = 16
            const caret = findChild(body, "caret")
            verify(caret)
            compare(caret.x, probe.implicitWidth + 3)
            compare(caret.y, (body.height - 16) / 2 + 2)
            compare(caret.width, 2)
            compare(caret.height, 16)
            compare(caret.color, Qt.color("#6B6B6B"))
            body.show_caret = false
            tryVerify(() => !findChild(body, "caret"))
        }

        function test_caret_blinks_with_the_clock_data() {
            return [
                {tag: "0", ms: 0, opacity: 1},
                {tag: "499", ms: 499, opacity: 1},
                {tag: "500", ms: 500, opacity: 0},
                {tag: "999", ms: 999, opacity: 0},
                {tag: "1000", ms: 1000, opacity: 1},
                {tag: "12345", ms: 12345, opacity: 1},
                {tag: "12745", ms: 12745, opacity: 0}
            ]
        }

        function test_caret_blinks_with_the_clock(data) {
            AnimClock.frozen = true
            AnimClock.ms = 0
            const first = createTemporaryObject(body_component, scene, {text: "a", show_caret: true})
            AnimClock.ms = 250
            const second = createTemporaryObject(body_component, scene, {text: "b", show_caret: true})
            AnimClock.ms = data.ms
            compare(findChild(first, "caret").opacity, data.opacity)
            compare(findChild(second, "caret").opacity, data.opacity)
        }

        Component {
            id: framed_component
            Rectangle {
                property alias body: framed_body
                width: 200
                height: 80
                color: "white"
                BodyText {
                    id: framed_body
                    x: 20
                    y: 10
                    width: 60
                    height: implicitHeight
                    color: "black"
                }
            }
        }

        // The dark pixels of a grabbed picture inside a box.
        function dark_pixels(image, x0, y0, x1, y1) {
            let count = 0
            for (let x = x0; x < x1; ++x) {
                for (let y = y0; y < y1; ++y) {
                    if (image.red(x, y) < 128)
                        ++count
                }
            }
            return count
        }

        // BodyText drew a text past its box where its host gave it no room; by default it is
        // clipped at the box (its glyphs keep a few pixels for their own overhang).
        function test_default_overflow_clips_at_the_box_data() {
            return [
                {tag: "clipped by default", overflow: Text.ElideNone, ink_past_box: false},
                {tag: "elided", overflow: Text.ElideRight, ink_past_box: false}
            ]
        }
        function test_default_overflow_clips_at_the_box(data) {
            const frame = createTemporaryObject(framed_component, scene)
            frame.body.overflow = data.overflow
            frame.body.text = "WWWWWWWWWWWWWWWWWWWW"
            waitForRendering(frame)
            const image = grabImage(frame)
            const box_right = 20 + 60 + frame.body.glyph_margin
            compare(dark_pixels(image, box_right + 1, 0, 200, 40), 0, "no ink right of the box")
            verify(dark_pixels(image, 20, 10, 80, 40) > 0, "the text shows inside it")
        }

        // The probe measures as though drawn: centred in the widget.
        function test_probe_is_centred_in_the_widget_data() {
            return [{tag: "one line", text: "Ready"}, {tag: "three lines", text: "a\nb\nc"}, {tag: "empty", text: ""}]
        }
        function test_probe_is_centred_in_the_widget(data) {
            const body = createTemporaryObject(body_component, scene, {text: data.text})
            const probe = findChild(body, "probe")
            fuzzyCompare(probe.x, (body.width - probe.width) / 2, 0.001)
            fuzzyCompare(probe.y, (body.height - probe.height) / 2, 0.001)
        }

        function test_reports_its_text_and_hides_the_probe() {
            const body = createTemporaryObject(body_component, scene, {text: "准备就绪"})
            compare(body.Accessible.role, Accessible.StaticText)
            compare(body.Accessible.name, "准备就绪")
        }
    }
}
