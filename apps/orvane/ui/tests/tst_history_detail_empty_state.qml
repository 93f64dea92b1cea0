import QtQuick
import QtTest
import Orvane.Ui

// The right column's hint while no record is open: its natural size, centred, re-centred on
// resize and on a language switch, in the muted colour of either theme.
Item {
    id: scene
    width: 728
    height: 774

    Component {
        id: hint_component
        HistoryDetailEmptyState {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        name: "HistoryDetailEmptyState"
        when: windowShown

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_centred_at_its_natural_size_data() {
            return [
                {tag: "zh", index: 0, text: "选择左侧的一条记录", width: 728, height: 774},
                {tag: "en", index: 1, text: "Select a record on the left", width: 728, height: 774},
                {tag: "en resized", index: 1, text: "Select a record on the left", width: 500, height: 300}
            ]
        }
        function test_centred_at_its_natural_size(data) {
            Tr.index = data.index
            const state = createTemporaryObject(hint_component, scene)
            state.width = data.width
            state.height = data.height
            const hint = findChild(state, "hint")
            compare(hint.text, data.text)
            compare(hint.font.pixelSize, 14)
            compare(hint.width, hint.implicitWidth)
            compare(hint.height, hint.implicitHeight)
            compare(hint.x, (data.width - hint.implicitWidth) / 2)
            compare(hint.y, (data.height - hint.implicitHeight) / 2)
            compare(hint.Accessible.name, data.text)
        }

        function test_muted_in_either_theme_data() {
            return [{tag: "light", dark: false, color: "#6b6b6b"}, {tag: "dark", dark: true, color: "#a1a1a1"}]
        }
        function test_muted_in_either_theme(data) {
            Theme.dark = data.dark
            const state = createTemporaryObject(hint_component, scene)
            compare(String(findChild(state, "hint").color), data.color)
        }
    }
}
