import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 700

    QtObject {
        id: fake_window
        property bool qwen_route_menu: false
        property bool language_menu_open: true
    }

    TestCase {
        name: "LanguageMenuFrame"
        when: windowShown

        Component {
            id: menu_component
            LanguageMenu {
                width: 1000
                height: 700
                window: fake_window
                session_content_x: 42
                leading_column_width: 120
                language_menu_x_second: 495
                session_extra_width: 100
            }
        }

        SignalSpy {
            id: chips
            signalName: "chip_toggled"
        }

        function open_menu(for_qwen) {
            fake_window.qwen_route_menu = for_qwen
            fake_window.language_menu_open = true
            const menu = createTemporaryObject(menu_component, scene)
            chips.clear()
            chips.target = menu
            return menu
        }

        // x, y, menu for a Qwen picker, the chip asked for (-1 none), menu still open.
        function test_backdrop_clicks_data() {
            return [
                { tag: "qwen menu, click on the first chip", x: 340, y: 20, qwen: true, chip: -1, open: false },
                { tag: "qwen menu, click elsewhere", x: 10, y: 300, qwen: true, chip: -1, open: false },
                { tag: "first chip", x: 335, y: 8, qwen: false, chip: 0, open: true },
                { tag: "first chip, last pixel", x: 454.9, y: 44, qwen: false, chip: 0, open: true },
                { tag: "first chip right edge is outside", x: 455, y: 20, qwen: false, chip: -1, open: false },
                { tag: "second chip left edge", x: 495, y: 30, qwen: false, chip: 1, open: true },
                { tag: "second chip right edge is outside", x: 595, y: 30, qwen: false, chip: -1, open: false },
                { tag: "below the band", x: 340, y: 45, qwen: false, chip: -1, open: false },
                { tag: "above the band", x: 500, y: 7, qwen: false, chip: -1, open: false },
            ]
        }

        function test_backdrop_clicks(data) {
            const menu = open_menu(data.qwen)
            menu.backdrop_clicked(data.x, data.y)
            compare(chips.count, data.chip < 0 ? 0 : 1)
            if (data.chip >= 0)
                compare(chips.signalArguments[0][0], data.chip)
            compare(fake_window.language_menu_open, data.open)
        }

        function test_a_real_click_reaches_the_rule() {
            const menu = open_menu(false)
            mouseClick(menu, 520, 20)
            compare(chips.count, 1)
            compare(chips.signalArguments[0][0], 1)
            mouseClick(menu, 700, 400)
            compare(fake_window.language_menu_open, false)
        }

        function test_contents_follow_the_picker_kind() {
            let menu = open_menu(true)
            verify(findChild(menu, "QwenMeetingLanguageList").active)
            verify(!findChild(menu, "LanguageMenuList").active)
            menu = open_menu(false)
            verify(!findChild(menu, "QwenMeetingLanguageList").active)
            verify(findChild(menu, "LanguageMenuList").active)
        }
    }
}
