// The main window as the settings dialog and its pages see it: the properties they read and
// write, and the callbacks they raise, recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: root

    property bool settings_open: true
    property int settings_tab: 2
    property bool signed_in: false
    property bool google_sign_in_busy: false
    property bool google_binding_busy: false
    property bool sms_busy: false
    property bool english_ui: false
    property string settings_file_path: ""
    property bool onboarding_visible: false
    property int onboarding_step: 3
    property var calls: []

    function record(name, args) {
        root.calls = root.calls.concat([name + "(" + args.join(", ") + ")"])
    }
    function sync_account() { record("sync_account", []) }
    function refresh_audio_devices() { record("refresh_audio_devices", []) }
    function set_ui_language(english) { record("set_ui_language", [english]) }
    function set_dark_mode(dark) { record("set_dark_mode", [dark]) }
    function set_theme(dark) {
        if (!!dark === Theme.dark)
            return
        Theme.dark = !!dark
        set_dark_mode(!!dark)
    }
}
