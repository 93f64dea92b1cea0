// A stand-in main window for component tests: the properties the shell and the sign-in panel
// read and write (over the session page's, which the shell shows), with every callback
// recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

SessionFakeWindow {
    id: fake

    property var history_rows: null
    property var history_extra_rows: null
    property string history_search_text: ""
    property string history_session_id: ""
    property bool virtual_devices_missing: false
    property bool sound_server_away: false

    sign_in_open: true
    property bool google_sign_in_offered: true
    property bool google_sign_in_busy: false
    property bool google_binding_busy: false
    property bool sms_sign_in_offered: true
    property bool sms_busy: false
    property int sms_resend_seconds: 0
    property string sms_code_input: ""
    property string phone_prefix_input: "+86"
    property string phone_number_input: ""
    property string sms_status_text: ""
    property string account_status_text: ""
    property string account_status_display_text: RuntimeText.localize(account_status_text)
    property string sms_status_display_text: RuntimeText.localize(sms_status_text)
    property string sms_send_button_text: sms_resend_seconds < 1 ? Tr.t("获取验证码", "Send code")
        : Tr.t("重新获取", "Resend") + " (" + Math.trunc(sms_resend_seconds) + "s)"

    function set_theme(dark) {
        if (!!dark === Theme.dark)
            return
        Theme.dark = !!dark
        record("set_dark_mode", [!!dark])
    }
    function set_ui_language(english) { record("set_ui_language", [english]) }
    function open_history_session(id) { record("open_history_session", [id]) }
    function start_google_sign_in() { record("start_google_sign_in", []) }
    function start_google_binding() { record("start_google_binding", []) }
    function send_sign_in_sms_code() { record("send_sign_in_sms_code", []) }
    function send_binding_sms_code() { record("send_binding_sms_code", []) }
    function verify_sign_in_sms_code() { record("verify_sign_in_sms_code", []) }
    function verify_binding_sms_code() { record("verify_binding_sms_code", []) }
    function cancel_sign_in() { record("cancel_sign_in", []) }
    function cancel_binding() { record("cancel_binding", []) }
}
