// A stand-in main window for the landing page's tests: the size, the properties the page reads
// and links, and its five callbacks recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: fake

    property var calls: []

    property real width: 1280
    property real height: 880
    property bool english_ui: false
    property bool google_sign_in_offered: true
    property bool google_sign_in_busy: false
    property bool sms_sign_in_offered: true
    property bool sms_busy: false
    property int sms_resend_seconds: 0
    property bool sign_in_restoring: false
    property string sms_code_input: ""
    property string phone_prefix_input: "+86"
    property string phone_number_input: ""
    property string sms_status_text: ""
    property string account_status_text: ""
    property string account_status_display_text: account_status_text
    property string sms_status_display_text: sms_status_text
    property string notice_display_text: ""
    property bool sign_in_demo_playing: true

    function record(name, args) {
        calls = calls.concat([name + "(" + args.map(a => String(a)).join(", ") + ")"])
    }
    function set_ui_language(english) { record("set_ui_language", [english]) }
    function start_google_sign_in() { record("start_google_sign_in", []) }
    function send_sign_in_sms_code() { record("send_sign_in_sms_code", []) }
    function verify_sign_in_sms_code() { record("verify_sign_in_sms_code", []) }
    function cancel_sign_in() { record("cancel_sign_in", []) }
}
