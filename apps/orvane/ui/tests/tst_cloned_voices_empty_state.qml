import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "ClonedVoicesEmptyState"
        when: windowShown

        Component {
            id: empty_component
            ClonedVoicesEmptyState {}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_text_and_band_data() {
            return [
                {tag: "zh", lang: 0, text: "还没有可用的克隆音色", width: 632},
                {tag: "en", lang: 1, text: "No cloned voices available yet", width: 632},
                {tag: "narrow stays on one line", lang: 1, text: "No cloned voices available yet", width: 80}
            ]
        }
        function test_text_and_band(data) {
            Tr.index = data.lang
            const empty = createTemporaryObject(empty_component, scene, {width: data.width})
            const label = findChild(empty, "label")
            compare(label.text, data.text)
            compare(empty.height, 60)
            compare(label.lineCount, 1)
            compare(label.horizontalAlignment, Text.AlignHCenter)
            compare(label.verticalAlignment, Text.AlignVCenter)
            compare(label.font.pixelSize, 14)
        }

        function test_theme_colour() {
            const empty = createTemporaryObject(empty_component, scene, {width: 632})
            compare(findChild(empty, "label").color, Qt.color("#6B6B6B"))
            Theme.dark = true
            compare(findChild(empty, "label").color, Qt.color("#A1A1A1"))
        }
    }
}
