import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "RecordedAudioRow"
        when: windowShown

        Component {
            id: row_component
            RecordedAudioRow {}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_lines_data() {
            return [
                {tag: "empty name zh", lang: 0, name: "", details: "7.20 s · 48000 Hz · PCM16 mono", shown: "录制的音频"},
                {tag: "empty name en", lang: 1, name: "", details: "", shown: "Recorded audio"},
                {tag: "file name kept in Chinese", lang: 0, name: "sample.wav", details: "3.00 s · 24000 Hz · PCM16 mono", shown: "sample.wav"}
            ]
        }
        function test_lines(data) {
            Tr.index = data.lang
            const row = createTemporaryObject(row_component, scene, {width: 632, name: data.name, details: data.details})
            const name = findChild(row, "name")
            const details = findChild(row, "details")
            compare(name.text, data.shown)
            compare(details.text, data.details)
            compare(details.Accessible.name, data.details)
            compare(details.y, name.implicitHeight + 4)
            compare(row.height, name.implicitHeight + 4 + details.implicitHeight)
            compare([name.width, details.width], [632, 632])
            compare([name.font.pixelSize, details.font.pixelSize], [14, 12])
        }

        function test_long_texts_elide_and_clip() {
            const row = createTemporaryObject(row_component, scene, {width: 200, name: "a-very-long-file-name-".repeat(10) + ".wav",
                                                                     details: "60.00 s · 48000 Hz · PCM16 mono ".repeat(4)})
            compare(findChild(row, "name").elide, Text.ElideRight)
            verify(findChild(row, "name").truncated)
            compare(findChild(row, "details").elide, Text.ElideNone)
            compare(findChild(row, "details").clip, true)
        }

        function test_theme_colours() {
            const row = createTemporaryObject(row_component, scene, {width: 632, details: "1 s"})
            compare(findChild(row, "name").color, Qt.color("#111111"))
            compare(findChild(row, "details").color, Qt.color("#6B6B6B"))
            Theme.dark = true
            compare(findChild(row, "name").color, Qt.color("#ECECEC"))
            compare(findChild(row, "details").color, Qt.color("#A1A1A1"))
        }
    }
}
