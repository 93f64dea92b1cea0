import QtQuick
import QtTest
import Orvane.Ui

// The session page's middle over a stand-in window: which of its three views exists, the
// summary's conditional parts, heights and texts, its scrolling with the guide and its
// reports to the window.
Item {
    id: scene
    width: 1028
    height: 700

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
    // Made with no height, as the window's layout makes it before giving it one.
    Component {
        id: unsized_panel_component
        SessionReadyPanel {
            width: scene.width
        }
    }
    // The session pages as the shell holds them: a new list on every mode change replaces the
    // page.
    Component {
        id: pages_component
        Item {
            id: pages
            property var fake: null
            width: scene.width
            height: scene.height
            Repeater {
                model: pages.fake ? [pages.fake.active_mode] : []
                delegate: SessionReadyPanel {
                    objectName: "SessionReadyPanel"
                    width: pages.width
                    height: pages.height
                    window: pages.fake
                }
            }
        }
    }
    Component {
        id: rows_component
        ListModel {}
    }

    TestCase {
        id: test_case
        name: "SessionReadyPanel"
        when: windowShown

        function init() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = true
        }

        function make_panel(settings) {
            const fake = createTemporaryObject(fake_component, test_case, settings || {})
            const panel = createTemporaryObject(panel_component, scene, { window: fake })
            return { fake: fake, panel: panel }
        }
        function loader(panel, name) {
            return findChild(panel, name)
        }
        function content(panel) {
            const slot = loader(panel, "SessionReadyContent")
            return slot && slot.active ? slot.item : null
        }
        function rows(items) {
            const model = createTemporaryObject(rows_component, test_case)
            for (const row of items)
                model.append(row)
            return model
        }
        // The loaders of the summary's conditional parts that exist.
        function present(item, name) {
            const found = findChild(item, name)
            return found !== null && found.visible
        }
        function texts_of(item) {
            const found = []
            const walk = (node) => {
                if (node.visible === false)
                    return
                if (node.text !== undefined && typeof node.text === "string" && node.text !== "" && node.font !== undefined)
                    found.push(node.text)
                for (let i = 0; i < node.children.length; ++i)
                    walk(node.children[i])
            }
            walk(item)
            return found
        }

        // ---- Which view ----

        function test_one_view_per_state() {
            const made = make_panel()
            const panel = made.panel
            const fake = made.fake
            let content_creations = 0
            const content_slot = loader(panel, "SessionReadyContent")
            content_slot.loaded.connect(() => content_creations += 1)
            const state = () => [loader(panel, "SessionStatusIndicator").active, content_slot.active,
                                 loader(panel, "CaptionListHost").active]
            compare(state(), [false, true, false], "idle, no captions: the summary")
            fake.audio_preparation_pending = true
            compare(state(), [true, false, false], "start pressed: the status view")
            fake.translating = true
            fake.audio_preparation_pending = false
            compare(state(), [true, false, false])
            fake.caption_rows = rows([{ mine: true, original: "a", translation: "" }])
            compare(state(), [false, false, true], "first caption: the list")
            compare(content_creations, 0, "never the summary in between")
            fake.translating = false
            fake.status_text = "已停止"
            compare(state(), [false, true, false], "stopped: the summary again")
            compare(content(panel).viewport_y, 0)
        }

        // A failure as the program writes it (failed, then no longer running): the list and its
        // rows stay, the same list, at every step, and the panel has nothing left to do after it.
        function test_a_failure_keeps_the_caption_list_at_every_step() {
            const made = make_panel()
            const panel = made.panel
            const fake = made.fake
            fake.translating = true
            fake.status_text = "会话已开始"
            fake.caption_rows = rows([{ mine: true, original: "a", translation: "A" },
                                      { mine: false, original: "b", translation: "B" }])
            const host = loader(panel, "CaptionListHost").item
            verify(host !== null)
            const list = findChild(host, "CaptionList")
            verify(list !== null)
            let removed = 0
            list.rows.rowsRemoved.connect(() => removed += 1)
            fake.status_text = "连接失败"
            compare(loader(panel, "CaptionListHost").item, host, "failed while still running")
            fake.translating = false
            compare(loader(panel, "CaptionListHost").item, host)
            compare(findChild(host, "CaptionList"), list)
            verify(list.failed)
            compare(list.rows.count, 2)
            compare(removed, 0, "the rows stayed")
        }

        // A mode switch with captions shown: the page of the mode is replaced (a new model for its
        // Repeater, as the shell makes it) in the same change that empties its rows. Nothing of
        // the destroyed panel runs after it.
        function test_a_mode_switch_with_captions_shown_leaves_nothing_queued() {
            for (const from of [0, 2]) {
                const fake = createTemporaryObject(fake_component, test_case, { active_mode: from })
                const pages = createTemporaryObject(pages_component, scene, { fake: fake })
                if (from === 2)
                    fake.venue_running = true
                else
                    fake.translating = true
                fake.caption_rows = rows([{ mine: true, original: "a", translation: "A" }])
                const first = findChild(pages, "SessionReadyPanel")
                verify(first !== null)
                verify(loader(first, "CaptionListHost").active, "from " + from + ": the captions shown")
                fake.active_mode = from === 2 ? 0 : 2
                wait(0)
                wait(0)
                const next = findChild(pages, "SessionReadyPanel")
                verify(next !== null && next !== first, "from " + from + ": the other mode's page")
                verify(loader(next, "SessionReadyContent").active)
            }
        }

        function test_stop_with_captions_brings_the_summary_back_at_the_top() {
            const made = make_panel()
            const fake = made.fake
            const panel = made.panel
            panel.height = 300
            const first = content(panel)
            verify(first.content_overflows)
            first.scroll_to(-120)
            compare(first.viewport_y, -120)
            fake.translating = true
            fake.caption_rows = rows([{ mine: false, original: "b", translation: "B" }])
            fake.translating = false
            wait(0)
            const again = content(panel)
            verify(again !== null)
            compare(again.viewport_y, 0)
        }

        function test_failed_start_without_captions_shows_the_banner_and_its_gap() {
            const made = make_panel({ status_text: "连接失败", notice_text: "" })
            const item = content(made.panel)
            verify(item !== null)
            const banner = findChild(item, "ReadyConnectionBanner")
            const gap = findChild(item, "BannerGap")
            verify(banner.visible && gap.visible)
            compare(banner.y, 32)
            compare(gap.y, 32 + banner.height)
            compare(gap.height, 20)
            compare(banner.item.service_name, "豆包同声传译")
            banner.item.retry()
            compare(made.fake.calls, ["toggle_session()"])
            made.fake.settings_tab = 3
            banner.item.check_service()
            compare(made.fake.settings_tab, 0)
            verify(made.fake.settings_open)
            made.fake.status_text = "连接失败 (网络)"
            verify(!banner.visible && !gap.visible, "only the exact status texts count")
        }

        // ---- The status view ----

        function test_status_view_data() {
            return [
                { tag: "preparing", settings: { audio_preparation_pending: true }, english: false,
                  title: "正在准备音频…", detail: "通常一两秒就好，连上后就开始聆听。", spinner: true },
                { tag: "connecting", settings: { translating: true, status_text: "正在连接", provider_index: 3 },
                  english: true, title: "Connecting to 千问 Live",
                  detail: "Usually takes a second or two; listening starts once connected.", spinner: true },
                { tag: "listening", settings: { translating: true, status_text: "会话已开始" }, english: true,
                  title: "Listening", detail: "Captions appear here in speaking order once someone talks.", spinner: false },
                { tag: "venue listening", settings: { active_mode: 2, venue_running: true, venue_state: 2 }, english: true,
                  title: "Listening", detail: "When someone speaks, source captions and translations appear in speaking order.",
                  spinner: false },
            ]
        }
        function test_status_view(data) {
            Tr.index = data.english ? 1 : 0
            const settings = data.settings
            settings.english_ui = data.english
            const made = make_panel(settings)
            const slot = loader(made.panel, "SessionStatusIndicator")
            verify(slot.active)
            const view = slot.item
            compare(findChild(view, "title").text, data.title)
            compare(findChild(view, "detail").text, data.detail)
            compare(findChild(view, "ConnectingSpinner").active, data.spinner)
            compare(findChild(view, "ListeningWaveIcon").active, !data.spinner)
            compare(findChild(view, "icon_box").height, data.spinner ? 18 : 32)
            compare(findChild(view, "status_column").width, 696)
        }

        // ---- The summary's parts ----

        function test_conditions_data() {
            return [
                { tag: "meeting, signed out", settings: {},
                  shown: ["SetupTipsCard", "HeadphonesRecommendedTag", "MeetingSpeakerField", "IncomingAudioCard"],
                  absent: ["ReadyConnectionBanner", "BillingModeCard", "OwnApiOptionCard", "PriceEstimateCard",
                           "VenueOutputModeCard", "SetKeyActionRow", "InstallActionRow", "HeadphoneAdviceText",
                           "PlaybackDeviceNameText", "CopyCaptureDeviceButton", "CheckWindowsAudioCard",
                           "HifiCableSuggestionCard", "VoiceNoticeText", "ContentScrollBar"] },
                { tag: "venue", settings: { active_mode: 2 },
                  shown: ["VenueOutputModeCard", "PlaybackDeviceNameText"],
                  absent: ["SetupTipsCard", "InstallActionRow", "HeadphoneAdviceText", "HeadphonesRecommendedTag",
                           "MeetingSpeakerField", "IncomingAudioCard", "ConfigurationReferenceCard"] },
                { tag: "signed in, managed", settings: { signed_in: true },
                  shown: ["BillingModeCard", "PriceEstimateCard"], absent: ["OwnApiOptionCard", "SetKeyActionRow"] },
                { tag: "own keys, none for the service", settings: { signed_in: true, managed_access: false },
                  shown: ["BillingModeCard", "OwnApiOptionCard", "SetKeyActionRow"], absent: ["PriceEstimateCard"] },
                { tag: "venue Qwen with a key, workspace unsettled",
                  settings: { signed_in: true, managed_access: false, active_mode: 2, venue_provider_index: 3,
                              venue_api_key_configured: true, qwen_workspace_state: 1 },
                  shown: ["SetKeyActionRow"], absent: [] },
                { tag: "venue Qwen with a key, workspace settled",
                  settings: { signed_in: true, managed_access: false, active_mode: 2, venue_provider_index: 3,
                              venue_api_key_configured: true, qwen_workspace_state: 0 },
                  shown: [], absent: ["SetKeyActionRow"] },
                { tag: "devices missing", settings: { virtual_devices_missing: true },
                  shown: ["InstallActionRow"], absent: [] },
                { tag: "before start-up", settings: { windows_platform: false },
                  shown: ["HeadphoneAdviceText", "PlaybackDeviceNameText", "CopyCaptureDeviceButton",
                          "CopyPlaybackDeviceButton"],
                  absent: ["MeetingSpeakerField", "HeadphonesRecommendedTag", "CheckWindowsAudioCard",
                           "IncomingAudioCard", "ConfigurationReferenceCard"] },
                { tag: "a test result and the Hi-Fi Cable missing",
                  settings: { hifi_cable_test_result_text: "OK", hifi_cable_missing: true },
                  shown: ["CheckWindowsAudioCard", "HifiCableSuggestionCard"], absent: [] },
                { tag: "Hi-Fi route", settings: { hifi_cable_ready: true, listen_via_meeting_bus: true },
                  shown: [], absent: ["IncomingAudioCard"] },
                { tag: "a voice notice", settings: { voice_selection_notice_text: "音色不可用" },
                  shown: ["VoiceNoticeText"], absent: [] },
            ]
        }
        function test_conditions(data) {
            const made = make_panel(data.settings)
            const item = content(made.panel)
            for (const name of data.shown)
                verify(present(item, name), name + " shown")
            for (const name of data.absent)
                verify(!present(item, name), name + " absent")
        }

        // The headphones hint stands at the end of the speakers' value cell, centred in the row,
        // with 12 px between it and the field, also when it appears after start-up and when a long
        // device name has to give way. The English row cut the system default entry as the program
        // composes it ("System default · Speakers (Realtek Audio)") at the default size: the hint
        // takes two lines before the label is elided.
        function test_headphones_hint_follows_the_speaker_field_data() {
            return [
                { tag: "short name", name: "System Default", width: 980, lines: 1, whole: true },
                { tag: "the system default entry", name: "System default · Speakers (Realtek Audio)", width: 1280,
                  lines: 2, whole: true },
                { tag: "long name", name: "A speaker with a very long name that cannot fit beside the hint", width: 980,
                  lines: 2, whole: false },
                { tag: "wide page", name: "System Default", width: 1400, lines: 1, whole: true },
            ]
        }
        function test_headphones_hint_follows_the_speaker_field(data) {
            const made = make_panel({ windows_platform: false, english_ui: true })
            made.panel.width = data.width - 252
            made.fake.translation_outputs.values = [data.name]
            made.fake.windows_platform = true
            const item = content(made.panel)
            const tag = findChild(item, "HeadphonesRecommendedTag")
            verify(tag.visible)
            const row = findChild(item, "speaker_row")
            const mark = findChild(row, "row_mark")
            waitForItemPolished(row)
            const tag_at = tag.mapToItem(row, 0, 0)
            const field = item.output_field
            const field_at = field.mapToItem(row, 0, 0)
            const mark_at = mark.mapToItem(row, 0, 0)
            compare(tag.lineCount, data.lines)
            verify(!tag.truncated, "the hint is never cut")
            if (data.lines === 1)
                compare(tag.width, tag.implicitWidth)
            else
                verify(tag.width < tag.implicitWidth)
            compare(field.width >= field.natural_width, data.whole, "the field shows its whole label")
            compare(tag_at.y, 0)
            compare(tag.height, 52)
            compare(tag_at.x + tag.width + 12, mark_at.x, "the hint ends 12 px before the mark")
            verify(field_at.x + field.width <= tag_at.x - 12 + 0.01, "the field keeps 12 px before the hint")
            verify(field_at.x >= 170 - 8 - 0.01, "the field starts at its cell")
        }

        function test_card_heights_data() {
            return [
                { tag: "signed out", settings: {}, summary: 211, route: 158 },
                { tag: "signed in, managed", settings: { signed_in: true }, summary: 315, route: 158 },
                { tag: "own keys without a key", settings: { signed_in: true, managed_access: false }, summary: 315, route: 158 },
                { tag: "own keys with a key",
                  settings: { signed_in: true, managed_access: false, service_rows: [true, false, false, false] },
                  summary: 263, route: 158 },
                { tag: "Hi-Fi route", settings: { hifi_cable_ready: true, listen_via_meeting_bus: true }, summary: 211, route: 106 },
                { tag: "venue", settings: { active_mode: 2 }, summary: 211, route: 106 },
            ]
        }
        function test_card_heights(data) {
            const item = content(make_panel(data.settings).panel)
            compare(findChild(item, "summary_card").height, data.summary)
            compare(findChild(item, "route_card").height, data.route)
        }

        function test_column_placement_data() {
            return [
                { tag: "wide", width: 1000, column_x: 120, cards: 696 },
                { tag: "narrow", width: 600, column_x: 0, cards: 536 },
            ]
        }
        function test_column_placement(data) {
            const made = make_panel()
            made.panel.width = data.width
            made.panel.height = 1200
            const item = content(made.panel)
            const column = findChild(item, "content_column")
            compare(column.x, data.column_x)
            const card = findChild(item, "summary_card")
            compare(card.x, 32)
            compare(card.width, data.cards)
            compare(findChild(item, "microphone_row").width, data.cards - 2)
        }

        function test_texts_in_english() {
            Tr.index = 1
            const made = make_panel({ english_ui: true })
            const texts = texts_of(content(made.panel))
            for (const text of ["Ready when you are", "Two-way Windows audio routes ready", "Meeting mic", "Meeting speaker",
                                "Your headphones · capture meeting app in Orvane", "Headphones recommended", "Service",
                                "Virtual devices", "My microphone", "My speakers", "System Default", "Route: Auto"])
                verify(texts.indexOf(text) >= 0, text)
        }

        // The route and voice fields share the service row in halves; when one text would be cut
        // while the other leaves room, the one that fits gives the other what it needs; when both
        // together are longer than the row, the voice field goes under the route field.
        function test_service_fields_share_the_row_data() {
            return [
                { tag: "both short", node: "Auto", voice: "Tina", layout: "halves" },
                { tag: "long voice", node: "Auto", voice: "Clone input voice in real time", layout: "uneven" },
                { tag: "long route", node: "Auto · sign in to check again", voice: "Tina", layout: "uneven" },
                { tag: "both long", node: "Auto · sign in to check · a much longer line",
                  voice: "Clone input voice in real time, at length", layout: "stacked" },
            ]
        }
        function test_service_fields_share_the_row(data) {
            Tr.index = 1
            const made = make_panel({ english_ui: true, translation_node_label: data.node, selected_voice_text: data.voice })
            const item = content(made.panel)
            const route = item.route_field
            const voice = item.voice_field
            const row = findChild(item, "service_row")
            for (const field of [route, voice])
                verify(field.width >= field.natural_width, "no text is cut: " + field.title)
            // At -8 in their cells, as the device fields.
            compare(route.x, -8)
            if (data.layout === "stacked") {
                compare(row.height, 89)
                compare(voice.x, -8)
                compare(voice.y, route.y + 32 + 6)
                compare(voice.width, route.width)
                return
            }
            compare(row.height, 51)
            const total = route.width + 6 + voice.width
            compare(voice.x, route.x + route.width + 6)
            compare(voice.y, route.y)
            if (data.layout === "halves") {
                compare(route.width, voice.width)
            } else {
                const fits = route.natural_width <= total / 2 ? route : voice
                const other = fits === route ? voice : route
                verify(other.width > total / 2, "the long text gains room")
            }
        }

        // Every row's label sits in one 112 px column in both languages; an English label longer
        // than that wraps onto a second line and is shown whole.
        function test_label_column_stays_112_and_long_labels_wrap() {
            const chinese = content(make_panel({ active_mode: 2 }).panel)
            compare(chinese.label_column_width, 112)
            Tr.index = 1
            const english = content(make_panel({ english_ui: true, active_mode: 2 }).panel)
            compare(english.label_column_width, 112)
            let wrapped = 0
            for (const name of ["capture_row", "playback_row"]) {
                const label = findChild(findChild(english, name), "row_label")
                compare(label.width, 112, name)
                verify(!label.truncated, label.text)
                verify(label.contentHeight <= 51, label.text)
                if (label.lineCount > 1)
                    ++wrapped
            }
            verify(wrapped > 0, "a long English label wraps")
        }

        function test_route_summary_texts_data() {
            return [
                { tag: "venue", settings: { active_mode: 2 }, text: "中文 → English", label: "口译方向" },
                { tag: "installed", settings: {}, text: "双向 Windows 音频路由已就绪", label: "虚拟声卡" },
                { tag: "missing", settings: { virtual_devices_missing: true }, text: "内置音频组件尚未安装", label: "虚拟声卡" },
                { tag: "missing before start-up", settings: { virtual_devices_missing: true, windows_platform: false },
                  text: "未安装，会议里无法听到译声", label: "虚拟声卡" },
                { tag: "installed before start-up", settings: { windows_platform: false },
                  text: "OrvaneVirtualMic · OrvaneMeetingBus", label: "虚拟声卡" },
                // The devices cannot be checked while the sound server is away: not called
                // missing, and nothing to install.
                { tag: "sound server away", settings: { virtual_devices_missing: true, sound_server_away: true },
                  text: "声音服务不可用，暂时无法检查", label: "虚拟声卡", install: false,
                  hint: "在会议软件（Zoom、腾讯会议等）的音频设置里选择" },
                { tag: "missing", settings: { virtual_devices_missing: true }, text: "内置音频组件尚未安装",
                  label: "虚拟声卡", install: true, hint: "安装内置音频组件，即可把译声送进会议" },
            ]
        }
        function test_route_summary_texts(data) {
            const item = content(make_panel(data.settings).panel)
            compare(findChild(item, "route_summary").text, data.text)
            compare(findChild(findChild(item, "virtual_devices_row"), "row_label").text, data.label)
            if (data.install !== undefined)
                compare(findChild(item, "InstallActionRow").active, data.install)
            if (data.hint !== undefined)
                compare(findChild(item, "route_hint").text, data.hint)
        }

        function test_status_marks_follow_their_flags() {
            const made = make_panel({ microphone_index: 1 })
            const row = findChild(content(made.panel), "microphone_row")
            const ready = findChild(row, "ReadyMark")
            const attention = findChild(row, "AttentionMark")
            verify(!ready.active && attention.active)
            compare(attention.item.color, Theme.warning_text_color)
            made.fake.microphone_ready = true
            verify(ready.active && !attention.active)
            compare(ready.item.color, "#17a34a")
            Theme.dark = true
            compare(ready.item.color, "#3ec46d")
            compare(ready.y, 17)
        }

        // ---- The set-up buttons and action rows ----

        function test_setup_buttons_data() {
            return [
                { tag: "check audio", settings: { hifi_cable_test_result_text: "OK", english_ui: true },
                  slot: "CheckWindowsAudioCard", text: "Check Windows audio settings", height: 36,
                  calls: ["open_sound_control_panel()"], left: true },
                { tag: "setup tips", settings: {}, slot: "SetupTipsCard", text: "配置说明", height: 30,
                  calls: ["start_configuration_guide()"], spans_cell: true },
                { tag: "Hi-Fi suggestion", settings: { hifi_cable_missing: true }, slot: "HifiCableSuggestionCard",
                  text: "为了更好的体验，建议安装 Hi-Fi Cable（可跳过）", height: 36, calls: ["open_hifi_cable_guide(3)"],
                  left: true },
                { tag: "configuration reference", settings: {}, slot: "ConfigurationReferenceCard", text: "配置参考",
                  height: 24, calls: [], example_open: true },
            ]
        }
        function test_setup_buttons(data) {
            const made = make_panel(data.settings)
            const card = findChild(content(made.panel), data.slot).item
            const button = findChild(card, "button")
            compare(button.text, data.text)
            compare(button.height, data.height)
            // The full-width rows read from 10 px in; the compact buttons centre their text.
            const label = findChild(button, "label")
            compare(label.x, data.left ? 10 : 0)
            compare(label.width, button.width - (data.left ? 10 : 0))
            compare(label.horizontalAlignment, data.left ? Text.AlignLeft : Text.AlignHCenter)
            if (data.spans_cell) {
                verify(card.width >= 64)
                compare(button.x, 0)
                compare(button.width, card.width, "the button spans the cell the title row leaves it")
            }
            button.clicked()
            compare(made.fake.calls, data.calls)
            compare(made.fake.meeting_setup_example_open, !!data.example_open)
        }

        function test_check_audio_waits_for_a_running_setup() {
            const made = make_panel({ hifi_cable_test_result_text: "OK", audio_setup_busy: true })
            const button = findChild(findChild(content(made.panel), "CheckWindowsAudioCard").item, "button")
            verify(!button.enabled)
            made.fake.audio_setup_busy = false
            verify(button.enabled)
        }

        function test_guide_anchors_of_the_cards() {
            const made = make_panel({ hifi_cable_missing: true, english_ui: true })
            const fake = made.fake
            const item = content(made.panel)
            const hifi = findChild(item, "HifiCableSuggestionCard").item
            compare(fake.hifi_guide_anchor_width.values[3], 696)
            compare(fake.hifi_guide_anchor_height.values[3], 36)
            compare(fake.hifi_guide_anchor_y.values[3], hifi.anchor_position.y)
            compare(fake.hifi_guide_anchor_x.values[0], 0, "only entry 3 is the suggestion's")
            compare(fake.setup_example_anchor_width, 156)
            compare(fake.setup_example_anchor_height, 24)
            const reference = findChild(item, "ConfigurationReferenceCard").item
            compare(fake.setup_example_anchor_y, reference.anchor_position.y)
        }

        function test_action_rows_data() {
            return [
                // The labels follow the interface language index, not the English switch.
                // "Set key" asks the window for what is missing (the key dialog with the saved
                // workspace); "Install" shows the install prompt itself.
                { tag: "set key", settings: { signed_in: true, managed_access: false, english_ui: false }, index: 1,
                  slot: "SetKeyActionRow", text: "Set key", width: 80, calls: ["request_missing_setup()"] },
                { tag: "install", settings: { virtual_devices_missing: true, english_ui: true }, index: 2,
                  slot: "InstallActionRow", text: "安装", width: 62, flag: "virtual_device_prompt_visible", calls: [] },
            ]
        }
        function test_action_rows(data) {
            Tr.index = data.index
            const made = make_panel(data.settings)
            const row = findChild(content(made.panel), data.slot)
            compare(row.width, data.width)
            compare(row.height, 51)
            const button = findChild(row.item, "button")
            compare(button.text, data.text)
            compare(button.height, 30)
            compare(button.y, 10.5)
            button.clicked()
            if (data.flag)
                verify(made.fake[data.flag])
            verify(!made.fake.api_key_dialog_open, "the window opens the key dialog, not the row")
            compare(made.fake.calls, data.calls)
        }

        // The set-up example button follows the hint's last word ("…, choose [Configuration
        // reference]"), 6 px after the text, in both languages; a panel too narrow for the hint
        // on one line wraps it beside the button, which then ends at the row's right edge.
        function test_configuration_reference_follows_the_hint_data() {
            return [
                { tag: "zh, wide", index: 0, english: false, width: 1028, wraps: false },
                { tag: "en, wide", index: 1, english: true, width: 1028, wraps: false },
                { tag: "zh, narrow", index: 0, english: false, width: 330, wraps: true },
                { tag: "en, narrow", index: 1, english: true, width: 480, wraps: true },
            ]
        }
        function test_configuration_reference_follows_the_hint(data) {
            Tr.index = data.index
            const made = make_panel({ english_ui: data.english })
            made.panel.width = data.width
            const item = content(made.panel)
            const row = findChild(item, "route_heading_row")
            const hint = findChild(row, "route_hint")
            const slot = findChild(row, "ConfigurationReferenceCard")
            verify(slot.active)
            waitForItemPolished(row)
            compare(slot.width, data.english ? 156 : 98)
            compare(hint.x, 0)
            compare(slot.x, hint.width + 6)
            verify(slot.x + slot.width <= row.width)
            compare(slot.y, (row.height - 24) / 2)
            if (data.wraps) {
                verify(hint.line_count > 1, "the hint wraps")
                compare(slot.x + slot.width, row.width)
            } else {
                compare(hint.line_count, 1)
                compare(hint.width, hint.implicitWidth)
                verify(slot.x + slot.width < row.width - 50, "the button is not pushed to the right edge")
            }
        }

        // The set-up example button reads "View setup example" until start-up has run (a build
        // that allows the example before it), "Configuration reference" after.
        function test_configuration_reference_text_follows_start_up_data() {
            return [
                { tag: "zh", index: 0, before: "查看配置示例", after: "配置参考" },
                { tag: "en", index: 1, before: "View setup example", after: "Configuration reference" },
                { tag: "index 2 reads Chinese", index: 2, before: "查看配置示例", after: "配置参考" },
            ]
        }
        function test_configuration_reference_text_follows_start_up(data) {
            Tr.index = data.index
            const made = make_panel({ windows_platform: false, macos_platform: true })
            const slot = findChild(content(made.panel), "ConfigurationReferenceCard")
            verify(slot.active)
            const button = findChild(slot.item, "button")
            compare(button.text, data.before)
            made.fake.windows_platform = true
            compare(button.text, data.after)
        }

        // ---- The four fields ----

        function test_fields_open_and_close_their_lists() {
            const made = make_panel({ provider_index: 3 })
            const fake = made.fake
            const item = content(made.panel)
            item.output_field.activate()
            verify(fake.device_picker_open)
            compare(fake.device_picker_role, 2)
            verify(item.output_field.expanded)
            item.output_field.activate()
            verify(!fake.device_picker_open)
            compare(fake.calls, ["open_device_picker(false, 2)", "open_device_picker(false, 2)"])
            item.input_field.activate()
            compare(fake.device_picker_role, 1)

            fake.translation_node_index = 2
            item.route_field.activate()
            verify(fake.start_overlay_open)
            compare(fake.node_menu_highlight, 2)
            item.route_field.activate()
            verify(!fake.start_overlay_open)

            item.voice_field.activate()
            verify(fake.voice_list_open)
            compare(fake.voice_list_origin, 3)
            verify(!fake.device_picker_open, "the voice list closes the picker")
            item.voice_field.activate()
            verify(!fake.voice_list_open)
        }

        function test_voice_field_only_for_doubao_and_qwen() {
            const made = make_panel({ provider_index: 1 })
            const item = content(made.panel)
            verify(!item.voice_field.enabled)
            item.voice_field.activate()
            verify(!made.fake.voice_list_open)
            made.fake.provider_index = 0
            verify(item.voice_field.enabled)
            made.fake.active_mode = 2
            made.fake.venue_provider_index = 3
            item.voice_field.activate()
            compare(made.fake.voice_list_origin, 4)
        }

        function test_fields_report_their_boxes_and_follow_scrolling() {
            const made = make_panel()
            made.panel.height = 300
            const fake = made.fake
            const item = content(made.panel)
            const before = fake.device_anchor_rect_2
            compare(before.height, 32)
            compare(before.width, item.output_field.width)
            compare(before.y, item.output_field.mapToItem(null, 0, 0).y)
            item.scroll_to(-50)
            compare(fake.device_anchor_rect_2.y, before.y - 50)
            compare(fake.voice_anchor_rect_3.width, item.voice_field.width)
            compare(fake.device_anchor_rect_6.height, 32)
        }

        function test_voice_list_closing_returns_the_focus_to_the_voice_field() {
            const made = make_panel()
            const item = content(made.panel)
            made.fake.voice_list_close_count += 1
            verify(item.voice_field.focused)
            item.forceActiveFocus()
            made.fake.provider_index = 1
            made.fake.voice_list_close_count += 1
            verify(!item.voice_field.focused, "a disabled field keeps no focus")
        }

        // A summary made anew by a start and a stop takes the window's values as they are: a
        // count of earlier closes of the voice list moves no focus, the guide at its second step
        // scrolls nothing; the next close and the next step do.
        function test_a_summary_made_anew_reacts_only_to_later_changes() {
            const made = make_panel({ voice_list_close_count: 2, configuration_guide_visible: true,
                                      configuration_guide_step: 1 })
            made.panel.height = 300
            made.panel.forceActiveFocus()
            made.fake.translating = true
            verify(content(made.panel) === null)
            made.fake.translating = false
            const item = content(made.panel)
            verify(item.viewport_height > item.panel_height)
            verify(!item.voice_field.focused, "the stop took the focus to the voice field")
            compare(item.viewport_y, 0)
            made.fake.voice_list_close_count += 1
            verify(item.voice_field.focused)
            made.fake.configuration_guide_step = 0
            made.fake.configuration_guide_step = 1
            compare(item.viewport_y, item.panel_height - item.viewport_height)
        }

        // Tab and Shift+Tab close the voice list that the field opened (the window counts the
        // close, then raises the hand-over): Tab goes on to the control after the field,
        // Shift+Tab stays on the field; a hand-over for the settings' list moves nothing here.
        function test_a_tab_out_of_the_voice_list_goes_on_from_the_field_data() {
            return [
                {tag: "Tab", origin: 3, backward: false, settings: false, on_field: false},
                {tag: "Shift+Tab", origin: 3, backward: true, settings: false, on_field: true},
                {tag: "a list of the settings", origin: 1, backward: false, settings: true, on_field: true}
            ]
        }

        function test_a_tab_out_of_the_voice_list_goes_on_from_the_field(data) {
            const made = make_panel()
            const item = content(made.panel)
            made.fake.voice_list_origin = data.origin
            made.fake.voice_list_close_count += 1
            verify(item.voice_field.focused)
            made.fake.settings_open = data.settings
            made.fake.focus_move_backward = data.backward
            made.fake.focus_move_request += 1
            compare(item.voice_field.focused, data.on_field)
            if (!data.on_field) {
                const holder = item.Window.activeFocusItem
                verify(holder && holder.activeFocusOnTab, "a control after the field holds the focus")
            }
        }

        // ---- Scrolling ----

        function test_guide_scrolls_the_summary() {
            const made = make_panel()
            made.panel.height = 300
            const fake = made.fake
            const item = content(made.panel)
            verify(item.viewport_height > item.panel_height)
            item.scroll_to(-100)
            fake.configuration_guide_visible = true
            compare(item.viewport_y, 0, "guide opened while scrolled: top")
            fake.configuration_guide_step = 1
            compare(item.viewport_y, item.panel_height - item.viewport_height, "step 1: bottom")
            fake.configuration_guide_step = 2
            compare(item.viewport_y, 0)
            fake.configuration_guide_visible = false
            item.scroll_to(-60)
            fake.configuration_guide_step = 1
            compare(item.viewport_y, -60, "step change while hidden: no scrolling")
        }

        function test_scroll_bar_while_the_summary_overflows() {
            const made = make_panel()
            made.panel.width = 800
            made.panel.height = 300
            const fake = made.fake
            const item = content(made.panel)
            const bar = findChild(item, "ContentScrollBar")
            verify(bar.active)
            compare(bar.x, 800 - 15)
            compare(item.viewport_width, 785)
            const reports = fake.route_card_reports
            made.panel.height = 1400
            verify(!bar.active)
            compare(item.viewport_width, 800)
            verify(fake.route_card_reports > reports, "route card republished")
            compare(fake.route_card_rect.width, Math.min(800, 760) - 64)
            compare(fake.route_card_rect.height, 158)
            fake.hifi_cable_ready = true
            fake.listen_via_meeting_bus = true
            compare(fake.route_card_rect.height, 106, "republished when the incoming-audio row goes")
            Platform.windows = false
            made.panel.height = 300
            verify(!bar.active, "the program's bar only while it draws its own bars")
            compare(item.viewport_width, 800)
            // Before that the toolkit's bar shows the overflow without being touched first.
            const toolkit_bar = findChild(item, "toolkit_scroll_bar")
            verify(toolkit_bar.visible)
            tryVerify(() => toolkit_bar.contentItem.opacity > 0.5, 2000, "toolkit bar drawn while the summary overflows")
            made.panel.height = 1400
            verify(!toolkit_bar.visible, "no bar once the summary fits")
        }

        // The summary is made before the panel has its height: a summary that fits from the
        // start shows no bar at any moment, and the toolkit's bar is not left fading out (frames
        // drawn for nothing while the window should be idle).
        function test_a_summary_that_fits_never_shows_a_bar_while_it_is_laid_out() {
            Platform.windows = false
            const fake = createTemporaryObject(fake_component, test_case)
            const panel = createTemporaryObject(unsized_panel_component, scene, { window: fake })
            panel.height = scene.height
            const item = content(panel)
            verify(!item.content_overflows)
            const toolkit_bar = findChild(item, "toolkit_scroll_bar")
            verify(!toolkit_bar.visible)
            compare(toolkit_bar.contentItem.opacity, 0, "the toolkit bar never went active")
        }

        // The page above the panel changes height (the session header grows by 16 px when the
        // direction selector scrolls): the fields, the route card and the meeting speaker field
        // move in the window, and so must every anchor the pickers and the guide open at.
        function test_anchors_follow_a_move_of_the_whole_panel() {
            const made = make_panel()
            const fake = made.fake
            const item = content(made.panel)
            const at = (name) => findChild(item, name).mapToItem(null, 0, 0).y
            const reported = () => [fake.device_anchor_rect_1.y, fake.device_anchor_rect_2.y, fake.node_menu_anchor.y,
                                    fake.voice_anchor_rect_3.y, fake.route_card_rect.y, fake.device_anchor_rect_6.y]
            const before = reported()
            made.panel.y = 16
            const after = reported()
            for (let i = 0; i < before.length; ++i)
                compare(after[i], before[i] + 16, "anchor " + i + " moved with the panel")
            compare(fake.device_anchor_rect_1.y, at("input_field"))
            compare(fake.device_anchor_rect_6.y, at("meeting_speaker_field"))
        }

        // Every place the content reports is where its element is after a scroll, a move of
        // the panel, a language switch, a resize and the scroll bar appearing (which moves the
        // centred column 7.5 px to the left).
        function test_reported_places_follow_every_move_data() {
            return [
                { tag: "scroll", change: (made, item) => item.scroll_to(-40) },
                { tag: "panel moved", change: (made) => { made.panel.y = 16; made.panel.x = 12 } },
                { tag: "language switch", change: (made) => { Tr.index = 1; made.fake.english_ui = true } },
                { tag: "resize", change: (made) => { made.panel.width = 900 } },
                { tag: "scroll bar appears", change: (made) => { made.panel.height = 300 } },
                { tag: "scroll bar appears, then a scroll",
                  change: (made, item) => { made.panel.height = 300; item.scroll_to(-60) } },
            ]
        }
        function test_reported_places_follow_every_move(data) {
            const made = make_panel({ hifi_cable_missing: true, english_ui: false })
            const fake = made.fake
            const item = content(made.panel)
            const hifi = findChild(item, "HifiCableSuggestionCard").item
            const reference = findChild(item, "ConfigurationReferenceCard").item
            verify(hifi && reference)
            data.change(made, item)
            waitForItemPolished(findChild(item, "content_column"))
            const at = (element) => element.mapToItem(null, 0, 0)
            const same = (box, element, what) => {
                compare(box.x, at(element).x, what + " x")
                compare(box.y, at(element).y, what + " y")
            }
            same(fake.device_anchor_rect_1, item.input_field, "microphone field")
            same(fake.device_anchor_rect_2, item.output_field, "speaker field")
            same(fake.node_menu_anchor, findChild(item, "route_field"), "route field")
            same(fake.voice_anchor_rect_3, item.voice_field, "voice field")
            same(fake.device_anchor_rect_6, findChild(item, "meeting_speaker_field"), "meeting speaker field")
            same(fake.route_card_rect, findChild(item, "route_card"), "route card")
            compare(item.route_anchor_position, at(findChild(item, "route_gap")), "the gap above the route card")
            compare(item.route_anchor_position, Qt.point(fake.route_card_rect.x, fake.route_card_rect.y - 8))
            compare(fake.hifi_guide_anchor_x.values[3], at(hifi.button).x)
            compare(fake.hifi_guide_anchor_y.values[3], at(hifi.button).y)
            compare(hifi.anchor_position, at(hifi.button), "the card's own anchor")
            compare(fake.setup_example_anchor_x, at(reference.button).x)
            compare(fake.setup_example_anchor_y, at(reference.button).y)
            compare(reference.anchor_position, at(reference.button), "the card's own anchor")
        }

        function test_headphone_advice_follows_the_language() {
            const made = make_panel({ windows_platform: false })
            const advice = findChild(content(made.panel), "HeadphoneAdviceText").item
            verify(advice.text.indexOf("建议<font") === 0)
            verify(advice.text.indexOf("使用耳机") > 0)
            verify(advice.height >= 18)
            // Assistive technology reads the sentence, not its markup.
            compare(advice.Accessible.role, Accessible.StaticText)
            compare(advice.Accessible.name, "建议使用耳机，否则扬声器的声音可能被麦克风再次收录，产生回声。")
            Tr.index = 1
            made.fake.english_ui = true
            verify(advice.text.indexOf("<font") === 0)
            verify(advice.text.indexOf(" to prevent your microphone") > 0)
            compare(advice.Accessible.name,
                    "Use headphones to prevent your microphone from picking up speaker audio and causing echoes.")
        }

        function test_meeting_speaker_field() {
            const made = make_panel()
            const fake = made.fake
            const field = findChild(content(made.panel), "meeting_speaker_field")
            compare(field.title, "你的耳机 · 在 Orvane 中采集会议应用")
            fake.hifi_cable_ready = true
            compare(field.title, "你的耳机 · 在 Orvane 中采集会议应用", "Hi-Fi ready but not listening through it")
            fake.listen_via_meeting_bus = true
            compare(field.title, "Hi-Fi Cable")
            field.activate()
            compare(fake.calls, ["open_device_picker(false, 6)"])
            verify(field.expanded)
            fake.audio_setup_busy = true
            verify(!field.enabled)
        }
    }
}
