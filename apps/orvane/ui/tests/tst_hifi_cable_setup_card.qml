import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 600
    height: 500

    TestCase {
        name: "HifiCableSetupCard"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {
                windows_platform: true
                settings_tab: 1
            }
        }
        Component {
            id: card_component
            HifiCableSetupCard {
                width: 500
            }
        }

        function make_card(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            return createTemporaryObject(card_component, scene, {window: window})
        }
        function child(card, name) {
            const found = findChild(card, name)
            verify(found, name)
            return found
        }
        function self_test_row(card) {
            const loader = child(card, "CableSelfTestRow")
            return loader.active ? loader.item : null
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_labels_follow_the_language_flag_data() {
            return [
                {tag: "missing en", props: {hifi_cable_missing: true, english_ui: true},
                 guide: "Install Hi-Fi Cable", detect: "Detect again",
                 subtitle: "Separates meeting audio from translated speech"},
                {tag: "missing zh", props: {hifi_cable_missing: true}, guide: "安装 Hi-Fi Cable", detect: "重新检测",
                 subtitle: "分开会议原声与翻译语音"},
                {tag: "installed en", props: {english_ui: true}, guide: "Setup guide", detect: "Detect again",
                 subtitle: "Separates meeting audio from translated speech"},
                {tag: "refreshing en", props: {english_ui: true, audio_devices_refreshing: true}, guide: "Setup guide",
                 detect: "Detecting…", subtitle: "Separates meeting audio from translated speech"},
                {tag: "refreshing zh", props: {audio_devices_refreshing: true}, guide: "查看配置引导", detect: "检测中…",
                 subtitle: "分开会议原声与翻译语音"}
            ]
        }
        function test_labels_follow_the_language_flag(data) {
            // The translation says Chinese; the card follows the window's flag alone.
            Tr.index = 0
            const card = make_card(data.props)
            compare(child(card, "hifi_guide").text, data.guide)
            compare(child(card, "hifi_detect_again").text, data.detect)
            compare(child(card, "hifi_header").title, "Hi-Fi Cable")
            compare(child(card, "hifi_header").description, data.subtitle)
        }

        function test_guide_button_opens_the_guide_at_step_2() {
            const card = make_card({audio_setup_busy: true})
            const guide = child(card, "hifi_guide")
            verify(guide.enabled)
            mouseClick(guide)
            compare(card.window.calls, ["open_hifi_cable_guide(2)"])
        }

        function test_detect_again_data() {
            return [
                {tag: "idle", props: {audio_devices_status_text: "检测完成 · ok"}, enabled: true,
                 calls: ["refresh_audio_devices()"], status: ""},
                {tag: "refreshing", props: {audio_devices_refreshing: true, audio_devices_status_text: "old"},
                 enabled: false, calls: [], status: "old"},
                {tag: "set-up busy", props: {audio_setup_busy: true, audio_devices_status_text: "old"},
                 enabled: false, calls: [], status: "old"}
            ]
        }
        function test_detect_again(data) {
            const card = make_card(data.props)
            const button = child(card, "hifi_detect_again")
            compare(button.enabled, data.enabled)
            mouseClick(button)
            if (!data.enabled) {
                // Neither a key nor the accessible action gets through a disabled button.
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                button.activate()
            }
            compare(card.window.calls, data.calls)
            compare(card.window.audio_devices_status_text, data.status)
            compare(child(card, "hifi_status_line").active, data.status !== "")
        }

        function test_status_line_grows_the_card_data() {
            return [
                {tag: "blank", text: " "},
                {tag: "long", text: "检测失败: The audio catalog worker stopped while the device lists were being read; detect again."}
            ]
        }
        function test_status_line_grows_the_card(data) {
            const card = make_card()
            waitForItemPolished(card)
            const before = card.height
            card.window.audio_devices_status_text = data.text
            const line = child(card, "hifi_status_line")
            tryVerify(() => card.height > before)
            verify(line.active)
            verify(line.item.height > 0)
            compare(line.item.text_format, Text.PlainText)
            compare(card.height, before + 10 + line.item.height)
            card.window.audio_devices_status_text = ""
            tryCompare(card, "height", before)
        }

        function test_card_column_geometry() {
            const card = make_card({hifi_cable_ready: true})
            waitForRendering(card)
            const header = child(card, "hifi_header")
            const detail = child(card, "hifi_detail")
            const buttons = child(card, "hifi_buttons")
            const row = child(card, "CableSelfTestRow")
            compare(header.y, 16)
            compare(detail.y, header.y + header.height + 10)
            compare(buttons.y, detail.y + detail.height + 10)
            compare(row.y, buttons.y + 30 + 10)
            compare(card.height, row.y + 30)
            const guide = child(card, "hifi_guide")
            const detect = child(card, "hifi_detect_again")
            compare([guide.x, guide.width, detect.x, detect.width], [0, 246, 254, 246])
        }

        function test_self_test_row_exists_while_ready() {
            const card = make_card()
            compare(self_test_row(card), null)
            card.window.hifi_cable_ready = true
            verify(self_test_row(card))
            card.window.hifi_cable_ready = false
            compare(self_test_row(card), null)
        }

        // While the sound server is away the cable cannot be checked: the state read before it
        // went is not shown as its state now, and neither the install nor the cable test is
        // offered; the card reads the application's values again once the server is back.
        function test_cable_cannot_be_checked_while_the_sound_server_is_away_data() {
            return [
                {tag: "ready en", props: {english_ui: true, hifi_cable_ready: true}, badge: "Can't check now",
                 detail: "Can't check while the sound service is unavailable", guide: "Setup guide"},
                {tag: "ready zh", props: {hifi_cable_ready: true}, badge: "暂时无法检查",
                 detail: "声音服务不可用，暂时无法检查", guide: "查看配置引导"},
                {tag: "missing en", props: {english_ui: true, hifi_cable_missing: true}, badge: "Can't check now",
                 detail: "Can't check while the sound service is unavailable", guide: "Setup guide"}
            ]
        }
        function test_cable_cannot_be_checked_while_the_sound_server_is_away(data) {
            const props = Object.assign({sound_server_away: true, hifi_cable_status_text: "Ready",
                                         hifi_cable_status_detail: "Installed · endpoints ready"}, data.props)
            const card = make_card(props)
            const header = child(card, "hifi_header")
            compare(findChild(header, "pill_text").text, data.badge)
            compare(findChild(header, "pill").color, Theme.warning_tint_color)
            compare(child(card, "hifi_detail").text, data.detail)
            compare(child(card, "hifi_guide").text, data.guide)
            compare(self_test_row(card), null)
            card.window.sound_server_away = false
            compare(findChild(header, "pill_text").text, "Ready")
            compare(child(card, "hifi_detail").text, "Installed · endpoints ready")
            compare(self_test_row(card) !== null, !!data.props.hifi_cable_ready)
        }

        function test_self_test_row_data() {
            return [
                {tag: "idle en", props: {english_ui: true}, label: "Meeting stopped · test cables", enabled: true,
                 option: true, calls: ["detect_virtual_cables()", "use_hifi_cable()"]},
                {tag: "idle zh", props: {}, label: "会议已停止，检测双线路", enabled: true, option: true,
                 calls: ["detect_virtual_cables()", "use_hifi_cable()"]},
                {tag: "busy en", props: {english_ui: true, audio_setup_busy: true}, label: "Testing…", enabled: false,
                 option: true, calls: []},
                {tag: "busy zh", props: {audio_setup_busy: true}, label: "检测中…", enabled: false, option: true, calls: []},
                {tag: "translating", props: {english_ui: true, translating: true},
                 label: "Meeting stopped · test cables", enabled: false, option: true, calls: []},
                {tag: "venue", props: {venue_running: true}, label: "会议已停止，检测双线路", enabled: false, option: true,
                 calls: []},
                {tag: "meeting bus in use", props: {listen_via_meeting_bus: true}, label: "会议已停止，检测双线路",
                 enabled: true, option: false, calls: ["detect_virtual_cables()"]}
            ]
        }
        function test_self_test_row(data) {
            const props = Object.assign({hifi_cable_ready: true}, data.props)
            const card = make_card(props)
            const row = self_test_row(card)
            const test_button = child(row, "cable_self_test")
            compare(test_button.text, data.label)
            compare(test_button.enabled, data.enabled)
            compare(row.height, 30)
            const option_loader = child(row, "UseHifiCableOption")
            compare(option_loader.active, data.option)
            if (data.option) {
                compare(row.minimum_width, 136)
                compare([test_button.x, test_button.width], [0, 246])
                compare([option_loader.x, option_loader.item.width], [254, 246])
                compare(option_loader.item.enabled, data.enabled)
                compare(option_loader.item.text, card.window.english_ui ? "Use Hi-Fi Cable" : "使用 Hi-Fi Cable")
            } else {
                compare(row.minimum_width, 64)
                compare(test_button.width, 500)
            }
            mouseClick(test_button)
            if (data.option)
                mouseClick(option_loader.item)
            compare(card.window.calls, data.calls)
        }

        function test_blocked_buttons_swallow_space_and_return() {
            const card = make_card({hifi_cable_ready: true, translating: true})
            const row = self_test_row(card)
            const test_button = child(row, "cable_self_test")
            test_button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            test_button.activate()
            compare(card.window.calls, [])
        }

        function test_self_test_row_follows_the_meeting_bus() {
            const card = make_card({hifi_cable_ready: true})
            const row = self_test_row(card)
            const option_loader = child(row, "UseHifiCableOption")
            verify(option_loader.active)
            card.window.listen_via_meeting_bus = true
            verify(!option_loader.active)
            compare(child(row, "cable_self_test").width, 500)
        }
    }
}
