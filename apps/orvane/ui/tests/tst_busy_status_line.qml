import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "BusyStatusLine"
        when: windowShown

        Component {
            id: line_component
            BusyStatusLine {}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_texts_data() {
            return [
                {tag: "query zh", line: "query", zh: "正在查询音色…", en: "Querying voices…", lang: 0},
                {tag: "query en", line: "query", zh: "正在查询音色…", en: "Querying voices…", lang: 1},
                {tag: "reference en", line: "reference", zh: "正在处理参考音频…", en: "Processing reference audio…", lang: 1},
                {tag: "service zh", line: "service", zh: "正在请求服务，请稍候…", en: "Contacting the service…", lang: 0}
            ]
        }
        function test_texts(data) {
            Tr.index = data.lang
            const line = createTemporaryObject(line_component, scene, {width: 632, line: data.line})
            const label = findChild(line, "label")
            compare(label.text, data.lang === 1 ? data.en : data.zh)
            compare(label.Accessible.name, label.text)
            Tr.index = 1 - data.lang
            compare(label.text, data.lang === 1 ? data.zh : data.en)
        }

        function test_geometry_and_colours() {
            const line = createTemporaryObject(line_component, scene, {width: 632, line: "query"})
            const spinner = findChild(line, "spinner")
            const label = findChild(line, "label")
            compare([spinner.x, spinner.y, spinner.width, spinner.height], [0, 0, 12, 12])
            compare(spinner.small, true)
            compare(label.x, 20)
            compare(label.width, label.implicitWidth)
            compare(line.height, Math.max(12, label.implicitHeight))
            compare(label.font.pixelSize, 14)
            compare(label.color, Qt.color("#6B6B6B"))
            Theme.dark = true
            compare(label.color, Qt.color("#A1A1A1"))
            compare(findChild(spinner, "track").border.color, Qt.color("#363636"))
        }

        function test_narrow_line_clips_its_text() {
            const line = createTemporaryObject(line_component, scene, {width: 60, line: "reference"})
            const label = findChild(line, "label")
            compare(label.width, 40)
            compare(label.clip, true)
            compare(label.elide, Text.ElideNone)
        }
    }
}
