import QtQuick
import QtTest
import Orvane.Ui
import "../onboarding/onboarding.js" as Onboarding

// The onboarding wizard over a stand-in main window: its steps, page column, footer, scroll
// area and the calls it makes.
Item {
    id: scene
    width: 1280
    height: 880

    TestCase {
        name: "OnboardingWizard"
        when: windowShown

        Component {
            id: window_component
            OnboardingFakeWindow {}
        }
        Component {
            id: wizard_component
            OnboardingWizard {
                width: scene.width
                height: scene.height
            }
        }

        function make_wizard(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            return createTemporaryObject(wizard_component, scene, {window: window})
        }

        function child(item, name) {
            return findChild(item, name)
        }

        // y of a block inside the page column.
        function column_y(wizard, item) {
            return item.mapToItem(child(wizard, "page_column"), 0, 0).y
        }

        function press(wizard, name) {
            const button = child(wizard, name)
            verify(button, name)
            mouseClick(button)
        }

        function init() {
            Platform.windows = true
        }

        function cleanup() {
            Platform.windows = false
            Theme.dark = false
            Tr.index = 0
            scene.width = 1280
            scene.height = 880
        }

        function test_rail_marks_each_step_data() {
            return [
                {tag: "before the first", step: -1, states: ["upcoming", "upcoming", "upcoming", "upcoming"]},
                {tag: "welcome", step: 0, states: ["current", "upcoming", "upcoming", "upcoming"]},
                {tag: "permissions", step: 1, states: ["done", "current", "upcoming", "upcoming"]},
                {tag: "devices", step: 2, states: ["done", "done", "current", "upcoming"]},
                {tag: "meeting app", step: 3, states: ["done", "done", "done", "current"]},
                {tag: "past the last", step: 4, states: ["done", "done", "done", "done"]},
                {tag: "far past the last", step: 5, states: ["done", "done", "done", "done"]}
            ]
        }
        function test_rail_marks_each_step(data) {
            const wizard = make_wizard({onboarding_step: data.step})
            for (let i = 0; i < 4; ++i) {
                const row = child(wizard, "rail_step_" + i)
                compare(row.state_name, data.states[i], "row " + i)
                compare([row.parent.x, row.parent.y, row.width, row.height], [10, 90 + 40 * i, 232, 40])
                // A passed step shows its check mark instead of the number.
                compare(!!child(row, "check_mark"), data.states[i] === "done", "check mark of row " + i)
                compare(!!child(row, "number"), data.states[i] !== "done", "number of row " + i)
            }
        }

        function test_rail_names_follow_language_and_wording_data() {
            return [
                {tag: "windows zh", windows: true, lang: 0, names: ["欢迎", "系统权限", "虚拟线缆", "会议软件设置"]},
                {tag: "windows en", windows: true, lang: 1, names: ["Welcome", "Permissions", "Virtual cables", "Meeting app setup"]},
                {tag: "other en", windows: false, lang: 1, names: ["Welcome", "Permissions", "Virtual devices", "Meeting app setup"]},
                {tag: "index 2 reads Chinese", windows: false, lang: 2, names: ["欢迎", "系统权限", "虚拟声卡", "会议软件设置"]}
            ]
        }
        function test_rail_names_follow_language_and_wording(data) {
            Platform.windows = data.windows
            Tr.index = data.lang
            const wizard = make_wizard({onboarding_step: 1})
            const names = []
            for (let i = 0; i < 4; ++i)
                names.push(child(wizard, "rail_step_" + i).step_name)
            compare(names, data.names)
        }

        function test_welcome_page_stacks_logo_title_and_overview() {
            const wizard = make_wizard({onboarding_step: 0})
            const logo = child(wizard, "welcome_logo")
            compare(column_y(wizard, logo), 88)
            compare([logo.width, logo.height], [72, 72])
            compare(logo.mapToItem(child(wizard, "page_column"), 0, 0).x, 32)
            compare(column_y(wizard, child(wizard, "page_title")), 190)
            // Three rows to come: 3 × 52 + 2.
            const overview = child(wizard, "OnboardingStepRail")
            compare(overview.height, 158)
            compare(overview.width, 536)
            verify(!child(wizard, "back_button"))
        }

        function test_page_column_stacks_the_permissions_page() {
            const wizard = make_wizard({onboarding_step: 1})
            const title = child(wizard, "page_title")
            const body = child(wizard, "page_body")
            const permissions = child(wizard, "PermissionsStep")
            const note = child(wizard, "permissions_notice")
            compare(column_y(wizard, title), 88)
            compare(column_y(wizard, body), 88 + title.height + 12)
            compare(column_y(wizard, permissions), 88 + title.height + 12 + body.height + 28)
            compare(column_y(wizard, note), column_y(wizard, permissions) + permissions.height + 16)
            compare(child(wizard, "page_column").height,
                    88 + title.height + 12 + body.height + 28 + permissions.height + 16 + Math.max(note.height, 14) + 24)
        }

        function test_a_step_outside_the_pages_keeps_only_title_and_body() {
            const wizard = make_wizard({onboarding_step: 7})
            const title = child(wizard, "page_title")
            const body = child(wizard, "page_body")
            compare(child(wizard, "page_column").height, 88 + title.height + 12 + body.height + 28 + 24)
        }

        function test_installed_devices_drop_the_install_row() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: true})
            const card_y = column_y(wizard, child(wizard, "HifiCableOptionalCard"))
            const height_missing = child(wizard, "page_column").height
            verify(child(wizard, "AudioComponentInstallStep"))
            verify(child(wizard, "later_button"))
            wizard.window.virtual_devices_missing = false
            tryVerify(() => !child(wizard, "AudioComponentInstallStep"))
            tryVerify(() => !child(wizard, "later_button"))
            compare(column_y(wizard, child(wizard, "HifiCableOptionalCard")), card_y - 55)
            compare(child(wizard, "page_column").height, height_missing - 55)
        }

        // Nothing can be installed while the sound server is away: the install row goes, the way
        // out stays, and the chips say the devices cannot be checked.
        function test_a_sound_server_away_drops_the_install_row() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: true})
            verify(child(wizard, "AudioComponentInstallStep"))
            wizard.window.sound_server_away = true
            tryVerify(() => !child(wizard, "AudioComponentInstallStep"))
            verify(child(wizard, "later_button"))
            verify(!child(wizard, "primary_button").enabled)
            Tr.index = 1
            compare(child(wizard, "microphone_row").status_label, "Can't check now")
            wizard.window.sound_server_away = false
            tryVerify(() => child(wizard, "AudioComponentInstallStep"))
            compare(child(wizard, "microphone_row").status_label, "Not configured")
        }

        function test_wide_content_centres_a_600_px_column() {
            scene.width = 252 + 700
            const wizard = make_wizard({onboarding_step: 3})
            const column = child(wizard, "page_column")
            compare([column.x, column.width], [50, 600])
            for (const name of ["page_title", "speak_heading", "speak_route", "MeetingDeviceMapping"])
                compare(child(wizard, name).width, 536, name)
        }

        function test_meeting_page_gaps_and_mapping() {
            const wizard = make_wizard({onboarding_step: 3})
            const speak_heading = child(wizard, "speak_heading")
            const speak = child(wizard, "speak_route")
            const hear_heading = child(wizard, "hear_heading")
            const hear = child(wizard, "hear_route")
            const mapping = child(wizard, "MeetingDeviceMapping")
            compare(speak_heading.height, 18)
            compare(column_y(wizard, speak) - column_y(wizard, speak_heading) - 18, 8)
            compare(column_y(wizard, hear_heading) - column_y(wizard, speak) - speak.height, 18)
            compare(column_y(wizard, hear) - column_y(wizard, hear_heading) - 18, 8)
            compare(column_y(wizard, mapping) - column_y(wizard, hear) - hear.height, 24)
            compare(mapping.height, 106)
        }

        function test_route_names_follow_the_window_data() {
            return [
                {tag: "first microphone is the fallback", mic: 0, output: 1, source: "你的麦克风", target: "Headphones"},
                {tag: "a chosen microphone", mic: 2, output: 0, source: "Desk Mic", target: "系统默认"},
                {tag: "microphone past the list", mic: 9, output: 0, source: "", target: "系统默认"},
                {tag: "output past the list", mic: 1, output: 5, source: "USB Mic", target: ""}
            ]
        }
        function test_route_names_follow_the_window(data) {
            const wizard = make_wizard({onboarding_step: 3, microphone_index: data.mic,
                                        translation_output_index: data.output})
            const speak = child(wizard, "speak_route")
            const hear = child(wizard, "hear_route")
            compare(speak.source_title, data.source)
            compare(speak.target_title, "OrvaneVirtualMic")
            compare(hear.source_title, "OrvaneMeetingBus")
            compare(hear.target_title, data.target)
            // The caption stays when the name is empty.
            compare(hear.target_caption, "你听到译声")
            verify(speak.target_highlighted && !speak.source_highlighted)
            verify(hear.source_highlighted && !hear.target_highlighted)
        }

        function test_primary_button_by_step_data() {
            return [
                {tag: "welcome", step: 0, missing: false, installing: false, label: "Get started", arrow: true, enabled: true},
                {tag: "permissions", step: 1, missing: true, installing: false, label: "Continue", arrow: true, enabled: true},
                {tag: "devices present", step: 2, missing: false, installing: false, label: "Continue", arrow: true, enabled: true},
                {tag: "devices missing", step: 2, missing: true, installing: false, label: "Continue", arrow: true, enabled: false},
                {tag: "installing", step: 2, missing: false, installing: true, label: "Continue", arrow: true, enabled: false},
                {tag: "meeting app", step: 3, missing: true, installing: true, label: "Start using Orvane", arrow: false, enabled: true}
            ]
        }
        function test_primary_button_by_step(data) {
            Tr.index = 1
            const wizard = make_wizard({onboarding_step: data.step, virtual_devices_missing: data.missing,
                                        virtual_devices_installing: data.installing})
            const button = child(wizard, "primary_button")
            compare(button.text, data.label)
            compare(button.enabled, data.enabled)
            compare(button.trailing_arrow, data.arrow)
            compare(!!child(button, "trailing_arrow"), data.arrow)
            compare(button.height, 39)
            compare(button.y, 16)
            // 32 px from the footer's right end.
            compare(button.x + button.width, wizard.width - 252 - 32)
            const footer_labels = Onboarding.primary_label(data.step)
            compare(footer_labels[1], data.label)
        }

        function test_primary_button_widths_with_and_without_arrow() {
            compare(Onboarding.primary_width(100, 0), 160)
            compare(Onboarding.primary_width(100, 2), 160)
            compare(Onboarding.primary_width(100, 3), 134)
            // The last step's button is 26 narrower than the same text with the arrow.
            compare(Onboarding.primary_width(80, 2) - Onboarding.primary_width(80, 3), 26)
        }

        function test_footer_moves_through_the_steps() {
            const wizard = make_wizard({onboarding_step: 0})
            press(wizard, "primary_button")
            compare(wizard.window.onboarding_step, 1)
            press(wizard, "back_button")
            compare(wizard.window.onboarding_step, 0)
            tryVerify(() => !child(wizard, "back_button"))
            press(wizard, "primary_button")
            press(wizard, "primary_button")
            compare(wizard.window.onboarding_step, 2)
            press(wizard, "primary_button")
            compare(wizard.window.onboarding_step, 3)
            compare(wizard.window.calls, [])
            press(wizard, "primary_button")
            compare(wizard.window.onboarding_visible, false)
            compare(wizard.window.calls, ["finish_onboarding()"])
        }

        function test_disabled_continue_ignores_clicks_and_keys() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: true})
            const button = child(wizard, "primary_button")
            mouseClick(button)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare(wizard.window.onboarding_step, 2)
            // Installing disables Later too; it stays in place.
            wizard.window.virtual_devices_installing = true
            const later = child(wizard, "later_button")
            compare(later.enabled, false)
            mouseClick(later)
            compare(wizard.window.onboarding_step, 2)
            wizard.window.virtual_devices_installing = false
            wizard.window.virtual_devices_missing = false
            compare(button.enabled, true)
        }

        function test_later_skips_the_install() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: true})
            const later = child(wizard, "later_button")
            const primary = child(wizard, "primary_button")
            compare(later.parent.x + later.width, primary.x - 8)
            press(wizard, "later_button")
            compare(wizard.window.onboarding_step, 3)
            compare(wizard.window.virtual_device_prompt_visible, false)
            compare(wizard.window.calls, [])
        }

        function test_install_button_opens_the_prompt() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: true})
            const row = child(wizard, "AudioComponentInstallStep")
            const button = child(row, "install_button")
            compare(row.height, 55)
            compare([button.y, button.height], [16, 39])
            compare(button.x, (row.width - button.width) / 2)
            mouseClick(button)
            compare(wizard.window.virtual_device_prompt_visible, true)
            compare(wizard.window.calls, [])
        }

        function test_microphone_settings_button_calls_each_time() {
            Tr.index = 1
            const wizard = make_wizard({onboarding_step: 1})
            const row = child(wizard, "microphone_row")
            const button = child(row, "action")
            mouseClick(button)
            mouseClick(button)
            compare(wizard.window.calls, ["open_microphone_privacy_settings()", "open_microphone_privacy_settings()"])
            compare(child(child(wizard, "system_audio_row"), "action").visible, false)
            compare(child(wizard, "system_audio_row").badge, "No permission needed")
        }

        function test_hifi_card_opens_the_guide_and_follows_english_ui() {
            const wizard = make_wizard({onboarding_step: 2, english_ui: true})
            const card = child(wizard, "HifiCableOptionalCard")
            const button = child(card, "guide_button")
            compare(button.text, "Hi-Fi Cable installation guide")
            compare([button.width, button.height], [536, 36])
            mouseClick(button)
            compare(wizard.window.calls, ["open_hifi_cable_guide(1)"])
            wizard.window.english_ui = false
            compare(button.text, "Hi-Fi Cable 安装引导")
            Platform.windows = false
            tryVerify(() => !child(wizard, "HifiCableOptionalCard"))
        }

        function test_device_status_chips_data() {
            return [
                {tag: "missing", windows: true, missing: true, installing: false, first: ["Virtual microphone", "Not configured", false], second: ["Built-in meeting audio capture", "Included", true]},
                {tag: "installing", windows: true, missing: true, installing: true, first: ["Virtual microphone", "Installing", false], second: ["Built-in meeting audio capture", "Included", true]},
                {tag: "ready", windows: true, missing: false, installing: false, first: ["OrvaneVirtualMic", "Ready", true], second: ["Built-in meeting audio capture", "Included", true]},
                {tag: "other missing", windows: false, missing: true, installing: false, first: ["OrvaneVirtualMic", "Not installed", false], second: ["OrvaneMeetingBus", "Not installed", false]},
                {tag: "other installed", windows: false, missing: false, installing: false, first: ["OrvaneVirtualMic", "Installed", true], second: ["OrvaneMeetingBus", "Installed", true]},
                {tag: "sound server away", windows: true, missing: true, installing: false, away: true, first: ["Virtual microphone", "Can't check now", false], second: ["Built-in meeting audio capture", "Included", true]},
                {tag: "other, sound server away", windows: false, missing: true, installing: false, away: true, first: ["OrvaneVirtualMic", "Can't check now", false], second: ["OrvaneMeetingBus", "Can't check now", false]}
            ]
        }
        function test_device_status_chips(data) {
            Platform.windows = data.windows
            Tr.index = 1
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: data.missing,
                                        virtual_devices_installing: data.installing, sound_server_away: !!data.away})
            const first = child(wizard, "microphone_row")
            const second = child(wizard, data.windows ? "capture_row" : "speaker_row")
            compare([first.title, first.status_label, first.ready], data.first)
            compare([second.title, second.status_label, second.ready], data.second)
            verify(!child(wizard, data.windows ? "speaker_row" : "capture_row"))
            const status = Onboarding.install_status(data.installing, data.missing, data.windows, !!data.away)
            compare(status[1], data.first[1])
        }

        // The installed microphone's name comes from the application and is shown as written,
        // even when it looks like markup.
        function test_the_installed_microphone_is_named_as_written() {
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: false,
                                        meeting_microphone_label: "<b>Desk</b> Mic"})
            const title = child(child(wizard, "microphone_row"), "title")
            compare(title.text, "<b>Desk</b> Mic")
            const plain = createTemporaryObject(plain_text_component, scene, {text: "<b>Desk</b> Mic"})
            tryVerify(() => Math.abs(title.content_width - plain.contentWidth) < 0.5, 10000,
                      "shown " + title.content_width + " px, as written " + plain.contentWidth + " px")
        }
        Component {
            id: plain_text_component
            Text {
                textFormat: Text.PlainText
                font.family: Theme.mono_font_family
                font.pixelSize: Theme.length_14
            }
        }

        function test_mapping_rows_and_copy_buttons_data() {
            return [
                {tag: "windows, english_ui off", windows: true, english: false, lang: 1, captions: ["会议麦克风", "会议扬声器"], copy: false},
                {tag: "windows, english_ui on", windows: true, english: true, lang: 0, captions: ["Meeting microphone", "Meeting speaker"], copy: false},
                {tag: "other wording", windows: false, english: false, lang: 1, captions: ["Microphone", "Speaker"], copy: true}
            ]
        }
        function test_mapping_rows_and_copy_buttons(data) {
            Platform.windows = data.windows
            Tr.index = data.lang
            const wizard = make_wizard({onboarding_step: 3, english_ui: data.english})
            const mic = child(wizard, "microphone_field")
            const speaker = child(wizard, "speaker_field")
            compare([mic.label, speaker.label], data.captions)
            compare([mic.value, speaker.value], ["OrvaneVirtualMic", "OrvaneMeetingBus"])
            compare(!!child(mic, "copy_button"), data.copy)
            compare(child(mic, "divider").visible, true)
            compare(child(speaker, "divider").visible, false)
            if (data.copy) {
                mouseClick(child(speaker, "copy_button"))
                wizard.window.meeting_microphone_label = "Other Mic"
                mouseClick(child(mic, "copy_button"))
                compare(wizard.window.calls, ["copy_text(\"OrvaneMeetingBus\")", "copy_text(\"Other Mic\")"])
            }
        }

        function test_tab_reaches_the_copy_buttons() {
            Platform.windows = false
            const wizard = make_wizard({onboarding_step: 3})
            const mic_copy = child(child(wizard, "microphone_field"), "copy_button")
            const speaker_copy = child(child(wizard, "speaker_field"), "copy_button")
            wizard.forceActiveFocus()
            const seen = []
            for (let i = 0; i < 6 && seen.length < 2; ++i) {
                keyClick(Qt.Key_Tab)
                if (mic_copy.activeFocus)
                    seen.push("microphone")
                if (speaker_copy.activeFocus)
                    seen.push("speaker")
            }
            compare(seen, ["microphone", "speaker"])
            keyClick(Qt.Key_Space)
            compare(wizard.window.calls, ["copy_text(\"OrvaneMeetingBus\")"])
        }

        function test_a_step_change_scrolls_to_the_top() {
            scene.height = 480
            const wizard = make_wizard({onboarding_step: 2})
            const page = child(wizard, "page")
            verify(page.overflowing)
            page.scroll_to(-100000)
            verify(page.value < 0)
            press(wizard, "back_button")
            compare(wizard.window.onboarding_step, 1)
            compare(page.value, 0)
            compare(child(wizard, "flickable").contentY, 0)
        }

        function test_a_low_window_overflows_with_the_own_scroll_bar() {
            scene.height = 480
            const wizard = make_wizard({onboarding_step: 2, virtual_devices_missing: false})
            const page = child(wizard, "page")
            tryVerify(() => wizard.content_overflows)
            // The bar takes 15 px from the content.
            compare(wizard.content_width, 1280 - 252 - 15)
            const bar = child(wizard, "scroll_bar")
            verify(bar)
            compare(bar.mapToItem(page, 0, 0).x + bar.width, page.width)
            compare(page.width, 1280 - 252)
            compare([bar.width, bar.height], [15, page.height])
            // Each arrow is a 15 px button at its end of the bar and scrolls the page by 40 px.
            const up = child(bar, "up_arrow")
            const down = child(bar, "down_arrow")
            compare([up.y, up.width, up.height], [0, 15, 15])
            compare([down.y, down.width, down.height], [bar.height - 15, 15, 15])
            verify(page.maximum > 80)
            mouseClick(down)
            compare(page.value, -40)
            compare(child(wizard, "flickable").contentY, 40)
            mouseClick(down)
            compare(page.value, -80)
            mouseClick(up)
            compare(page.value, -40)
            // The bar moves the page, the wheel moves the bar's thumb.
            bar.value = -40
            compare(page.value, -40)
            mouseWheel(page, 300, 100, 0, -120)
            const expected = Math.max(-160, -page.maximum)
            verify(expected < -40)
            compare(page.value, expected)
            compare(bar.value, expected)
            verify(bar.thumb_height >= 18)
            press(wizard, "primary_button")
            compare(wizard.window.onboarding_step, 3)
            compare(page.value, 0)
        }

        function test_a_tall_window_shows_no_bar() {
            scene.height = 1000
            const wizard = make_wizard({onboarding_step: 2})
            verify(!wizard.content_overflows)
            verify(!child(wizard, "scroll_bar"))
            compare(wizard.content_width, 1280 - 252)
        }

        function test_texts_follow_language_and_wording_data() {
            return [
                {tag: "devices windows en", step: 2, windows: true, lang: 1, title: "Install Windows audio component", later: "Configure later"},
                {tag: "devices other en", step: 2, windows: false, lang: 1, title: "Install two virtual audio devices", later: "Install later"},
                {tag: "devices windows zh", step: 2, windows: true, lang: 0, title: "安装 Windows 音频组件", later: "稍后配置"},
                {tag: "meeting zh", step: 3, windows: true, lang: 0, title: "在会议软件里选好设备", later: ""}
            ]
        }
        function test_texts_follow_language_and_wording(data) {
            Platform.windows = data.windows
            Tr.index = data.lang
            const wizard = make_wizard({onboarding_step: data.step, virtual_devices_missing: true})
            compare(wizard.title_text, data.title)
            const later = child(wizard, "later_button")
            compare(later ? later.text : "", data.later)
        }
    }
}
