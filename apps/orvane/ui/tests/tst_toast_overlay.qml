import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 980
    height: 760

    // The control beneath the bubble.
    MouseArea {
        id: below
        anchors.fill: parent
        property int clicks: 0
        onClicked: ++clicks
    }

    Component {
        id: toast_component
        ToastOverlay {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ToastOverlay"
        when: windowShown

        function make(text) {
            return createTemporaryObject(toast_component, scene, {text: text})
        }
        function node(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function cleanup() {
            Theme.dark = false
            below.clicks = 0
        }

        function test_bubble_geometry_data() {
            return [{tag: "short zh", text: "已复制"},
                    {tag: "short en", text: "Copied"},
                    {tag: "longer than the window less 92",
                     text: "The transcript was exported to the folder you chose, and every caption of both sides is in it. "
                           + "Open the folder to find the file; nothing was left out of the meeting record."}]
        }
        function test_bubble_geometry(data) {
            const toast = make(data.text)
            const bubble = node(toast, "toast_bubble")
            const message = node(toast, "toast_text")
            if (data.tag.startsWith("short")) {
                verify(bubble.width < scene.width - 64)
                compare(message.line_count, 1)
                // The line fits with 14 px on each side.
                verify(message.content_width <= bubble.width - 28)
            } else {
                // Wider than the window allows: 32 px from each side, the text wraps and centres.
                compare(bubble.width, scene.width - 64)
                verify(message.line_count > 1)
                compare(message.horizontal_alignment, Text.AlignHCenter)
            }
            compare(message.width, bubble.width - 28)
            compare(bubble.height, message.implicitHeight + 16)
            compare(bubble.x, (scene.width - bubble.width) / 2)
            // It grows upwards: the bottom edge stays 96 px above the window's.
            compare(bubble.y + bubble.height, scene.height - 96)
        }

        function test_a_longer_text_grows_the_bubble_upwards() {
            const toast = make("已复制")
            const bubble = node(toast, "toast_bubble")
            const short_top = bubble.y
            toast.text = "已复制。".repeat(80)
            verify(bubble.y < short_top)
            compare(bubble.y + bubble.height, scene.height - 96)
            compare(bubble.width, scene.width - 64)
        }

        function test_theme_switch_swaps_colours_at_once() {
            const toast = make("已复制")
            const message = node(toast, "toast_text")
            compare(String(message.color), String(Theme.on_strong_color))
            const light_text = String(message.color)
            Theme.dark = true
            compare(String(message.color), String(Theme.on_strong_color))
            verify(String(message.color) !== light_text)
        }

        function test_a_click_on_the_bubble_reaches_the_control_beneath() {
            const toast = make("已复制")
            const bubble = node(toast, "toast_bubble")
            mouseClick(bubble)
            compare(below.clicks, 1)
        }
    }
}
