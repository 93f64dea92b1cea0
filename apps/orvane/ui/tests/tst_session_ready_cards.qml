import QtQuick
import QtTest
import Orvane.Ui

// The summary's rows and cards over a stand-in window: the microphone detail, the route field
// without managed access, the billing choice, the own-API notice, the price strip, the
// incoming-audio row with "Install Hi-Fi" and the copy buttons before start-up.
Item {
    id: scene
    width: 1028
    height: 1200

    Component {
        id: fake_component
        ReadyFakeWindow {}
    }
    Component {
        id: panel_component
        SessionReadyPanel {
            width: scene.width
            height: scene.height
        }
    }

    Component {
        id: billing_component
        BillingModeCard {
            width: 694
        }
    }

    TestCase {
        id: test_case
        name: "SessionReadyCards"
        when: windowShown

        function init() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = true
        }

        function make_panel(settings) {
            const fake = createTemporaryObject(fake_component, test_case, settings || {})
            const panel = createTemporaryObject(panel_component, scene, { window: fake })
            const slot = findChild(panel, "SessionReadyContent")
            verify(slot && slot.active)
            return { fake: fake, panel: panel, content: slot.item }
        }
        function card(made, name) {
            const slot = findChild(made.content, name)
            verify(slot && slot.active, name)
            return slot.item
        }
        function origin(item) {
            return item.mapToItem(null, 0, 0)
        }

        // ---- Summary rows ----

        function test_microphone_row_data() {
            return [
                { tag: "meeting, row 0", settings: { microphone_index: 0 },
                  detail: "不翻译我说的话", mark: false },
                { tag: "meeting, row 0, English", settings: { microphone_index: 0 }, english: true,
                  detail: "your speech won't be translated", mark: false },
                { tag: "meeting, another row", settings: { microphone_index: 1 }, detail: "", mark: true },
                { tag: "venue, row 0", settings: { active_mode: 2, venue_input_index: 0 }, detail: "", mark: true },
            ]
        }
        function test_microphone_row(data) {
            Tr.index = data.english ? 1 : 0
            const made = make_panel(data.settings)
            compare(made.content.input_field.detail, data.detail)
            compare(findChild(findChild(made.content, "microphone_row"), "row_mark").visible, data.mark)
        }

        // A device name or a failure notice that looks like markup is shown with all its
        // characters in the summary's field and in the failure banner.
        function test_application_texts_keep_their_characters_data() {
            return [
                { tag: "device field", settings: { microphone_index: 0 }, devices: ["<i>Mic</i>"],
                  text: "<i>Mic</i>", size: 14,
                  shown: (content) => findChild(content.input_field, "title") },
                { tag: "failure banner", settings: { status_text: "连接失败", notice_text: "<b>502</b> Bad Gateway" },
                  text: "<b>502</b> Bad Gateway", size: 12,
                  shown: (content) => findChild(findChild(content, "ReadyConnectionBanner").item, "explanation") }
            ]
        }
        function test_application_texts_keep_their_characters(data) {
            const made = make_panel(data.settings)
            if (data.devices)
                made.fake.microphones.values = data.devices
            const item = data.shown(made.content)
            verify(item)
            compare(item.text, data.text)
            const plain = createTemporaryObject(plain_text_component, scene, { text: data.text, "font.pixelSize": data.size })
            // A Text reports contentWidth, a BodyText its content_width.
            const width = () => item.contentWidth !== undefined ? item.contentWidth : item.content_width
            tryVerify(() => Math.abs(width() - plain.contentWidth) < 0.5, 10000,
                      "shown " + width() + " px, as written " + plain.contentWidth + " px")
        }
        Component {
            id: plain_text_component
            Text {
                textFormat: Text.PlainText
            }
        }

        function test_route_field_by_access_data() {
            return [
                { tag: "managed", settings: { managed_access: true }, english: true, title: "Route: Auto", enabled: true },
                { tag: "managed, Chinese", settings: { managed_access: true }, english: false, title: "线路：Auto",
                  enabled: true },
                { tag: "own keys", settings: { managed_access: false }, english: true, title: "Personal API · direct",
                  enabled: false },
                { tag: "own keys, Chinese", settings: { managed_access: false }, english: false, title: "个人 API · 直连",
                  enabled: false },
                { tag: "managed, venue page while a meeting translates",
                  settings: { managed_access: true, active_mode: 2, translating: true }, english: true,
                  title: "Route: Auto", enabled: false },
                { tag: "managed, meeting page while the venue runs",
                  settings: { managed_access: true, venue_running: true }, english: true,
                  title: "Route: Auto", enabled: false },
            ]
        }
        function test_route_field_by_access(data) {
            const settings = data.settings
            settings.english_ui = data.english
            const made = make_panel(settings)
            compare(made.content.route_field.title, data.title)
            compare(made.content.route_field.enabled, data.enabled)
            made.content.route_field.activate()
            compare(made.fake.start_overlay_open, data.enabled)
        }

        // ---- Billing ----

        function test_billing_choices_follow_the_mode() {
            Tr.index = 1
            const made = make_panel({ signed_in: true })
            const billing = card(made, "BillingModeCard")
            const managed = findChild(billing, "managed_choice")
            const own = findChild(billing, "own_api_choice")
            compare(findChild(billing, "row_label").text, "Billing")
            compare(managed.text, "Orvane service")
            compare(own.text, "Your own API")
            compare([managed.kind, own.kind], ["primary", "ghost"])
            compare([managed.width, managed.height], [144, 30])
            // x 170 and 326 in the row; the bodies centred in the 51 px row.
            compare(origin(managed).x - origin(billing).x, 170)
            compare(origin(own).x - origin(billing).x, 326)
            compare(origin(managed).y - origin(billing).y, 10.5)
            compare(billing.width, 694)

            own.clicked()
            managed.clicked()
            compare(made.fake.calls, ["choose_access_mode(false)", "choose_access_mode(true)"])
            compare([managed.kind, own.kind], ["primary", "ghost"], "the highlight waits for the window")
            made.fake.managed_access = false
            compare([managed.kind, own.kind], ["ghost", "primary"])
        }

        function test_billing_choices_wait_for_running_sessions_data() {
            return [
                { tag: "idle", settings: {}, enabled: true },
                { tag: "translating", settings: { translating: true }, enabled: false },
                { tag: "venue session", settings: { active_mode: 2, venue_running: true }, enabled: false },
            ]
        }
        function test_billing_choices_wait_for_running_sessions(data) {
            const settings = data.settings
            settings.signed_in = true
            // A running session replaces the summary with the status view: the card alone.
            const fake = createTemporaryObject(fake_component, test_case, settings)
            const standalone = createTemporaryObject(billing_component, scene, { window: fake })
            const managed = findChild(standalone, "managed_choice")
            const own = findChild(standalone, "own_api_choice")
            compare(managed.enabled, data.enabled)
            compare(own.enabled, data.enabled)
            own.activate()
            compare(fake.calls.length, data.enabled ? 1 : 0)
        }

        // ---- Own API ----

        function test_own_api_notice() {
            const made = make_panel({ signed_in: true, managed_access: false })
            const own = card(made, "OwnApiOptionCard")
            const button = findChild(own, "own_api_action")
            compare(button.text, "配置 API Key")
            compare(findChild(own, "own_api_message").text, "尚未配置所选模型的 API Key")
            const chinese_width = button.width
            compare(chinese_width, own.action_label_width + 28)
            compare(button.height, 30)
            verify(button.focus_on_click)
            compare(made.fake.own_api_action_point_x, origin(button).x + button.width / 2)
            compare(made.fake.own_api_action_point_y, origin(button).y + 15)

            Tr.index = 1
            compare(button.text, "Configure API key")
            compare(button.width, own.action_label_width + 28)
            verify(button.width !== chinese_width, "re-measured")
            compare(made.fake.own_api_action_point_x, origin(button).x + button.width / 2)

            button.activate()
            compare(made.fake.calls, ["open_billing_action()"])
            made.fake.google_sign_in_busy = true
            verify(!button.enabled)
            button.activate()
            compare(made.fake.calls.length, 1)
        }

        function test_own_api_follows_the_active_service_data() {
            return [
                { tag: "meeting key missing", settings: { provider_index: 1, service_rows: [true, false, false, false] },
                  shown: true },
                { tag: "meeting key set", settings: { provider_index: 0, service_rows: [true, false, false, false] },
                  shown: false },
                { tag: "venue follows the venue service",
                  settings: { active_mode: 2, provider_index: 1, venue_provider_index: 0,
                              service_rows: [true, false, false, false] }, shown: false },
            ]
        }
        function test_own_api_follows_the_active_service(data) {
            const settings = data.settings
            settings.signed_in = true
            settings.managed_access = false
            const made = make_panel(settings)
            compare(findChild(made.content, "OwnApiOptionCard").active, data.shown)
        }

        // ---- Price ----

        function test_price_strip_data() {
            return [
                { tag: "Chinese", english: false, price: "¥0.30",
                  texts: ["¥12.00", "·", "模型单价", "¥0.30 / 分钟", "·", "预计时长", "40 分钟"] },
                { tag: "English", english: true, price: "¥0.30",
                  texts: ["¥12.00", "·", "Model rate", "¥0.30 / min", "·", "Estimated time", "40 分钟"] },
                { tag: "no price", english: true, price: "",
                  texts: ["¥12.00", "·", "Model rate", "Pending", "·", "Estimated time", "40 分钟"] },
                // The price text goes in as written, even where it reads like a replacement pattern.
                { tag: "pattern characters", english: true, price: "$&0.05$'",
                  texts: ["¥12.00", "·", "Model rate", "$&0.05$' / min", "·", "Estimated time", "40 分钟"] },
            ]
        }
        function test_price_strip(data) {
            Tr.index = data.english ? 1 : 0
            const made = make_panel({ signed_in: true, price_value_text: data.price })
            const price = card(made, "PriceEstimateCard")
            compare(findChild(price, "row_label").text, data.english ? "Balance" : "余额")
            const row = findChild(price, "price_row")
            const texts = []
            for (let i = 0; i < row.children.length; ++i)
                texts.push(row.children[i].text)
            compare(texts, data.texts)
        }

        function test_price_positions_and_sideways_scrolling() {
            const made = make_panel({ signed_in: true })
            const fake = made.fake
            const price = card(made, "PriceEstimateCard")
            const rate = findChild(price, "rate_value")
            compare(fake.price_value_left.values[1], origin(rate).x)
            compare(fake.price_value_right.values[1], origin(rate).x + rate.implicitWidth)
            compare(fake.price_value_mid_y.values[1], origin(rate).y + 25.5)
            compare(fake.price_label_x.values[0], origin(price.label_item).x)
            const time = findChild(price, "time_value")
            const right = fake.price_value_right.values[2]
            fake.minutes_left_display_text = "400 分钟"
            verify(fake.price_value_right.values[2] > right, "a longer value is written again")
            compare(fake.price_value_right.values[2], origin(time).x + time.implicitWidth)

            // Too narrow for the strip: it scrolls sideways, and the values follow.
            made.panel.width = 420
            const strip = price.strip
            verify(strip.contentWidth > strip.width)
            strip.contentX = 20
            compare(fake.price_value_left.values[2], origin(time).x)
        }

        // ---- Incoming audio ----

        function test_incoming_audio_row() {
            const made = make_panel({ english_ui: true })
            const fake = made.fake
            const row = card(made, "IncomingAudioCard")
            compare(findChild(row, "row_label").text, "Incoming audio")
            const pill = row.source_field
            compare(pill.title, "系统声音（所有应用）")
            compare(fake.device_anchor_rect_5.x, origin(pill).x)
            compare(fake.device_anchor_rect_5.height, 32)
            pill.activate()
            compare(fake.calls, ["open_device_picker(false, 5)"])
            verify(pill.expanded)
            pill.activate()
            verify(!fake.device_picker_open)
            fake.listen_source_index = 7
            compare(pill.title, "")
            fake.audio_setup_busy = true
            verify(!pill.enabled)
            verify(!findChild(made.content, "InstallHifiRow").active)
        }

        function test_install_hifi_row() {
            const made = make_panel({ hifi_cable_missing: true })
            const fake = made.fake
            const row = card(made, "IncomingAudioCard")
            const slot = findChild(row, "InstallHifiRow")
            verify(slot.active)
            // The pill's cell and the action share the width after the label: 694 − 186 − 12.
            compare(slot.width, 248)
            compare(row.source_field.parent.width, 248)
            compare(row.source_field.title, "系统声音（所有应用）")
            const button = findChild(slot.item, "install_hifi")
            compare(button.text, "安装 Hi-Fi")
            compare(button.height, 51)
            compare(fake.hifi_guide_anchor_x.values[4], origin(slot.item).x)
            compare(fake.hifi_guide_anchor_width.values[4], slot.width)
            compare(fake.hifi_guide_anchor_height.values[4], 51)
            button.activate()
            compare(fake.calls, ["open_hifi_cable_guide(4)"])
            fake.english_ui = true
            compare(button.text, "Install Hi-Fi")
            const narrowed = row.source_field.parent.width
            fake.hifi_cable_missing = false
            tryVerify(() => row.source_field.parent.width > narrowed, 5000, "the pill's cell takes the freed width")
        }

        // ---- Before start-up ----

        function test_copy_buttons_before_start_up() {
            const made = make_panel({ windows_platform: false })
            const slot = card(made, "CopyCaptureDeviceButton")
            const button = findChild(slot, "copy_button")
            compare(button.text, "复制")
            compare(button.icon, "copy")
            compare(slot.width, findChild(slot, "copy_label").implicitWidth + 50)
            button.activate()
            compare(made.fake.calls, ["copy_text(OrvaneVirtualMic)"])
            findChild(card(made, "CopyPlaybackDeviceButton"), "copy_button").activate()
            compare(made.fake.calls[1], "copy_text(OrvaneMeetingBus)")
            Tr.index = 1
            compare(button.text, "Copy")
            tryCompare(slot, "width", findChild(slot, "copy_label").implicitWidth + 50)
        }
    }
}
