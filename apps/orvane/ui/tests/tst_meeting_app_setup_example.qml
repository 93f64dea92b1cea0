import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1200
    height: 900

    QtObject {
        id: fake_window
        property bool meeting_setup_example_open: true
    }

    Component {
        id: example_component
        MeetingAppSetupExample { window: fake_window }
    }

    TestCase {
        name: "MeetingAppSetupExample"
        when: windowShown

        function init() {
            Tr.index = 0
            Theme.dark = false
            Platform.windows = true
            fake_window.meeting_setup_example_open = true
        }
        function cleanupTestCase() {
            Platform.windows = false
            Tr.index = 0
            Theme.dark = false
        }

        function open(w, h, extra) {
            const properties = Object.assign({ width: w || 1200, height: h || 900 }, extra || {})
            const example = createTemporaryObject(example_component, scene, properties)
            example.take_focus()
            return example
        }

        // The example scrolls over the card: a press on its picture is a press on the card,
        // which takes the focus from the close button.
        function test_a_press_on_the_picture_takes_the_focus_to_the_key_scope() {
            const example = open()
            const close = findChild(example, "close_button")
            close.forceActiveFocus(Qt.TabFocusReason)
            verify(close.activeFocus)
            mouseClick(findChild(example, "picture"), 20, 20)
            compare(example.Window.activeFocusItem, findChild(example, "key_scope"))
        }

        function test_card_size_data() {
            return [{ tag: "600 x 500", w: 600, h: 500, cw: 552, ch: 452, x: 24, y: 24 },
                    { tag: "1200 x 900", w: 1200, h: 900, cw: 840, ch: 720, x: 180, y: 90 }]
        }
        function test_card_size(data) {
            const card = findChild(open(data.w, data.h), "card")
            compare(card.width, data.cw)
            compare(card.height, data.ch)
            compare(card.x, data.x)
            compare(card.y, data.y)
        }

        function test_windows_texts_and_picture() {
            Tr.index = 1
            const example = open()
            compare(findChild(example, "title").text, "Meeting app audio setup example")
            // The devices to pick are this build's cables, in the steps and in the picture.
            compare(findChild(example, "instruction").text,
                    "Match the two checked items on the left: select OrvaneVirtualMic for the microphone and OrvaneMeetingBus for the speaker.")
            compare(findChild(example, "step_two").text, "2. Select OrvaneVirtualMic as the microphone")
            compare(findChild(example, "step_three").text, "3. Select OrvaneMeetingBus as the speaker")
            const picture = findChild(example, "picture")
            compare(picture.Accessible.role, Accessible.Graphic)
            compare(picture.Accessible.name,
                    "Windows meeting audio menu: OrvaneVirtualMic selected as microphone and OrvaneMeetingBus as speaker")
            compare(picture.native_width, 376)
            const ticked = picture.entries.filter(entry => entry[0] === "device" && entry[2]).map(entry => entry[1])
            compare(ticked, ["OrvaneVirtualMic", "OrvaneMeetingBus"])
            compare(picture.native_height, 494)
            // The note names the same two devices, in both languages.
            compare(findChild(example, "note").text,
                    "This Windows example uses OrvaneVirtualMic and OrvaneMeetingBus. For system or app audio capture, select your headphones as the meeting speaker instead. Menu layouts may vary.")
            Tr.index = 0
            compare(findChild(example, "note").text,
                    "图中为使用 OrvaneVirtualMic 和 OrvaneMeetingBus 的 Windows 示例。若使用系统或应用音频捕获，会议软件的扬声器应选择实际耳机。不同软件的菜单布局可能不同。")
            Tr.index = 1
            compare(example.close_button.Accessible.name, "Close setup example")
            verify(example.close_button.activeFocus)
        }

        function test_variant_follows_the_platform() {
            const example = open()
            const windows_note = findChild(example, "note").text
            example.windows_example = false
            compare(findChild(example, "step_two").text, "2. 麦克风选择 OrvaneVirtualMic")
            compare(findChild(example, "instruction").text, "按左图的两个勾选项配置：麦克风选 OrvaneVirtualMic，扬声器选 OrvaneMeetingBus。")
            verify(findChild(example, "note").text !== windows_note)
            compare(findChild(example, "picture").native_height, 1176)
            fuzzyCompare(example.picture_height, example.picture_width * 1176 / 536, 0.01)
        }

        // Picture width from the width left to the example: half of it less 40, at most 360.
        function test_picture_width_data() {
            return [{ tag: "narrow body", w: 396, picture: 130 },
                    { tag: "wide body", w: 1200, picture: 360 }]
        }
        function test_picture_width(data) {
            // Without the rail the whole body width is the example's.
            Platform.windows = false
            const example = open(data.w, 900)
            compare(example.content_width, example.body_width)
            compare(example.picture_width, data.picture)
            compare(example.column_width, example.content_width - 40 - data.picture)
        }

        function test_overflow_shows_the_rail() {
            const example = open(1200, 500)
            verify(example.content_overflows)
            verify(findChild(example.body, "scroll_bar"))
            compare(example.content_width, example.body_width - 15)
            compare(example.picture_width, Math.min((example.body_width - 15 - 40) / 2, 360))
        }

        // Grow the window until the content just fits, then make it one pixel too short.
        function test_content_one_pixel_taller_than_the_area() {
            const example = open(1200, 700)
            tryVerify(() => example.body.height - example.content_height > 1)
            const spare = example.body.height - example.content_height
            example.height = 700 - spare
            tryCompare(example.body, "height", example.content_height)
            verify(!example.content_overflows)
            verify(!example.body.scroll_bar_shown)
            example.height = 700 - spare - 1
            tryVerify(() => example.content_overflows)
            verify(findChild(example.body, "scroll_bar"))
            compare(example.content_width, example.body_width - 15)
        }

        function test_without_the_rail_the_standard_bar_serves() {
            Platform.windows = false
            const example = open(1200, 500, { windows_example: true })
            verify(example.content_overflows)
            compare(findChild(example.body, "scroll_bar"), null)
            compare(example.content_width, example.body_width)
        }

        function test_keys_scroll_data() {
            return [
                { tag: "down from the top", keys: [Qt.Key_Down], at: -40 },
                { tag: "up at the top", keys: [Qt.Key_Up], at: 0 },
                { tag: "page down from the top", keys: [Qt.Key_PageDown], at: "page" },
                { tag: "down at the bottom", keys: [Qt.Key_End], at: "bottom" },
            ]
        }
        function test_keys_scroll(data) {
            const example = open(1200, 500)
            const body = example.body
            if (data.at === "bottom") {
                body.scroll_to(-body.maximum)
                keyClick(Qt.Key_Down)
                compare(body.value, -body.maximum)
                return
            }
            for (const key of data.keys)
                keyClick(key)
            compare(body.value, data.at === "page" ? Math.max(-body.height, -body.maximum) : data.at)
        }

        function test_closing_data() {
            return [
                { tag: "escape", how: "escape", closed: true },
                { tag: "return on the close button", how: "return", closed: true },
                { tag: "shift+return is taken without effect", how: "shift_return", closed: false },
                { tag: "ctrl+return is taken without effect", how: "ctrl_return", closed: false },
                { tag: "the close button", how: "button", closed: true },
                { tag: "a click on the scrim", how: "scrim", closed: true },
                { tag: "a click on the card", how: "card", closed: false },
            ]
        }
        function test_closing(data) {
            const example = open(1200, 900)
            const card = findChild(example, "card")
            switch (data.how) {
            case "escape": keyClick(Qt.Key_Escape); break
            case "return": keyClick(Qt.Key_Return); break
            case "shift_return": keyClick(Qt.Key_Return, Qt.ShiftModifier); break
            case "ctrl_return": keyClick(Qt.Key_Return, Qt.ControlModifier); break
            case "button": mouseClick(example.close_button); break
            case "scrim": mouseClick(example, 20, 20); break
            case "card": mouseClick(card, 300, card.height - 10); break
            }
            compare(fake_window.meeting_setup_example_open, !data.closed)
        }

        function test_tab_keeps_the_close_button() {
            const example = open()
            const card = findChild(example, "card")
            mouseClick(card, 300, card.height - 10)
            verify(!example.close_button.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(example.close_button.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(example.close_button.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(example.close_button.activeFocus)
        }

        // The picture keeps its own proportions inside any box, centred.
        function test_picture_scales_uniformly_data() {
            return [{ tag: "windows, exact box", windows: true, w: 188, h: 247, scale: 0.5 },
                    { tag: "windows, wide box", windows: true, w: 400, h: 247, scale: 0.5 },
                    { tag: "macos, tall box", windows: false, w: 268, h: 1000, scale: 0.5 }]
        }
        function test_picture_scales_uniformly(data) {
            const picture = createTemporaryObject(picture_component, scene,
                                                  { windows_menu: data.windows, width: data.w, height: data.h })
            compare(picture.fit_scale, data.scale)
            const drawn = findChild(picture, "menu_picture")
            compare(drawn.scale, data.scale)
            compare(drawn.x, (data.w - picture.native_width * data.scale) / 2)
            compare(drawn.y, (data.h - picture.native_height * data.scale) / 2)
        }
        Component {
            id: picture_component
            MeetingMenuPicture {}
        }

        function test_theme_colours() {
            const example = open()
            const divider = findChild(example, "divider")
            compare(divider.color, Qt.color("#E5E5E5"))
            compare(findChild(example, "step_two").color, Qt.color("#111111"))
            Theme.dark = true
            compare(divider.color, Qt.color("#363636"))
            compare(findChild(example, "step_two").color, Qt.color("#ECECEC"))
            compare(findChild(example, "instruction").color, Qt.color("#A1A1A1"))
        }
    }
}
