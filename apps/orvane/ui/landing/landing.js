// The signed-out landing page's arithmetic: the page metrics from the window size, language and
// busy flags, the demo's per-step values, the waveform levels and the Send code button's text
// and width. Pure functions; lengths are logical pixels.
.pragma library

// Width classes: narrow below 1024, wide from 1440 (medium between); short below 900 high.
function is_narrow(window_width) { return window_width < 1024 }
function is_wide(window_width) { return window_width >= 1440 }
function is_short(window_height) { return window_height < 900 }

// The fixed heights of the demo card around its two transcript columns: tab row and rule
// (57 + 1), the stage's paddings, speakers and gap (143.4), the rule under the stage, the steps
// row and the card's border, summed as 127.4 + 16 + 57 + 46.2.
var card_fixed_height = 127.4 + 16 + 57 + 46.2
// The feature-labels row under the card (22.4) and the 12 px that close the hero block.
var hero_tail_height = 22.4 + 12

// The page's layout from the window size and the interface language.
function metrics(window_width, window_height, english) {
    const narrow = is_narrow(window_width)
    const wide = is_wide(window_width)
    const header_height = is_short(window_height) ? 76 : (narrow ? 92 : 108)
    const header_width = Math.min(window_width, 1600)
    const language_button_width = english ? 108 : 103
    const content_padding = narrow ? 32 : (wide ? 64 : 48)
    const column_gap = narrow ? 32 : 64
    const content_band = Math.min(window_width, 1440)
    const content_x = (window_width - content_band) / 2
    const content_width = content_band - 2 * content_padding - column_gap
    const hero_column_width = narrow ? content_width * 0.5 : content_width * 1.35 / 2.35
    const sign_in_column_width = content_width - hero_column_width
    const sign_in_column_inset = content_padding
    const sign_in_panel_width = Math.min(sign_in_column_width - sign_in_column_inset - 1, 400)
    const hero_width = hero_column_width - (wide ? 32 : 0)
    const tab_width = english ? (narrow ? 65 : 83) : (narrow ? 64 : 80)
    const demo_logo_size = narrow ? 48 : 64
    return {
        narrow: narrow,
        wide: wide,
        header_height: header_height,
        header_x: (window_width - header_width) / 2,
        header_width: header_width,
        logo_x: narrow ? 32 : 48,
        wordmark_x: narrow ? 80 : 96,
        header_divider_x: narrow ? 169 : 185,
        product_label_x: narrow ? 186 : 202,
        language_button_width: language_button_width,
        language_button_x: header_width - (narrow ? 32 : 48) - language_button_width,
        content_padding: content_padding,
        content_width: content_width,
        content_height: window_height - header_height - 32,
        hero_column_width: hero_column_width,
        hero_x: content_x + content_padding,
        hero_width: hero_width,
        headline_size: narrow ? 32 : Math.min(is_short(window_height) ? 38 : 48, window_width * 0.037),
        tagline_size: is_short(window_height) ? 14 : 16,
        tagline_line_height: is_short(window_height) ? 23 : 28.8,
        sign_in_column_width: sign_in_column_width,
        sign_in_column_x: content_x + content_padding + hero_column_width + column_gap,
        sign_in_column_inset: sign_in_column_inset,
        sign_in_panel_width: sign_in_panel_width,
        sign_in_panel_x: sign_in_column_inset + 1 + (sign_in_column_width - sign_in_column_inset - 1 - sign_in_panel_width) / 2,
        tab_width: tab_width,
        tab_inset: narrow ? 8 : 16,
        in_person_tab_x: (narrow ? 16 : 24) + tab_width,
        tab_label_size: narrow ? 12 : 14,
        demo_toggle_x: hero_width - 2 - 36 - (narrow ? 8 : 16),
        demo_logo_size: demo_logo_size,
        demo_logo_x: (hero_width - 2 - 32 - demo_logo_size) / 2,
        demo_logo_y: narrow ? 15.2 : 7.2,
        demo_logo_inset: narrow ? 6 : 14,
        demo_panel_gap: narrow ? 8 : 16,
        demo_panel_width: (hero_width - 34 - demo_logo_size) / 2 - (narrow ? 8 : 16),
        steps_row_x: narrow ? 13 : 25,
        steps_row_width: hero_width - (narrow ? 26 : 50),
        feature_spacing: narrow ? 12 : 24,
        show_demo_badge: !narrow
    }
}

// The hero's unscaled height: the headline block (its lines from y 44, the tagline 12 below
// them, the card 20 below the tagline), the card around the two transcript columns and 16.
function headline_block_height(line1, line2, tagline) { return 44 + line1 + line2 + 12 + tagline + 20 }
function hero_natural_height(headline_block, dialogue_height) {
    return headline_block + dialogue_height + card_fixed_height + 16
}
// A uniform scale that shrinks a block into `available`, never above 1.
function fit_scale(available, natural) { return natural > 0 ? Math.min(available / natural, 1) : 1 }
function hero_scale(content_height, hero_natural) { return fit_scale(content_height, hero_natural + hero_tail_height) }

// ---- Sign-in column ----
function sign_in_busy(google_busy, sms_busy, restoring) { return google_busy || sms_busy || restoring }
function cancel_row_height(google_busy, sms_busy) { return google_busy || sms_busy ? 44 : 0 }
// The account status line as the application writes it (in Chinese) says that the service's
// sign-in methods could not be loaded ("无法获取登录方式：" and the reason).
function sign_in_methods_unavailable(account_status_text) {
    return String(account_status_text).startsWith("无法获取登录方式：")
}
// "Try again" beside a status line: only while the line shows that failure itself (the SMS
// status, shown in its place while it has a text, says something else) and nothing runs.
function retry_sign_in_methods_offered(account_status_text, sms_status_text, busy) {
    return !busy && String(sms_status_text) === "" && sign_in_methods_unavailable(account_status_text)
}
// Asks the service for its sign-in methods again; the status line says why once more when
// this attempt fails too.
function retry_sign_in_methods(window) {
    if (!window)
        return
    window.account_status_text = ""
    window.load_sign_in_methods()
}
// The row under the status line: Cancel sign-in while a request runs, else "Try again" while the
// sign-in methods could not be loaded, else nothing.
function action_row_height(cancel_height, retry_offered) { return cancel_height > 0 ? cancel_height : (retry_offered ? 44 : 0) }
function send_code_width(countdown, english) { return countdown > 0 ? 120 : (english ? 94 : 96) }
function send_code_text(countdown, english) {
    if (countdown < 1)
        return english ? "Send code" : "获取验证码"
    return String(Math.trunc(countdown)) + (english ? "s to resend" : "秒后重发")
}
// Rows of the form from the top to the carrier note: the browser note's y (196.4), the gaps and
// rows below it (divider 16 + 19.2, phone 16 + 78.4, code 16 + 78.4, Sign in 16 + 50) and 12.
var form_rows_height = 196.4 + 16 + 19.2 + 16 + 78.4 + 16 + 78.4 + 16 + 50 + 12
function carrier_note_y(browser_note_height) { return browser_note_height + form_rows_height }
function status_line_y(carrier_bottom) { return carrier_bottom + 12 }
function cancel_row_y(carrier_bottom, status_height) { return carrier_bottom + 12 + status_height + 8 }
// The footer's top, which is also the form's natural height.
function footer_y(carrier_bottom, status_height, cancel_height) {
    return carrier_bottom + 24 + (status_height > 0 ? status_height + 12 : 0) + (cancel_height > 0 ? cancel_height + 8 : 0)
}
function sign_in_column_natural_height(form_height, footnote_height) { return form_height + footnote_height + 17 }

// ---- Demo ----
function mod(value, divisor) { return ((value % divisor) + divisor) % divisor }
function advance_step(step) { return mod(step + 1, 6) }
// A speaker panel is active on its own turn (the first speaker at steps 0-2, the partner at
// 3-5) and both are while the demo is paused.
function panel_active(playing, step, partner) { return !playing || (partner ? step > 2 : step < 3) }
// The phase a transcript column shows: 0 receiving, 1 translating, 2 delivered; -1 ready
// (the other speaker's turn, or paused).
function column_phase(playing, step, partner) {
    const own_turn = partner ? step >= 3 : step < 3
    return playing && own_turn ? mod(step, 3) : -1
}
function column_in_progress(playing, step, partner) {
    const phase = column_phase(playing, step, partner)
    return phase === 0 || phase === 1
}
// A how-it-works step is current while the demo plays and the step's phase is its own.
function step_current(playing, step, index) { return playing && mod(step, 3) === index }
// A waveform bar's share of its base height.
function bar_level(active, step, index) {
    if (!active)
        return 0.3
    if (step === 0)
        return 1
    return mod(3 * step + 7 * index, 11) * 0.0625 + 0.35
}
var first_bar_heights = [8, 16, 24, 16, 32, 40, 28, 36, 20, 28, 16, 8]
var partner_bar_heights = [8, 20, 12, 28, 36, 24, 40, 32, 16, 24, 12, 8]
function bar_heights(partner) { return partner ? partner_bar_heights : first_bar_heights }
function bar_x(panel_width, index) { return (panel_width - 80) / 2 + 7 * index }

// The sample exchange of each scenario; the same in both interface languages.
function sentences(in_person) {
    return in_person
        ? {first: "很高兴见到你，欢迎来到上海。", first_translation: "Nice to meet you. Welcome to Shanghai.",
           second: "Thank you. It\u2019s wonderful to be here.", second_translation: "谢谢，很高兴来到这里。"}
        : {first: "我们来讨论一下新项目。", first_translation: "Let\u2019s talk about the new project.",
           second: "Sounds good. Where should we start?", second_translation: "好的，我们从哪里开始？"}
}

// A transcript column's height: the spoken sentence, 27.2 for the first line and the gap, the
// translation (at least 24), and never lower than the 32 px chip.
function transcript_height(spoken_height, translation_height) {
    return Math.max(spoken_height + 27.2 + Math.max(translation_height, 24), 32)
}
