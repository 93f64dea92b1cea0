import QtQuick
import QtTest
import "../landing/landing.js" as Landing

// The landing page's arithmetic: metrics by window size and language, the sign-in column's
// rows, the Send code button, the demo's per-step values and the waveform levels.
TestCase {
    name: "LandingRules"

    function fuzzy(actual, expected, what) {
        verify(Math.abs(actual - expected) < 0.001, what + ": " + actual + " is not " + expected)
    }

    function test_metrics_data() {
        return [
            {tag: "1280 x 880 English (medium, short)", w: 1280, h: 880, en: true, header: 76, padding: 48,
             content: 1120, hero_column: 1120 * 1.35 / 2.35, hero: 1120 * 1.35 / 2.35, panel: 400, tab: 83,
             second_tab_x: 107, language_x: 1124, language_w: 108, headline: 38, tab_label: 14, logo: 64},
            {tag: "1280 x 880 Chinese", w: 1280, h: 880, en: false, header: 76, padding: 48,
             content: 1120, hero_column: 1120 * 1.35 / 2.35, hero: 1120 * 1.35 / 2.35, panel: 400, tab: 80,
             second_tab_x: 104, language_x: 1129, language_w: 103, headline: 38, tab_label: 14, logo: 64},
            {tag: "1440 x 1000 English (wide)", w: 1440, h: 1000, en: true, header: 108, padding: 64,
             content: 1248, hero_column: 1248 * 1.35 / 2.35, hero: 1248 * 1.35 / 2.35 - 32, panel: 400, tab: 83,
             second_tab_x: 107, language_x: 1284, language_w: 108, headline: 48, tab_label: 14, logo: 64},
            {tag: "1023 x 760 Chinese (narrow, short)", w: 1023, h: 760, en: false, header: 76, padding: 32,
             content: 927, hero_column: 463.5, hero: 463.5, panel: 400, tab: 64,
             second_tab_x: 80, language_x: 888, language_w: 103, headline: 32, tab_label: 12, logo: 48},
            {tag: "1023 x 1000 English (narrow)", w: 1023, h: 1000, en: true, header: 92, padding: 32,
             content: 927, hero_column: 463.5, hero: 463.5, panel: 400, tab: 65,
             second_tab_x: 81, language_x: 883, language_w: 108, headline: 32, tab_label: 12, logo: 48},
            {tag: "1024 x 900 Chinese (medium, tall)", w: 1024, h: 900, en: false, header: 108, padding: 48,
             content: 864, hero_column: 864 * 1.35 / 2.35, hero: 864 * 1.35 / 2.35, panel: 864 / 2.35 - 49, tab: 80,
             second_tab_x: 104, language_x: 873, language_w: 103, headline: 37.888, tab_label: 14, logo: 64},
            {tag: "1920 x 1080: header and content bands centred", w: 1920, h: 1080, en: true, header: 108, padding: 64,
             content: 1248, hero_column: 1248 * 1.35 / 2.35, hero: 1248 * 1.35 / 2.35 - 32, panel: 400, tab: 83,
             second_tab_x: 107, language_x: 1444, language_w: 108, headline: 48, tab_label: 14, logo: 64}
        ]
    }

    function test_metrics(data) {
        const m = Landing.metrics(data.w, data.h, data.en)
        compare(m.header_height, data.header)
        compare(m.content_padding, data.padding)
        fuzzy(m.content_width, data.content, "content width")
        fuzzy(m.hero_column_width, data.hero_column, "hero column")
        fuzzy(m.sign_in_column_width, data.content - data.hero_column, "sign-in column")
        fuzzy(m.hero_width, data.hero, "hero width")
        fuzzy(m.sign_in_panel_width, data.panel, "form width")
        compare(m.tab_width, data.tab)
        compare(m.in_person_tab_x, data.second_tab_x)
        compare(m.language_button_x, data.language_x)
        compare(m.language_button_width, data.language_w)
        fuzzy(m.headline_size, data.headline, "headline size")
        compare(m.tab_label_size, data.tab_label)
        compare(m.demo_logo_size, data.logo)
        compare(m.content_height, data.h - data.header - 32)
        compare(m.header_x, (data.w - Math.min(data.w, 1600)) / 2)
        fuzzy(m.hero_x, (data.w - Math.min(data.w, 1440)) / 2 + data.padding, "hero x")
        compare(m.show_demo_badge, data.w >= 1024)
        compare(m.steps_row_width, m.hero_width - (data.w < 1024 ? 26 : 50))
        compare(m.demo_toggle_x, m.hero_width - 38 - (data.w < 1024 ? 8 : 16))
    }

    function test_columns_split_one_to_one_when_narrow_else_1_35_to_one() {
        const narrow = Landing.metrics(1000, 900, false)
        fuzzy(narrow.hero_column_width / narrow.sign_in_column_width, 1, "narrow")
        const medium = Landing.metrics(1300, 900, false)
        fuzzy(medium.hero_column_width / medium.sign_in_column_width, 1.35, "medium")
    }

    function test_scales_data() {
        return [
            {tag: "room to spare: never above 1", available: 2000, natural: 700, hero: 1, column: 1},
            {tag: "exactly fitting", available: 734.4, natural: 700, hero: 1, column: 1},
            {tag: "too low: shrinks uniformly", available: 500, natural: 965.6, hero: 0.5, column: 500 / 965.6}
        ]
    }

    function test_scales(data) {
        fuzzy(Landing.hero_scale(data.available, data.natural), data.hero, "hero scale")
        fuzzy(Landing.fit_scale(data.available, data.natural), data.column, "column scale")
    }

    function test_natural_heights() {
        // 44 above the headline, 12 before the tagline, 20 before the card.
        compare(Landing.headline_block_height(49.4, 49.4, 46), 44 + 49.4 + 49.4 + 12 + 46 + 20)
        fuzzy(Landing.hero_natural_height(220.8, 153.6), 220.8 + 153.6 + 246.6 + 16, "hero natural height")
        // Browser note 38.4, carrier note 19.2: the carrier note starts at 536.8.
        fuzzy(Landing.carrier_note_y(38.4), 536.8, "carrier note y")
    }

    function test_form_rows_data() {
        return [
            {tag: "no status, nothing running", status: 0, cancel: 0, status_y: 512, cancel_y: 520, footer: 524},
            {tag: "a status line", status: 22.4, cancel: 0, status_y: 512, cancel_y: 542.4, footer: 558.4},
            {tag: "a running sign-in, no status: cancel 20 below the note", status: 0, cancel: 44, status_y: 512,
             cancel_y: 520, footer: 576},
            {tag: "both", status: 22.4, cancel: 44, status_y: 512, cancel_y: 542.4, footer: 610.4}
        ]
    }

    function test_form_rows(data) {
        const carrier_bottom = 500
        fuzzy(Landing.status_line_y(carrier_bottom), data.status_y, "status y")
        fuzzy(Landing.cancel_row_y(carrier_bottom, data.status), data.cancel_y, "cancel y")
        fuzzy(Landing.footer_y(carrier_bottom, data.status, data.cancel), data.footer, "footer y")
        fuzzy(Landing.sign_in_column_natural_height(data.footer, 19.2), data.footer + 36.2, "column natural height")
    }

    function test_busy_rows_data() {
        return [
            {tag: "idle", google: false, sms: false, restoring: false, busy: false, cancel: 0},
            {tag: "Google running", google: true, sms: false, restoring: false, busy: true, cancel: 44},
            {tag: "SMS running", google: false, sms: true, restoring: false, busy: true, cancel: 44},
            {tag: "restoring only: busy, cancel collapsed", google: false, sms: false, restoring: true, busy: true, cancel: 0}
        ]
    }

    function test_busy_rows(data) {
        compare(Landing.sign_in_busy(data.google, data.sms, data.restoring), data.busy)
        compare(Landing.cancel_row_height(data.google, data.sms), data.cancel)
    }

    function test_send_code_data() {
        return [
            {tag: "English, no countdown", countdown: 0, en: true, width: 94, text: "Send code"},
            {tag: "Chinese, no countdown", countdown: 0, en: false, width: 96, text: "获取验证码"},
            {tag: "negative countdown", countdown: -3, en: true, width: 94, text: "Send code"},
            {tag: "one second, English", countdown: 1, en: true, width: 120, text: "1s to resend"},
            {tag: "59 seconds, English", countdown: 59, en: true, width: 120, text: "59s to resend"},
            {tag: "60 seconds, Chinese", countdown: 60, en: false, width: 120, text: "60秒后重发"}
        ]
    }

    function test_send_code(data) {
        compare(Landing.send_code_width(data.countdown, data.en), data.width)
        compare(Landing.send_code_text(data.countdown, data.en), data.text)
    }

    function test_bar_levels_data() {
        return [
            {tag: "inactive", active: false, step: 2, index: 5, level: 0.3},
            {tag: "active at step 0: base height", active: true, step: 0, index: 7, level: 1},
            {tag: "step 1 bar 0", active: true, step: 1, index: 0, level: 0.5375},
            {tag: "step 1 bar 1", active: true, step: 1, index: 1, level: 0.975},
            {tag: "partner at step 3 bar 0", active: true, step: 3, index: 0, level: 0.9125},
            {tag: "negative step wraps", active: true, step: -1, index: 0, level: 0.85}
        ]
    }

    function test_bar_levels(data) {
        fuzzy(Landing.bar_level(data.active, data.step, data.index), data.level, "level")
    }

    function test_bars_are_centred_in_the_panel() {
        compare(Landing.bar_x(80, 0), 0)
        compare(Landing.bar_x(80, 11), 77)
        compare(Landing.bar_heights(false), [8, 16, 24, 16, 32, 40, 28, 36, 20, 28, 16, 8])
        compare(Landing.bar_heights(true), [8, 20, 12, 28, 36, 24, 40, 32, 16, 24, 12, 8])
    }

    function test_transcript_heights_data() {
        return [
            {tag: "one line each", spoken: 25.6, translation: 22.4, height: 76.8},
            {tag: "spoken sentence on two lines", spoken: 51.2, translation: 22.4, height: 102.4},
            {tag: "short translation still counts 24", spoken: 20, translation: 18, height: 71.2},
            {tag: "never below the chip", spoken: 0, translation: 0, height: 51.2}
        ]
    }

    function test_transcript_heights(data) {
        fuzzy(Landing.transcript_height(data.spoken, data.translation), data.height, "height")
    }

    function test_script_data() {
        // Phases: 0 receiving, 1 translating, 2 delivered, -1 ready.
        return [
            {tag: "playing 0", playing: true, step: 0, first: 0, second: -1, first_active: true, second_active: false},
            {tag: "playing 1", playing: true, step: 1, first: 1, second: -1, first_active: true, second_active: false},
            {tag: "playing 2", playing: true, step: 2, first: 2, second: -1, first_active: true, second_active: false},
            {tag: "playing 3", playing: true, step: 3, first: -1, second: 0, first_active: false, second_active: true},
            {tag: "playing 4", playing: true, step: 4, first: -1, second: 1, first_active: false, second_active: true},
            {tag: "playing 5", playing: true, step: 5, first: -1, second: 2, first_active: false, second_active: true},
            {tag: "paused 1", playing: false, step: 1, first: -1, second: -1, first_active: true, second_active: true},
            {tag: "paused 4", playing: false, step: 4, first: -1, second: -1, first_active: true, second_active: true}
        ]
    }

    function test_script(data) {
        compare(Landing.column_phase(data.playing, data.step, false), data.first)
        compare(Landing.column_phase(data.playing, data.step, true), data.second)
        compare(Landing.column_in_progress(data.playing, data.step, false), data.first === 0 || data.first === 1)
        compare(Landing.panel_active(data.playing, data.step, false), data.first_active)
        compare(Landing.panel_active(data.playing, data.step, true), data.second_active)
        for (let i = 0; i < 3; ++i)
            compare(Landing.step_current(data.playing, data.step, i), data.playing && data.step % 3 === i, "step " + i)
    }

    function test_step_loops() {
        compare(Landing.advance_step(4), 5)
        compare(Landing.advance_step(5), 0)
        compare(Landing.step_current(true, -1, 2), true)
    }
}
