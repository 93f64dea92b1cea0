import QtQuick
import QtTest
import Orvane.Ui

// The signed-out landing page over a stand-in window: the demo script in both scenarios, the
// tabs and pause/resume, the language switch, the sign-in column's enabling, actions and
// links, the restore notice, and the metrics the page applies.
Item {
    id: scene
    width: 1280
    height: 880

    Component {
        id: fake_component
        LandingFakeWindow {}
    }
    Component {
        id: page_component
        SignInLanding {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        name: "SignInLanding"
        when: windowShown

        readonly property var meeting: ({first_translation: "Let’s talk about the new project.",
                                         second_translation: "好的，我们从哪里开始？",
                                         first: "我们来讨论一下新项目。", second: "Sounds good. Where should we start?"})
        readonly property var in_person: ({first_translation: "Nice to meet you. Welcome to Shanghai.",
                                           second_translation: "谢谢，很高兴来到这里。",
                                           first: "很高兴见到你，欢迎来到上海。", second: "Thank you. It’s wonderful to be here."})

        function make(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const page = createTemporaryObject(page_component, scene, {window: fake})
            // The timer is not waited on: the tests step the demo themselves.
            page.demo_timer.stop()
            return {fake: fake, page: page}
        }
        function child(page, name) {
            const found = findChild(page, name)
            verify(found !== null, name)
            return found
        }
        function bar(panel, index) {
            return findChild(panel, "bar_" + index)
        }
        function fuzzy(actual, expected, what) {
            verify(Math.abs(actual - expected) < 0.001, what + ": " + actual + " is not " + expected)
        }

        // Playing rows: the phase of each column (-1 ready) and the bar-0 levels of each panel.
        function test_demo_script_data() {
            const rows = []
            const playing = [
                {step: 0, first: "Receiving speech…", second: -1, levels: [1, 0.3], current: 0},
                {step: 1, first: "Translating…", second: -1, levels: [0.5375, 0.3], current: 1},
                {step: 2, first: "Delivered", second: -1, levels: [0.725, 0.3], current: 2},
                {step: 3, first: -1, second: "Receiving speech…", levels: [0.3, 0.9125], current: 0},
                {step: 4, first: -1, second: "Translating…", levels: [0.3, 0.4125], current: 1},
                {step: 5, first: -1, second: "Delivered", levels: [0.3, 0.6], current: 2}
            ]
            const paused_levels = [1, 0.5375, 0.725, 0.9125, 0.4125, 0.6]
            for (const scenario of [false, true]) {
                for (const row of playing)
                    rows.push({tag: (scenario ? "in person" : "meeting") + ", playing, step " + row.step,
                               in_person: scenario, playing: true, step: row.step, first: row.first,
                               second: row.second, levels: row.levels, current: row.current})
                for (let step = 0; step < 6; ++step)
                    rows.push({tag: (scenario ? "in person" : "meeting") + ", paused, step " + step,
                               in_person: scenario, playing: false, step: step, first: -1, second: -1,
                               levels: [paused_levels[step], paused_levels[step]], current: -1})
            }
            return rows
        }

        function test_demo_script(data) {
            const t = make({english_ui: true, sign_in_demo_playing: data.playing})
            if (data.in_person)
                t.page.show_in_person_demo()
            t.page.demo_step = data.step
            const sentences = data.in_person ? in_person : meeting
            const columns = [child(t.page, "first_column"), child(t.page, "second_column")]
            const panels = [child(t.page, "first_speaker"), child(t.page, "partner_speaker")]
            const phases = [data.first, data.second]
            const ready = [sentences.first_translation, sentences.second_translation]
            for (let i = 0; i < 2; ++i) {
                const column = columns[i]
                const phase = phases[i]
                const in_progress = phase === "Receiving speech…" || phase === "Translating…"
                compare(column.status_text, phase === -1 ? "Translation ready" : phase, "status " + i)
                compare(column.translated_text, in_progress ? phase : ready[i], "translation " + i)
                compare(column.spoken_text, i === 0 ? sentences.first : sentences.second)
                const line = findChild(column, "translation")
                compare(String(line.color), in_progress ? "#536174" : "#234e9e", "translation colour " + i)
                const own_turn = i === 0 ? data.step < 3 : data.step > 2
                compare(panels[i].active, !data.playing || own_turn, "panel " + i + " active")
                fuzzy(bar(panels[i], 0).level, data.levels[i], "panel " + i + " bar 0")
                compare(bar(panels[i], 0).target_opacity, panels[i].active ? 1 : 0.35, "panel " + i + " opacity")
            }
            for (let s = 0; s < 3; ++s) {
                const step = child(t.page, "step_" + s)
                const current = s === data.current
                compare(step.current, current, "step " + s)
                compare(String(findChild(step, "step_number").color), current ? "#234e9e" : "#536174")
                compare(findChild(step, "step_label").strong, current)
            }
            compare(t.page.demo_step, data.step)
        }

        function test_the_timer_runs_exactly_while_playing() {
            const t = make({})
            t.page.demo_timer.running = Qt.binding(() => t.page.demo_playing)
            verify(t.page.demo_timer.running)
            compare(t.page.demo_timer.interval, 1800)
            verify(t.page.demo_timer.repeat)
            t.page.toggle_demo_playing()
            compare(t.fake.sign_in_demo_playing, false)
            verify(!t.page.demo_timer.running)
            t.page.toggle_demo_playing()
            verify(t.page.demo_timer.running)
            t.page.demo_timer.stop()
        }

        function test_paused_at_step_4_resumes_at_step_5() {
            const t = make({})
            t.page.demo_step = 4
            mouseClick(child(t.page, "demo_toggle"))
            compare(t.page.demo_playing, false)
            compare(t.page.demo_toggle_text, "继续演示")
            compare(findChild(child(t.page, "demo_toggle"), "icon").icon, "play")
            mouseClick(child(t.page, "demo_toggle"))
            compare(t.page.demo_playing, true)
            compare(t.page.demo_step, 4)
            t.page.advance_demo_step()
            compare(t.page.demo_step, 5)
            t.page.advance_demo_step()
            compare(t.page.demo_step, 0)
        }

        function test_a_new_page_keeps_the_pause_but_starts_the_script_again() {
            const t = make({})
            mouseClick(child(t.page, "in_person_tab"))
            t.page.demo_step = 4
            mouseClick(child(t.page, "demo_toggle"))
            const again = createTemporaryObject(page_component, scene, {window: t.fake})
            compare(again.demo_playing, false)
            verify(!again.demo_timer.running)
            compare(again.demo_step, 0)
            compare(again.demo_in_person, false)
        }

        function test_tabs_restart_the_script_and_leave_playing_alone_data() {
            return [{tag: "playing", playing: true}, {tag: "paused", playing: false}]
        }

        function test_tabs_restart_the_script_and_leave_playing_alone(data) {
            const t = make({sign_in_demo_playing: data.playing})
            const meetings = child(t.page, "meetings_tab")
            const second = child(t.page, "in_person_tab")
            t.page.demo_step = 3
            mouseClick(meetings)
            compare(t.page.demo_step, 0)
            compare(t.page.demo_in_person, false)
            compare(String(meetings.face.color), "#edf3ff")
            t.page.demo_step = 4
            mouseClick(second)
            compare(t.page.demo_in_person, true)
            compare(t.page.demo_step, 0)
            compare(t.fake.sign_in_demo_playing, data.playing)
            compare(String(second.face.color), "#edf3ff")
            compare(findChild(second, "label").strong, true)
            compare(findChild(meetings, "label").strong, false)
            verify(second.face.activeFocus)
            // Space on the focused tab acts too.
            t.page.demo_step = 2
            keyClick(Qt.Key_Space)
            compare(t.page.demo_step, 0)
        }

        function test_language_switch_flips_every_text_and_keeps_state() {
            const t = make({phone_number_input: "13800138000"})
            t.page.demo_step = 2
            const button = child(t.page, "language_button")
            compare(button.label, "English")
            compare(button.width, 103)
            compare(child(t.page, "meetings_tab").width, 80)
            mouseClick(button)
            compare(t.fake.english_ui, true)
            compare(t.fake.calls, ["set_ui_language(true)"])
            compare(button.label, "简体中文")
            compare(button.width, 108)
            compare(child(t.page, "meetings_tab").width, 83)
            compare(child(t.page, "headline_first").text, "Different languages.")
            compare(child(t.page, "first_column").status_text, "Delivered")
            compare(child(t.page, "google_button").label, "Continue with Google")
            compare(t.page.demo_step, 2)
            compare(findChild(child(t.page, "number_field"), "input").text, "13800138000")
            // Return on the focused button switches back; a letter is not the button's.
            keyClick(Qt.Key_Return)
            compare(t.fake.calls, ["set_ui_language(true)", "set_ui_language(false)"])
            compare(child(t.page, "headline_first").text, "语言不同，")
            keyClick(Qt.Key_A)
            compare(t.fake.calls.length, 2)
        }

        function test_sign_in_enabling_data() {
            return [
                {tag: "idle", settings: {}, google: true, send: true, verify: true, cancel: 0, label: "Sign in"},
                {tag: "SMS not offered", settings: {sms_sign_in_offered: false}, google: true, send: false,
                 verify: false, cancel: 0, label: "Sign in"},
                {tag: "Google not offered", settings: {google_sign_in_offered: false}, google: false, send: true,
                 verify: true, cancel: 0, label: "Sign in"},
                {tag: "countdown", settings: {sms_resend_seconds: 42}, google: true, send: false, verify: true,
                 cancel: 0, label: "Sign in"},
                {tag: "sms busy", settings: {sms_busy: true}, google: false, send: false, verify: false, cancel: 44,
                 label: "Verifying…"},
                {tag: "Google running", settings: {google_sign_in_busy: true}, google: false, send: false,
                 verify: false, cancel: 44, label: "Sign in"},
                {tag: "restoring", settings: {sign_in_restoring: true}, google: false, send: false, verify: false,
                 cancel: 0, label: "Sign in"}
            ]
        }

        function test_sign_in_enabling(data) {
            data.settings.english_ui = true
            const t = make(data.settings)
            const buttons = [["google_button", data.google], ["send_code_button", data.send], ["sign_in_button", data.verify]]
            for (const [name, enabled] of buttons) {
                const button = child(t.page, name)
                compare(button.enabled, enabled, name)
                compare(button.opacity, enabled ? 1 : 0.55, name)
                mouseClick(button)
                button.face.Accessible.pressAction()
            }
            compare(t.fake.calls.length, (data.google ? 2 : 0) + (data.send ? 2 : 0) + (data.verify ? 2 : 0))
            compare(child(t.page, "sign_in_button").label, data.label)
            const cancel = child(t.page, "cancel_button")
            compare(cancel.height, data.cancel)
            compare(cancel.visible, data.cancel > 0)
            for (const name of ["prefix_field", "number_field", "code_field"])
                compare(child(t.page, name).editable, data.verify, name)
        }

        function test_actions_clear_one_status_then_call() {
            const t = make({english_ui: true, account_status_text: "登录成功", sms_status_text: "x"})
            compare(findChild(t.page, "sign_in_status_line").text, "x")
            mouseClick(child(t.page, "send_code_button"))
            compare(t.fake.calls, ["send_sign_in_sms_code()"])
            compare(t.fake.account_status_text, "")
            compare(t.fake.sms_status_text, "x")
            verify(child(t.page, "send_code_button").face.activeFocus)
            t.fake.account_status_text = "a"
            mouseClick(child(t.page, "google_button"))
            compare(t.fake.calls, ["send_sign_in_sms_code()", "start_google_sign_in()"])
            compare(t.fake.sms_status_text, "")
            compare(t.fake.account_status_text, "a")
            compare(findChild(t.page, "sign_in_status_line").text, "a")
            const code = findChild(child(t.page, "code_field"), "input")
            code.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(t.fake.calls[2], "verify_sign_in_sms_code()")
            compare(t.fake.account_status_text, "")
            t.fake.sms_busy = true
            keyClick(Qt.Key_Return)
            compare(t.fake.calls.length, 3)
            mouseClick(child(t.page, "cancel_button"))
            compare(t.fake.calls[3], "cancel_sign_in()")
        }

        function test_status_line_takes_no_height_while_empty() {
            const t = make({google_sign_in_busy: true})
            const carrier = child(t.page, "carrier_note")
            const cancel = child(t.page, "cancel_button")
            const status = child(t.page, "sign_in_status_line")
            compare(status.height, 0)
            fuzzy(cancel.y, carrier.y + carrier.height + 20, "cancel y")
            const natural = t.page.sign_in_column_natural_height
            t.fake.sms_status_text = "短信已发送"
            verify(status.height > 0)
            fuzzy(t.page.sign_in_column_natural_height, natural + status.height + 12, "grows with the status")
            t.fake.google_sign_in_busy = false
            fuzzy(t.page.sign_in_column_natural_height, natural + status.height + 12 - 52, "cancel row gone")
        }

        function test_fields_link_both_ways() {
            const t = make({phone_number_input: "", sms_code_input: "1234"})
            const prefix = findChild(child(t.page, "prefix_field"), "input")
            const number = findChild(child(t.page, "number_field"), "input")
            compare(prefix.text, "+86")
            compare(findChild(child(t.page, "code_field"), "input").text, "1234")
            compare(findChild(child(t.page, "number_field"), "hint").text, "请输入手机号")
            number.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_3)
            compare(t.fake.phone_number_input, "13")
            compare(findChild(child(t.page, "number_field"), "hint").text, "")
            t.fake.phone_number_input = "139"
            compare(number.text, "139")
            t.fake.sms_sign_in_offered = false
            keyClick(Qt.Key_5)
            compare(t.fake.phone_number_input, "139")
            // A new page shows what the window holds.
            const again = createTemporaryObject(page_component, scene, {window: t.fake})
            compare(findChild(findChild(again, "number_field"), "input").text, "139")
        }

        function test_restoring_hides_the_form_and_shows_the_notice() {
            const t = make({sign_in_restoring: true, english_ui: true})
            const notice = child(t.page, "SessionRestoreNotice")
            verify(notice.item !== null)
            compare(notice.item.text, "Restoring your session…")
            verify(!child(t.page, "sign_in_form").visible)
            fuzzy(notice.y, (t.page.content_height - notice.item.height) / 2, "centred")
            t.fake.english_ui = false
            compare(notice.item.text, "正在恢复登录状态…")
            compare(child(t.page, "SessionRestoreReason").item, null)
            // The account service does not answer: why the restore goes on stands under it.
            t.fake.account_status_text = "账户服务暂不可用，正在重试…"
            const reason = child(t.page, "SessionRestoreReason")
            verify(reason.item !== null)
            compare(reason.item.text, "账户服务暂不可用，正在重试…")
            verify(reason.y >= notice.y + notice.item.height)
            t.fake.sign_in_restoring = false
            compare(notice.item, null)
            compare(reason.item, null)
            verify(child(t.page, "sign_in_form").visible)
        }

        // The window's notice stands under the sign-in's own status, once: a notice that says
        // what the status line already says (a lost sign-in is told in both) is not repeated.
        function test_status_line_data() {
            const lost = "Stored account token is corrupted. You have been signed out; sign in again."
            return [
                {tag: "status alone", account: "Linking cancelled", sms: "", notice: "", shown: "Linking cancelled"},
                {tag: "notice alone", account: "", sms: "", notice: "Credentials unreadable", shown: "Credentials unreadable"},
                {tag: "status and another notice", account: lost, sms: "", notice: "Credentials unreadable",
                 shown: lost + "\nCredentials unreadable"},
                {tag: "the same text in both", account: lost, sms: "", notice: lost, shown: lost},
                {tag: "the SMS status before the same notice", account: lost, sms: "Code sent", notice: lost,
                 shown: "Code sent\n" + lost},
                {tag: "the SMS status that the notice repeats", account: "", sms: "Code sent", notice: "Code sent",
                 shown: "Code sent"},
                {tag: "nothing", account: "", sms: "", notice: "", shown: ""},
            ]
        }
        function test_status_line(data) {
            const t = make({account_status_text: data.account, sms_status_text: data.sms,
                            notice_display_text: data.notice})
            const line = child(t.page, "sign_in_status_line")
            compare(line.text, data.shown)
            compare(line.visible, data.shown !== "")
        }

        function test_wide_window_metrics() {
            const t = make({width: 1440, height: 1000, english_ui: true})
            compare(t.page.content_padding, 64)
            fuzzy(t.page.hero_width, t.page.hero_column_width - 32, "hero width")
            compare(t.page.meetings_tab_width, 83)
            t.fake.english_ui = false
            compare(t.page.in_person_tab_width, 80)
            verify(child(t.page, "demo_badge").item !== null)
            t.fake.width = 1023
            compare(child(t.page, "demo_badge").item, null)
        }

        function test_columns_shrink_to_fit_a_low_window() {
            const t = make({width: 1280, height: 1400})
            compare(t.page.hero_scale, 1)
            compare(t.page.sign_in_column_scale, 1)
            const hero = child(t.page, "hero")
            fuzzy(hero.y, t.page.header_height + 8 + (t.page.content_height - hero.height) / 2, "centred")
            t.fake.height = 500
            verify(t.page.hero_scale < 1)
            fuzzy(t.page.hero_scale, t.page.content_height / (t.page.hero_natural_height + 34.4), "hero scale")
            verify(t.page.sign_in_column_scale < 1)
        }

        function test_hero_height_follows_the_turns() {
            const t = make({})
            const first = child(t.page, "first_column")
            const natural = t.page.hero_natural_height
            const before = first.content_height
            first.spoken_text = "我们来讨论一下新项目。我们来讨论一下新项目。我们来讨论一下新项目。我们来讨论一下新项目。我们来讨论一下新项目。"
            verify(first.content_height > before)
            fuzzy(t.page.hero_natural_height - natural, first.content_height - before, "the hero follows")
        }

        function test_without_a_window_the_page_reads_empty_values() {
            const page = createTemporaryObject(page_component, scene)
            compare(page.english_ui, false)
            compare(page.google_button_enabled, false)
            page.switch_language()
            page.start_google()
            page.cancel_sign_in()
            compare(page.window_width, 0)
        }
    }
}
