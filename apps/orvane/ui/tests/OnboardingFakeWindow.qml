// The main window as the onboarding wizard sees it: the properties it reads and writes, and
// the functions it calls, recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: root

    property bool onboarding_visible: true
    property int onboarding_step: 0
    property bool virtual_devices_missing: false
    property bool sound_server_away: false
    property bool virtual_devices_installing: false
    property bool virtual_device_prompt_visible: false
    property bool english_ui: false
    property string meeting_microphone_label: "OrvaneVirtualMic"
    property string meeting_speaker_label: "OrvaneMeetingBus"
    property var microphones: RowList { values: ["关闭", "USB Mic", "Desk Mic"] }
    property int microphone_index: 0
    property var translation_outputs: RowList { values: ["系统默认", "Headphones"] }
    property int translation_output_index: 1
    property var calls: []

    function record(call) {
        calls = calls.concat([call])
    }
    function finish_onboarding_wizard() {
        onboarding_visible = false
        record("finish_onboarding()")
    }
    function open_microphone_privacy_settings() {
        record("open_microphone_privacy_settings()")
    }
    function copy_text(text) {
        record("copy_text(\"" + text + "\")")
    }
    function open_hifi_cable_guide(step) {
        record("open_hifi_cable_guide(" + step + ")")
    }
}
