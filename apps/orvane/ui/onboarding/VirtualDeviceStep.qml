// The virtual-device page's card: the virtual microphone that the meeting app uses, then how
// the meeting's audio reaches the program (built-in capture, or with the other wording the
// virtual speaker), each with a status chip that follows the installation state.
import QtQuick
import Orvane.Ui
import "onboarding.js" as Onboarding

OnboardingCard {
    id: root

    // The main window: virtual_devices_missing, virtual_devices_installing, sound_server_away
    // and meeting_microphone_label.
    property var window: null

    readonly property bool missing: window ? window.virtual_devices_missing : false
    readonly property bool installing: window ? window.virtual_devices_installing : false
    readonly property bool unchecked: window ? !!window.sound_server_away : false
    readonly property var status: Onboarding.install_status(installing, missing, Platform.windows, unchecked)

    DeviceChoice {
        objectName: "microphone_row"
        width: root.row_width
        title: !Platform.windows ? "OrvaneVirtualMic"
             : root.missing ? Tr.t("虚拟麦克风", "Virtual microphone")
             : (root.window ? root.window.meeting_microphone_label : "")
        monospace_title: true
        description: Tr.t("会议软件里的麦克风", "Microphone in meeting apps")
        status_label: Tr.t(root.status[0], root.status[1])
        ready: !root.missing
    }

    Loader {
        active: Platform.windows
        width: root.row_width

        // A dropped block takes no room (a Loader keeps its last size otherwise).

        height: item ? item.implicitHeight : 0
        sourceComponent: DeviceChoice {
            objectName: "capture_row"
            title: Tr.t("内置会议音频采集", "Built-in meeting audio capture")
            description: Tr.t("选择会议应用或系统声音，无需虚拟扬声器",
                              "Choose the meeting app or system audio; no virtual speaker needed")
            status_label: Tr.t("已包含", "Included")
            ready: true
            show_divider: false
        }
    }

    Loader {
        active: !Platform.windows
        width: root.row_width

        // A dropped block takes no room (a Loader keeps its last size otherwise).

        height: item ? item.implicitHeight : 0
        sourceComponent: DeviceChoice {
            objectName: "speaker_row"
            title: "OrvaneMeetingBus"
            monospace_title: true
            description: Tr.t("会议软件里的扬声器", "Speaker in meeting apps")
            status_label: Tr.t(root.status[0], root.status[1])
            ready: !root.missing
            show_divider: false
        }
    }
}
