// The last onboarding page's card of the two devices to pick in the meeting app: the meeting
// microphone and the meeting speaker, each by its exact name, with a copy button unless the
// Windows wording is on (which captions the rows by english_ui).
import QtQuick
import Orvane.Ui

OnboardingCard {
    id: root

    // The main window: english_ui, meeting_microphone_label, meeting_speaker_label, copy_text().
    property var window: null

    readonly property bool english: window ? window.english_ui : false
    readonly property string microphone_value: window ? window.meeting_microphone_label : ""
    readonly property string speaker_value: window ? window.meeting_speaker_label : ""

    function copy(text) {
        if (root.window)
            root.window.copy_text(text)
    }

    MeetingDeviceField {
        objectName: "microphone_field"
        width: root.row_width
        label: Platform.windows ? (root.english ? "Meeting microphone" : "会议麦克风") : Tr.t("麦克风", "Microphone")
        value: root.microphone_value
        copy_visible: !Platform.windows
        onCopy: root.copy(root.microphone_value)
    }

    MeetingDeviceField {
        objectName: "speaker_field"
        width: root.row_width
        label: Platform.windows ? (root.english ? "Meeting speaker" : "会议扬声器") : Tr.t("扬声器", "Speaker")
        value: root.speaker_value
        copy_visible: !Platform.windows
        show_divider: false
        onCopy: root.copy(root.speaker_value)
    }
}
