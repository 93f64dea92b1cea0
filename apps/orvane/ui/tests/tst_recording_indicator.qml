import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "RecordingIndicator"
        when: windowShown

        Component {
            id: indicator_component
            RecordingIndicator {}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_meter_fill_data() {
            return [
                {tag: "half", level: 0.5, x: 30, width: 60},
                {tag: "zero", level: 0, x: 60, width: 0},
                {tag: "below zero", level: -1, x: 60, width: 0},
                {tag: "one", level: 1, x: 0, width: 120},
                {tag: "above one", level: 2, x: 0, width: 120}
            ]
        }
        function test_meter_fill(data) {
            const indicator = createTemporaryObject(indicator_component, scene, {width: 632, level: data.level, elapsed_text: "00:07"})
            const track = findChild(indicator, "track")
            const fill = findChild(indicator, "fill")
            compare([track.width, track.height, track.y, track.radius], [120, 8, 0, 4])
            compare([fill.x, fill.width, fill.height], [data.x, data.width, 8])
        }

        function test_label_and_layout_data() {
            return [
                {tag: "zh", lang: 0, elapsed: "00:07", text: "正在录制 · 00:07"},
                {tag: "en", lang: 1, elapsed: "00:07", text: "Recording · 00:07"},
                {tag: "index 2", lang: 2, elapsed: "01:30", text: "正在录制 · 01:30"},
                {tag: "empty elapsed", lang: 1, elapsed: "", text: "Recording · "}
            ]
        }
        function test_label_and_layout(data) {
            Tr.index = data.lang
            const indicator = createTemporaryObject(indicator_component, scene, {width: 632, elapsed_text: data.elapsed})
            const label = findChild(indicator, "label")
            compare(label.text, data.text)
            compare(label.Accessible.name, data.text)
            // The meter sits 12 px right of the label and never stretches.
            compare(findChild(indicator, "track").x, label.width + 12)
            compare(label.width, label.implicitWidth)
            compare(indicator.height, Math.max(label.implicitHeight, 8))
        }

        function test_theme_colours() {
            const indicator = createTemporaryObject(indicator_component, scene, {width: 632, level: 0.5})
            compare(findChild(indicator, "label").color, Qt.color("#111111"))
            compare(findChild(indicator, "track").color, Qt.color("#E5E5E5"))
            compare(findChild(indicator, "fill").color, Qt.color("#2F6FEB"))
            Theme.dark = true
            compare(findChild(indicator, "label").color, Qt.color("#ECECEC"))
            compare(findChild(indicator, "track").color, Qt.color("#363636"))
            compare(findChild(indicator, "fill").color, Qt.color("#5A8CF0"))
        }
    }
}
