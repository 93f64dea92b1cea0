import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 700
    height: 300

    TestCase {
        name: "DeviceChoice"
        when: windowShown

        Component {
            id: row_component
            DeviceChoice {
                width: 534
                title: "Microphone"
                description: "Translates what you say"
            }
        }

        SignalSpy {
            id: actions
            signalName: "action"
        }

        function make(props) {
            const row = createTemporaryObject(row_component, scene, props)
            actions.clear()
            actions.target = row
            return row
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_trailing_width_data() {
            return [
                {tag: "nothing on the right", action: "", status: "", trailing: "none"},
                {tag: "button", action: "Open microphone settings", status: "", trailing: "button"},
                {tag: "pill", action: "", status: "Installed", trailing: "pill"},
                {tag: "both: the button wins", action: "Install", status: "Installed", trailing: "button"}
            ]
        }

        function test_trailing_width(data) {
            const row = make({action_label: data.action, status_label: data.status})
            const button = findChild(row, "action")
            const pill = findChild(row, "pill")
            const t = data.trailing === "button" ? row.button_width : data.trailing === "pill" ? row.pill_width : 0
            compare(row.trailing_width, t)
            compare(findChild(row, "description").width, 534 - 62 - (t > 0 ? t + 12 : 0))
            compare(findChild(row, "title").width, 534 - 62 - (t > 0 ? t + 12 : 0))
            compare(button.visible, data.action !== "")
            compare(pill.visible, data.status !== "")
            if (data.action !== "") {
                compare(button.width, findChild(button, "label").implicitWidth + 26)
                compare(button.x, 534 - button.width - 16)
                compare(button.y, (row.height - 1 - 30) / 2)
                compare(button.kind, "secondary")
            }
            if (data.status !== "")
                compare(pill.x, 534 - row.pill_width - 16)
        }

        function test_badge_takes_its_room_from_the_title() {
            const row = make({badge: "Required"})
            const badge = findChild(row, "badge")
            const badge_text = findChild(row, "badge_text")
            verify(badge.visible)
            compare(badge.width, badge_text.implicitWidth + 16)
            compare(badge.height, 20)
            compare(badge.radius, 10)
            compare(findChild(row, "title").width, 534 - 62 - (badge_text.implicitWidth + 24))
            compare(badge.x, 46 + Math.min(findChild(row, "title").implicitWidth, row.title_width) + 8)
            row.badge = ""
            verify(!badge.visible)
            compare(findChild(row, "title").width, 534 - 62)
        }

        function test_height_and_centring_data() {
            return [
                {tag: "divider", divider: true, d: 1},
                {tag: "no divider", divider: false, d: 0}
            ]
        }

        function test_height_and_centring(data) {
            const row = make({show_divider: data.divider, status_label: "Installed", ready: true})
            const description = findChild(row, "description")
            compare(row.height, Math.max(21 + description.implicitHeight, 30) + 20 + data.d)
            compare(findChild(row, "divider").visible, data.divider)
            const icon = findChild(row, "icon")
            compare([icon.x, icon.y], [16, (row.height - data.d - 18) / 2])
            const pill = findChild(row, "pill")
            compare(pill.y, (row.height - data.d - 24) / 2)
            const short_height = row.height
            row.description = "word ".repeat(120)
            verify(row.height > short_height)
            compare(icon.y, (row.height - data.d - 18) / 2)
            compare(pill.y, (row.height - data.d - 24) / 2)
        }

        function test_pill_looks_data() {
            return [
                {tag: "light ready", dark: false, ready: true, fill: "#1F17A34A", text: "#17A34A", extra: 34, text_x: 25},
                {tag: "light pending", dark: false, ready: false, fill: "#29EAB308", text: "#7F6423", extra: 18, text_x: 9},
                {tag: "dark ready", dark: true, ready: true, fill: "#1F3EC46D", text: "#3EC46D", extra: 34, text_x: 25},
                {tag: "dark pending", dark: true, ready: false, fill: "#29E8C14A", text: "#E8C14A", extra: 18, text_x: 9}
            ]
        }

        function test_pill_looks(data) {
            Theme.dark = data.dark
            const row = make({status_label: "Installed", ready: data.ready})
            const pill = findChild(row, "pill")
            const text = findChild(row, "pill_text")
            compare(pill.color, Qt.color(data.fill))
            compare(text.color, Qt.color(data.text))
            compare(pill.width, text.implicitWidth + data.extra)
            compare(text.x, data.text_x)
            compare(findChild(row, "check_mark").visible, data.ready)
        }

        function test_monospace_title_changes_only_the_family() {
            const row = make({monospace_title: true})
            const title = findChild(row, "title")
            compare(title.font_family, Theme.mono_font_family)
            compare(title.font_size, 14)
            compare(title.color, Qt.color("#111111"))
        }

        function test_button_runs_the_action() {
            const row = make({action_label: "Open microphone settings"})
            mouseClick(findChild(row, "action"))
            compare(actions.count, 1)
            // The click gives the button the focus, as Tab does: its ring shows.
            verify(findChild(row, "action").activeFocus)
            verify(findChild(row, "focus_ring") !== null)
            findChild(row, "action").forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(actions.count, 2)
        }

        function test_icon_default_is_card() {
            const row = make({})
            compare(findChild(row, "icon").name, "card")
        }
    }
}
