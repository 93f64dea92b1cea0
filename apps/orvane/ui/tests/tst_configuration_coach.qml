import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 800

    QtObject {
        id: fake_window
        property bool configuration_guide_visible: true
        property int configuration_guide_step: 0
        property bool english_ui: false
        property string configuration_guide_title: ["麦克风与耳机", "会议软件的声音设置", "耳返：预听自己的译声"][Math.min(configuration_guide_step, 2)]
        property string configuration_guide_body: "正文 " + configuration_guide_step
        property var device_anchor_rect_2: ({ x: 0, y: 0, width: 0, height: 0 })
        property var route_card_rect: ({ x: 0, y: 0, width: 0, height: 0 })
        property real anchor_x: 0
        property real anchor_y: 0
        property real anchor_width: 0
        property real anchor_height: 0
        function set_monitor_box(box) {
            anchor_x = box.x
            anchor_y = box.y
            anchor_width = box.width
            anchor_height = box.height
        }
        property int finished: 0
        function finish_configuration_guide() { finished += 1 }
    }

    Component {
        id: coach_component
        ConfigurationCoach { window: fake_window }
    }

    TestCase {
        name: "ConfigurationCoach"
        when: windowShown

        function init() {
            Tr.index = 0
            Theme.dark = false
            fake_window.configuration_guide_visible = true
            fake_window.configuration_guide_step = 0
            fake_window.english_ui = false
            fake_window.finished = 0
            const zero = { x: 0, y: 0, width: 0, height: 0 }
            fake_window.device_anchor_rect_2 = zero
            fake_window.route_card_rect = zero
            fake_window.set_monitor_box(zero)
        }
        function cleanupTestCase() {
            Tr.index = 0
            Theme.dark = false
        }

        function make(w, h) {
            return createTemporaryObject(coach_component, scene, { width: w || 1280, height: h || 800 })
        }
        function card_of(coach) { return findChild(coach, "card_box") }

        function test_width_follows_the_window_data() {
            return [{ tag: "wide window", w: 1280, card: 420, column: 388 },
                    { tag: "400 px window", w: 400, card: 352, column: 320 }]
        }
        function test_width_follows_the_window(data) {
            const coach = make(data.w)
            compare(card_of(coach).width, data.card)
            compare(findChild(coach, "content").width, data.column)
        }

        function test_card_x_data() {
            return [{ tag: "target at the right edge", x: 1200, card_x: 836 },
                    { tag: "target near the left edge", x: 10, card_x: 24 },
                    { tag: "target in the middle", x: 300, card_x: 300 }]
        }
        function test_card_x(data) {
            fake_window.device_anchor_rect_2 = { x: data.x, y: 100, width: 60, height: 32 }
            const coach = make()
            compare(card_of(coach).x, data.card_x)
            // The arrow keeps 24 px from the card's left edge, wherever the target lies.
            compare(findChild(coach, "arrow").x, 24)
        }

        function test_step_zero_sits_below_its_target() {
            const coach = make(1280, 800)
            const h = coach.card_height
            verify(h > 100 && h < 268, "card height " + h)
            fake_window.device_anchor_rect_2 = { x: 300, y: 468, width: 200, height: 32 }
            compare(card_of(coach).y, 512)
            compare(findChild(coach, "arrow").y, -7)
            // Too low: the card ends 20 px above the window's bottom.
            fake_window.device_anchor_rect_2 = { x: 300, y: 668, width: 200, height: 32 }
            compare(card_of(coach).y, 800 - h - 20)
        }

        function test_later_steps_sit_above_their_target_data() {
            return [{ tag: "route card", step: 1 }, { tag: "monitor line", step: 2 }]
        }
        function test_later_steps_sit_above_their_target(data) {
            fake_window.configuration_guide_step = data.step
            const coach = make(1280, 800)
            const h = coach.card_height
            const box = { x: 400, y: 600, width: 300, height: 40 }
            if (data.step === 1)
                fake_window.route_card_rect = box
            else
                fake_window.set_monitor_box(box)
            compare(card_of(coach).y, 600 - h - 12)
            compare(card_of(coach).x, 400)
            compare(findChild(coach, "arrow").y, h - 1)
            // A target near the top: the card stays at y 60.
            box.y = 150
            if (data.step === 1)
                fake_window.route_card_rect = box
            else
                fake_window.set_monitor_box(box)
            compare(card_of(coach).y, 60)
        }

        function test_unreported_targets_place_the_card_at_the_corner() {
            const coach = make()
            for (let step = 0; step < 3; ++step) {
                fake_window.configuration_guide_step = step
                compare(card_of(coach).x, 24)
                compare(card_of(coach).y, 60)
            }
        }

        function test_footer_cells_share_the_width() {
            const coach = make(1280)
            compare(findChild(coach, "skip_button").width, 144)
            compare(findChild(coach, "next_button").width, 144)
            compare(findChild(coach, "next_button").x - findChild(coach, "skip_button").x, 144 + 10 + 80 + 10)
            compare(findChild(coach, "footer").height, 30)
        }

        function test_steps_then_got_it() {
            const coach = make()
            compare(findChild(coach, "counter").text, "1 / 3")
            compare(findChild(coach, "title").text, "麦克风与耳机")
            compare(findChild(coach, "next_button").text, "下一步")
            mouseClick(findChild(coach, "next_button"))
            compare(findChild(coach, "counter").text, "2 / 3")
            mouseClick(findChild(coach, "next_button"))
            compare(findChild(coach, "counter").text, "3 / 3")
            compare(findChild(coach, "next_button").text, "知道了")
            compare(fake_window.finished, 0)
            mouseClick(findChild(coach, "next_button"))
            compare(fake_window.configuration_guide_visible, false)
            compare(fake_window.configuration_guide_step, 2)
            compare(fake_window.finished, 1)
        }

        function test_skip_at_the_first_step() {
            // The labels follow the English interface switch, not the translation index.
            fake_window.english_ui = true
            const coach = make()
            const skip = findChild(coach, "skip_button")
            compare(skip.text, "Skip guide")
            compare(findChild(coach, "next_button").text, "Next")
            mouseClick(skip)
            compare(fake_window.configuration_guide_visible, false)
            compare(fake_window.configuration_guide_step, 0)
            compare(fake_window.finished, 1)
        }

        function test_buttons_take_focus_by_tab_only() {
            const coach = make()
            const skip = findChild(coach, "skip_button")
            const next = findChild(coach, "next_button")
            verify(!skip.activeFocus && !next.activeFocus)
            mouseClick(next)
            verify(!next.activeFocus)
            coach.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(skip.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(next.activeFocus)
            // Return acts as a click; Escape is left to the window.
            keyClick(Qt.Key_Return)
            compare(fake_window.configuration_guide_step, 2)
            keyClick(Qt.Key_Escape)
            compare(fake_window.configuration_guide_visible, true)
            compare(fake_window.finished, 0)
        }

        function test_a_click_on_the_card_passes_through() {
            const coach = make()
            const under = createTemporaryObject(mouse_area_component, scene, { z: -1 })
            const card = card_of(coach)
            mouseClick(coach, card.x + card.width / 2, card.y + 30)
            compare(under.clicks, 1)
        }
        Component {
            id: mouse_area_component
            MouseArea {
                anchors.fill: parent
                property int clicks: 0
                onClicked: clicks += 1
            }
        }

        function test_theme_recolours_the_card() {
            const coach = make()
            const card = findChild(coach, "card")
            compare(card.border.color, Qt.color("#2F6FEB"))
            compare(card.color, Qt.color("#FFFFFF"))
            Theme.dark = true
            compare(card.border.color, Qt.color("#5A8CF0"))
            compare(card.color, Qt.color("#2A2A2A"))
        }
    }
}
