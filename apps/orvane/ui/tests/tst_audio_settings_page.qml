import QtQuick
import QtTest
import Orvane.Ui
import "../popups/popup_placement.js" as Placement

Item {
    id: scene
    width: 1000
    height: 800

    TestCase {
        name: "AudioSettingsPage"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {
                settings_tab: 1
            }
        }
        Component {
            id: placeholder_component
            Item {}
        }
        Component {
            id: dialog_component
            SettingsDialog {
                width: scene.width
                height: scene.height
            }
        }
        Component {
            id: copy_field_component
            CopyableField {
                width: 300
            }
        }

        function make_window(props) {
            return createTemporaryObject(window_component, scene, props || {})
        }
        function make_dialog(props) {
            const window = make_window(props)
            const dialog = createTemporaryObject(dialog_component, scene,
                                                 {window: window, placeholder: placeholder_component})
            dialog.take_focus()
            return dialog
        }
        function make_page(props) {
            const dialog = make_dialog(props)
            const loader = findChild(dialog, "AudioSettingsPage")
            verify(loader.active)
            tryVerify(() => loader.status === Loader.Ready)
            return loader.item
        }
        function loaded(page, name) {
            const loader = findChild(page, name)
            verify(loader, name)
            return loader.active ? loader.item : null
        }
        function texts_of(item) {
            let out = []
            if (item.text !== undefined && typeof item.text === "string" && item.visible)
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(texts_of(item.children[i]))
            return out
        }
        // Scrolls the page so that `item` sits near the top of the view, with the column laid out.
        function reveal(page, item) {
            const column = findChild(page, "audio_column")
            waitForItemPolished(column)
            const at = item.mapToItem(column, 0, 0)
            page.scroll_host.scroll_to(-(at.y - 20))
            waitForRendering(page)
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
        }

        function test_sub_trees_follow_platform_and_device_state_data() {
            const all = ["VbCableDeviceRow", "VirtualDevicesDetailLine", "VirtualMicDeviceRow",
                         "MeetingBusDeviceRow", "InstallVirtualDevicesRow", "CableDonationwareNote",
                         "HifiCableSetupCard", "VoiceNoticeLine"]
            return [
                {tag: "other platform", props: {}, shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow"], all: all},
                {tag: "other platform, missing", props: {virtual_devices_missing: true},
                 shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow", "InstallVirtualDevicesRow"], all: all},
                {tag: "windows", props: {windows_platform: true},
                 shown: ["VbCableDeviceRow", "CableDonationwareNote", "HifiCableSetupCard"], all: all},
                {tag: "windows, missing but installed", props: {windows_platform: true, virtual_devices_missing: true},
                 shown: ["VbCableDeviceRow", "CableDonationwareNote", "HifiCableSetupCard"], all: all},
                {tag: "windows, not installed",
                 props: {windows_platform: true, virtual_devices_missing: true, virtual_devices_not_installed: true},
                 shown: ["VbCableDeviceRow", "InstallVirtualDevicesRow", "CableDonationwareNote", "HifiCableSetupCard"],
                 all: all},
                {tag: "windows, detail", props: {windows_platform: true, virtual_devices_status_detail: "Driver 2.1"},
                 shown: ["VbCableDeviceRow", "VirtualDevicesDetailLine", "CableDonationwareNote", "HifiCableSetupCard"],
                 all: all},
                {tag: "other platform, detail", props: {virtual_devices_status_detail: "Driver 2.1"},
                 shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow"], all: all},
                {tag: "translating", props: {translating: true},
                 shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow", "VoiceNoticeLine"], all: all},
                {tag: "voice notice", props: {voice_selection_notice_text: "x"},
                 shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow", "VoiceNoticeLine"], all: all},
                // Nothing can be installed while the sound server is away.
                {tag: "other platform, missing, sound server away", props: {virtual_devices_missing: true, sound_server_away: true},
                 shown: ["VirtualMicDeviceRow", "MeetingBusDeviceRow"], all: all},
                {tag: "windows, not installed, sound server away",
                 props: {windows_platform: true, virtual_devices_missing: true, virtual_devices_not_installed: true,
                         sound_server_away: true},
                 shown: ["VbCableDeviceRow", "CableDonationwareNote", "HifiCableSetupCard"], all: all}
            ]
        }
        function test_sub_trees_follow_platform_and_device_state(data) {
            const page = make_page(data.props)
            const shown = data.all.filter((name) => findChild(page, name).active)
            compare(shown, data.shown)
        }

        function test_column_stacks_rows_without_gaps() {
            const page = make_page({windows_platform: true})
            const column = findChild(page, "audio_column")
            waitForItemPolished(column)
            let y = 0
            for (let i = 0; i < column.children.length; ++i) {
                const child = column.children[i]
                if (child.height <= 0 || !child.visible)
                    continue
                compare(child.y, y, "row " + i + " " + child.objectName)
                compare(child.x, 0)
                compare(child.width, column.width)
                y += child.height
            }
            compare(column.implicitHeight, y + 24)
            compare(column.width, page.scroll_host.content_width - 56)
        }

        function test_empty_detail_leaves_no_gap() {
            const page = make_page({windows_platform: true})
            const column = findChild(page, "audio_column")
            const donation = findChild(page, "CableDonationwareNote")
            waitForItemPolished(column)
            const before = donation.y
            page.window.virtual_devices_status_detail = "The cable driver needs a restart before it can be used again."
            waitForItemPolished(column)
            const line = loaded(page, "VirtualDevicesDetailLine")
            verify(line)
            verify(line.height > 0)
            compare(donation.y, before + line.height)
            compare(line.text_format, Text.PlainText)
            page.window.virtual_devices_status_detail = ""
            waitForItemPolished(column)
            compare(donation.y, before)
        }

        function test_microphone_meter_data() {
            return [
                {tag: "idle", translating: false, index: 1, active: false},
                {tag: "translating, no microphone", translating: true, index: 0, active: false},
                {tag: "translating, microphone", translating: true, index: 1, active: true},
                {tag: "translating, index gone", translating: true, index: -1, active: false}
            ]
        }
        function test_microphone_meter(data) {
            const page = make_page({translating: data.translating, microphone_index: data.index, microphone_level: 0.5})
            const meter = findChild(findChild(page, "microphone_row"), "level_meter")
            verify(meter)
            compare(meter.active, data.active)
            compare(meter.level, 0.5)
            compare(findChild(findChild(page, "speakers_row"), "level_meter"), null)
        }

        function test_device_rows_open_the_picker_data() {
            return [
                {tag: "microphone", row: "microphone_row", input: true, output: false, value: "USB Mic"},
                {tag: "speakers", row: "speakers_row", input: false, output: true, value: "Headphones"},
                {tag: "other side", row: "other_side_row", input: false, output: false, value: "System audio"}
            ]
        }
        function test_device_rows_open_the_picker(data) {
            const page = make_page()
            const row = findChild(page, data.row)
            compare(findChild(row, "value").text, data.value)
            mouseClick(findChild(row, "field"))
            const w = page.window
            compare([w.device_picker_for_input, w.device_picker_for_output, w.device_picker_mode, w.device_picker_for_venue,
                     w.device_picker_open], [data.input, data.output, false, false, true])
            compare(w.calls, ["refresh_audio_devices()"])
        }

        function test_listen_source_past_the_end() {
            const page = make_page({listen_source_index: 5})
            const row = findChild(page, "other_side_row")
            compare(findChild(row, "value").text, "")
            mouseClick(findChild(row, "field"))
            verify(page.window.device_picker_open)
            compare(page.window.calls, ["refresh_audio_devices()"])
        }

        function test_vb_cable_chip_colour_follows_only_the_flag_data() {
            return [
                {tag: "ok, warning word", missing: false, word: "异常", ready: true},
                {tag: "missing, empty word", missing: true, word: "", ready: false}
            ]
        }
        function test_vb_cable_chip_colour_follows_only_the_flag(data) {
            const page = make_page({windows_platform: true, virtual_devices_missing: data.missing,
                                    virtual_devices_status_text: data.word})
            const row = loaded(page, "VbCableDeviceRow")
            compare(row.title, "VB-CABLE · VB-Audio")
            compare(findChild(row, "pill_text").text, data.word)
            compare(findChild(row, "pill").color, data.ready ? Theme.success_tint_color : Theme.warning_tint_color)
        }

        // The state read before the sound server went is not shown as the cable's state now.
        function test_vb_cable_chip_cannot_be_checked_while_the_sound_server_is_away() {
            Tr.index = 1
            const page = make_page({windows_platform: true, virtual_devices_missing: true, sound_server_away: true,
                                    virtual_devices_status_text: "Ready"})
            const row = loaded(page, "VbCableDeviceRow")
            compare(findChild(row, "pill_text").text, "Can't check now")
            compare(findChild(row, "pill").color, Theme.warning_tint_color)
            page.window.sound_server_away = false
            compare(findChild(row, "pill_text").text, "Ready")
        }

        function test_own_device_rows_status_data() {
            return [
                {tag: "installed zh", missing: false, lang: 0, word: "已安装"},
                {tag: "missing en", missing: true, lang: 1, word: "Not installed"},
                {tag: "sound server away en", missing: true, away: true, lang: 1, word: "Can't check now"}
            ]
        }
        function test_own_device_rows_status(data) {
            Tr.index = data.lang
            const page = make_page({virtual_devices_missing: data.missing, sound_server_away: !!data.away})
            for (const name of ["VirtualMicDeviceRow", "MeetingBusDeviceRow"]) {
                const row = loaded(page, name)
                compare(row.status_label, data.word)
                compare(row.ready, !data.missing)
            }
        }

        function test_install_row_opens_the_prompt_data() {
            return [
                {tag: "english", english: true, width: 182},
                {tag: "chinese", english: false, width: 130}
            ]
        }
        function test_install_row_opens_the_prompt(data) {
            const page = make_page({virtual_devices_missing: true, english_ui: data.english})
            const row = loaded(page, "InstallVirtualDevicesRow")
            compare(row.height, 42)
            const button = findChild(row, "install_virtual_devices")
            compare([button.y, button.width, button.height], [12, data.width, 30])
            mouseClick(button)
            verify(page.window.virtual_device_prompt_visible)
            mouseClick(button)
            verify(page.window.virtual_device_prompt_visible)
        }

        function test_meeting_app_rows_data() {
            return [
                {tag: "windows english ui, chinese texts", props: {windows_platform: true, english_ui: true}, lang: 0,
                 labels: ["Meeting microphone", "Meeting speaker"], copy: false},
                {tag: "windows chinese", props: {windows_platform: true}, lang: 1,
                 labels: ["会议麦克风", "会议扬声器"], copy: false},
                {tag: "other platform english", props: {}, lang: 1, labels: ["Microphone", "Speaker"], copy: true},
                {tag: "other platform chinese", props: {}, lang: 0, labels: ["麦克风", "扬声器"], copy: true}
            ]
        }
        function test_meeting_app_rows(data) {
            Tr.index = data.lang
            const page = make_page(data.props)
            const mic = findChild(page, "meeting_microphone_row")
            const speaker = findChild(page, "meeting_speaker_row")
            compare([mic.label, speaker.label], data.labels)
            compare([mic.height, speaker.height], [55, 54])
            compare(findChild(mic, "copy_button").visible, data.copy)
            if (data.copy) {
                reveal(page, speaker)
                mouseClick(findChild(speaker, "copy_button"))
                compare(page.window.calls, ["copy_text(OrvaneMeetingBus)"])
            }
        }

        function test_copy_field_geometry_data() {
            return [
                {tag: "chinese", lang: 0, label: "Mic", value: "CABLE", button: true},
                {tag: "english", lang: 1, label: "Mic", value: "CABLE", button: true},
                {tag: "no button", lang: 1, label: "Mic", value: "CABLE", button: false},
                {tag: "long label", lang: 1, label: "A label far wider than the field could ever hold in one line",
                 value: "CABLE", button: true}
            ]
        }
        function test_copy_field_geometry(data) {
            Tr.index = data.lang
            const field = createTemporaryObject(copy_field_component, scene,
                                                {label: data.label, value: data.value, show_copy_button: data.button})
            const label = findChild(field, "label")
            const value = findChild(field, "value")
            const button = findChild(field, "copy_button")
            compare(button.text, data.lang === 1 ? "Copy" : "复制")
            const w = button.implicitWidth
            if (data.button) {
                compare(button.x, 300 - w)
                compare([button.y, button.height], [12, 30])
            }
            const reserve = data.button ? w + 16 : 0
            const room = 300 - label.implicitWidth - 16 - reserve
            compare(label.width, label.implicitWidth)
            compare(value.width, Math.max(0, Math.min(field.value_width, room)))
            compare(value.x + value.width, 300 - reserve)
            if (room <= 0)
                compare(value.width, 0)
        }

        function test_copy_button_keys() {
            const field = createTemporaryObject(copy_field_component, scene, {value: "CABLE"})
            let copies = 0
            field.copy_clicked.connect(() => ++copies)
            const button = findChild(field, "copy_button")
            mouseClick(button)
            compare(copies, 1)
            verify(!button.activeFocus)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(copies, 3)
        }

        function test_voice_notice_line_data() {
            return [
                {tag: "save failure en", lang: 1, translating: false, notice: "音色设置保存失败，请重试",
                 text: "Couldn't save the voice setting; try again", red: true},
                {tag: "save failure zh", lang: 0, translating: false, notice: "音色设置保存失败，请重试",
                 text: "音色设置保存失败，请重试", red: true},
                {tag: "other text", lang: 1, translating: false, notice: "翻译中不能更改音色，请先停止翻译",
                 text: "The saved voice is unavailable; choose another voice", red: true},
                {tag: "translating", lang: 1, translating: true, notice: "音色设置保存失败，请重试",
                 text: "Stop translation before changing voices", red: false},
                {tag: "translating, no notice", lang: 0, translating: true, notice: "",
                 text: "翻译中不能更改音色，请先停止翻译", red: false}
            ]
        }
        function test_voice_notice_line(data) {
            Tr.index = data.lang
            const page = make_page({translating: data.translating, voice_selection_notice_text: data.notice})
            const line = loaded(page, "VoiceNoticeLine")
            compare(line.text, data.text)
            compare(line.color, data.red ? Theme.danger_color : Theme.muted_color)
        }

        function test_voice_boxes_data() {
            return [
                {tag: "values", lang: 1, qwen: 1, doubao: 0, values: ["Serena", "Live clone"]},
                {tag: "qwen gone en", lang: 1, qwen: -1, doubao: 1,
                 values: ["The saved voice is unavailable; choose another voice", "VV"]},
                {tag: "qwen gone zh", lang: 0, qwen: -1, doubao: 1, values: ["已保存的音色不可用，请重新选择", "VV"]},
                {tag: "past the end", lang: 0, qwen: 9, doubao: 9, values: ["", ""]}
            ]
        }
        function test_voice_boxes(data) {
            Tr.index = data.lang
            const page = make_page({qwen_voice_index: data.qwen, doubao_voice_index: data.doubao})
            compare([page.voice_choice.qwen_field.value_text, page.voice_choice.doubao_field.value_text], data.values)
        }

        function test_voice_descriptions_follow_the_live_clone() {
            Tr.index = 1
            const page = make_page({doubao_voice_choice_flag: true})
            compare(page.voice_choice.qwen_field.hint, "Restart translation after switching; both directions share one voice")
            compare(page.voice_choice.doubao_field.hint, "Clone each input speaker in real time; no pre-created voice is needed")
            page.window.doubao_voice_choice_flag = false
            compare(page.voice_choice.doubao_field.hint, "Fixed voices support Chinese or English; both directions use the same voice")
            compare(page.voice_choice.height, page.voice_choice.qwen_field.row_height * 2)
            compare(page.voice_choice.doubao_field.y, page.voice_choice.qwen_field.row_height)
        }

        function test_voice_box_toggles_the_list() {
            const page = make_page()
            const w = page.window
            const qwen = page.voice_choice.qwen_field
            const doubao = page.voice_choice.doubao_field
            reveal(page, qwen)
            mouseClick(findChild(qwen, "field"))
            compare([w.voice_list_origin, w.voice_list_kind, w.voice_list_open], [1, 1, true])
            verify(qwen.open)
            verify(!doubao.open)
            // A Doubao request while the list is open for Qwen retargets it and closes it.
            mouseClick(findChild(doubao, "field"))
            compare([w.voice_list_origin, w.voice_list_kind, w.voice_list_open], [2, 2, false])
            mouseClick(findChild(doubao, "field"))
            compare(w.voice_list_open, true)
            verify(doubao.open)
            // Each box reports its field as its opener rectangle.
            const at = findChild(doubao, "field").mapToItem(null, 0, 0)
            compare([w.voice_anchor_rect_2.x, w.voice_anchor_rect_2.y, w.voice_anchor_rect_2.width,
                     w.voice_anchor_rect_2.height], [at.x, at.y, 260, 38])
        }

        // The box reports itself as it is drawn, also while a value that wraps to three lines
        // makes it taller, so the list opens under its bottom edge and its focus ring.
        function test_voice_list_opens_below_the_drawn_box_data() {
            return [
                {tag: "unavailable, English: three lines", lang: 1, qwen: -1, taller: true},
                {tag: "unavailable, Chinese: one line", lang: 0, qwen: -1, taller: false},
                {tag: "a voice, English", lang: 1, qwen: 1, taller: false}
            ]
        }
        function test_voice_list_opens_below_the_drawn_box(data) {
            Tr.index = data.lang
            const page = make_page({qwen_voice_index: data.qwen})
            const w = page.window
            const qwen = page.voice_choice.qwen_field
            reveal(page, qwen)
            const box = findChild(qwen, "field")
            // Three lines of 14 px take more than the 38 px the box has for two.
            compare(box.height > 38, data.taller)
            mouseClick(box)
            verify(w.voice_list_open)
            const at = box.mapToItem(null, 0, 0)
            const anchor = w.voice_anchor_rect_1
            tryCompare(anchor, "y", at.y)
            compare([anchor.x, anchor.width, anchor.height], [at.x, 260, box.height])
            const ring = findChild(qwen, "focus_ring")
            verify(ring.visible)
            const ring_bottom = ring.mapToItem(null, 0, ring.height).y
            const panel = Placement.voice_panel(4, true, anchor, scene.width, scene.height)
            verify(panel.y >= ring_bottom, "the list starts at " + panel.y + ", the ring ends at " + ring_bottom)
        }

        // A row above the voice boxes that comes or grows moves them; each box's list then
        // opens where the box now is.
        function test_voice_anchors_follow_rows_above() {
            const page = make_page({windows_platform: true})
            const w = page.window
            const doubao = page.voice_choice.doubao_field
            waitForItemPolished(findChild(page, "audio_column"))
            const before = doubao.mapToItem(null, 0, 0).y
            w.audio_devices_status_text = "Detection complete · a result line long enough to take its own room"
            tryVerify(() => doubao.mapToItem(null, 0, 0).y > before + 10)
            const at = findChild(doubao, "field").mapToItem(null, 0, 0)
            tryCompare(w.voice_anchor_rect_2, "y", at.y)
            compare(w.voice_anchor_rect_2.x, at.x)
        }

        function test_voice_boxes_are_inert_while_translating() {
            const page = make_page({translating: true})
            reveal(page, page.voice_choice.qwen_field)
            mouseClick(findChild(page.voice_choice.qwen_field, "field"))
            verify(!page.window.voice_list_open)
            const value = findChild(page.voice_choice.qwen_field, "value")
            compare(value.color, Theme.muted_color)
        }

        function test_voice_box_takes_the_focus_back_when_its_list_closes() {
            const page = make_page()
            const w = page.window
            w.voice_list_origin = 2
            w.voice_list_in_settings = true
            w.voice_list_open = true
            w.voice_list_open = false
            verify(page.voice_choice.doubao_field.focused)
        }

        function test_tab_from_the_voice_list_goes_on_from_its_box_data() {
            return [
                {tag: "qwen, tab", origin: 1, backward: false, focused: "doubao"},
                {tag: "qwen, shift+tab", origin: 1, backward: true, focused: "close"},
                {tag: "doubao, tab", origin: 2, backward: false, focused: "manage"},
                {tag: "doubao, shift+tab", origin: 2, backward: true, focused: "qwen"}
            ]
        }
        function test_tab_from_the_voice_list_goes_on_from_its_box(data) {
            const dialog = make_dialog()
            const page = findChild(dialog, "AudioSettingsPage").item
            const w = page.window
            w.voice_list_origin = data.origin
            w.voice_list_in_settings = true
            w.voice_list_open = true
            // The window's Tab in the list: out of the dialog's list, closed, then a focus move.
            w.voice_list_in_settings = false
            w.voice_list_open = false
            w.focus_move_backward = data.backward
            w.focus_move_request = w.focus_move_request + 1
            const focused = {doubao: page.voice_choice.doubao_field.focused, qwen: page.voice_choice.qwen_field.focused,
                             manage: page.manage_button.activeFocus, close: dialog.close_button.activeFocus}
            compare(Object.keys(focused).filter((key) => focused[key]), [data.focused])
        }

        function test_tab_runs_through_the_voice_group() {
            const dialog = make_dialog()
            const page = findChild(dialog, "AudioSettingsPage").item
            const w = page.window
            page.voice_choice.focus_box(false)
            verify(page.voice_choice.qwen_field.focused)
            keyClick(Qt.Key_Tab)
            verify(page.voice_choice.doubao_field.focused)
            keyClick(Qt.Key_Tab)
            compare(w.audio_page_focus_forward, 1)
            verify(page.manage_button.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(page.voice_choice.doubao_field.focused)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(page.voice_choice.qwen_field.focused)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(dialog.close_button.activeFocus)
            page.focus_manage_button()
            keyClick(Qt.Key_Tab)
            verify(dialog.close_button.activeFocus)
        }

        function test_manage_button_opens_the_voice_manager() {
            const page = make_page()
            const w = page.window
            w.voice_list_open = true
            const button = page.manage_button
            compare([button.height, button.width, button.label_size], [36, findChild(page, "audio_column").width, 14])
            reveal(page, button)
            mouseClick(button)
            compare([w.voice_list_open, w.voice_provider_doubao, w.voice_manager_open], [false, false, true])
            compare(w.calls, ["toggle_voice_manager(false)"])
            verify(!button.activeFocus)
            w.voice_manager_open = false
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(w.calls, ["toggle_voice_manager(false)", "toggle_voice_manager(false)"])
        }

        function test_manage_button_is_inert_while_translating() {
            const page = make_page({translating: true})
            const button = page.manage_button
            verify(!button.enabled)
            reveal(page, button)
            mouseClick(button)
            compare(page.window.calls, [])
            compare(page.window.voice_manager_open, false)
        }

        function test_manage_button_focus_rules_data() {
            return [
                {tag: "serial", translating: false, action: "serial", focused: true},
                // A dimmed button takes no focus, whatever asks for it.
                {tag: "serial while translating", translating: true, action: "serial", focused: false},
                {tag: "manager closes", translating: false, action: "close", focused: true},
                {tag: "manager closes while translating", translating: true, action: "close", focused: false},
                {tag: "doubao manager closes", translating: false, action: "close doubao", focused: false}
            ]
        }
        function test_manage_button_focus_rules(data) {
            const page = make_page({translating: data.translating, voice_provider_doubao: false})
            const w = page.window
            if (data.action === "serial") {
                w.voice_manager_focus_serial = 7
            } else {
                w.voice_provider_doubao = data.action === "close doubao"
                w.voice_manager_open = true
                w.voice_manager_return_focus = true
                w.voice_manager_open = false
            }
            compare(page.manage_button.activeFocus, data.focused)
        }

        function test_headings_and_texts_in_both_languages_data() {
            return [
                {tag: "zh", lang: 0, texts: ["我说", "我的麦克风", "我听", "我的扬声器", "对方音频来源", "虚拟声卡",
                                             "会议软件音频设置", "翻译音色", "千问音色", "豆包音色", "管理千问克隆音色"]},
                {tag: "en", lang: 1, texts: ["What I say", "My microphone", "What I hear", "My speakers",
                                             "Other-side audio source", "Virtual devices", "Meeting app audio settings",
                                             "Voice", "Qwen voice", "Doubao voice", "Manage Qwen cloned voices"]}
            ]
        }
        function test_headings_and_texts_in_both_languages(data) {
            Tr.index = data.lang
            const page = make_page()
            const shown = texts_of(page)
            for (const text of data.texts)
                verify(shown.indexOf(text) >= 0, text)
        }

        function test_page_starts_at_the_top_and_scrolls() {
            const page = make_page({windows_platform: true})
            const scroll = page.scroll_host
            compare(scroll.value, 0)
            verify(scroll.content_height > scroll.height)
            scroll.scroll_to(-100000)
            compare(scroll.value, -(scroll.content_height - scroll.height))
        }
    }
}
