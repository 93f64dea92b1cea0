// The status row's companion while a session runs and has connected: in venue interpretation
// "Direct speech playback", in a meeting the application's queued-speech state in the
// interface language.
import QtQuick
import Orvane.Ui

Text {
    id: root

    property var window: null

    readonly property bool venue: window !== null && window.near(window.active_mode, 2)

    height: 18
    text: venue ? Tr.t("直接播报译声", "Direct speech playback")
                : (window !== null ? RuntimeText.localize(window.translation_audio_queue_text) : "")
    textFormat: Text.PlainText
    color: Theme.muted_color
    font.pixelSize: Theme.length_12
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
