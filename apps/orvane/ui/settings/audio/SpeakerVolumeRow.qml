// The settings Audio page's speaker volume: how loud the other side's translated speech plays
// on the user's own speakers, 0-100 %. Title and note on the left, the slider and its
// percentage on the right, a 1 px separator at the bottom. Every change of the slider writes
// `speaker_volume` (rounded, halves away from zero) and hands it to `set_speaker_volume`.
import QtQuick
import Orvane.Ui
import "../../popups/popup_placement.js" as Placement

Item {
    id: root

    // The main window (english_ui, speaker_volume, set_speaker_volume).
    property var window: null

    readonly property bool english: !!window && window.english_ui
    readonly property string title: english ? "Speaker volume" : "扬声器音量"
    readonly property string note: english ? "0% mutes Orvane; translation and text continue"
                                           : "0% 仅静音 Orvane，翻译与文本继续输出"
    readonly property real volume: window ? window.speaker_volume : 0
    readonly property string value_text: Math.abs(volume) < 0.000001 ? (english ? "Muted" : "静音")
                                                                       : Math.round(volume) + "%"
    readonly property real text_width: Math.max(width - 256, 0)
    readonly property real row_height: Math.max(note === "" ? 21 : 21 + 2 + note_text.implicitHeight, 28) + 24 + 1
    readonly property alias slider: slider

    // The user moved the slider (pointer, key or assistive technology).
    function apply(value) {
        if (!root.window)
            return
        root.window.speaker_volume = Placement.round_half_away(value)
        root.window.set_speaker_volume(root.window.speaker_volume)
    }
    // Assistive technology typed a value: a number is clamped by the slider, anything else is
    // ignored.
    function apply_typed(text) {
        const trimmed = String(text).trim()
        const number = Number(trimmed)
        if (trimmed === "" || !isFinite(number))
            return
        slider.move_to(number)
    }

    // The slider follows the window's value, except for the rounding of its own last move.
    onVolumeChanged: {
        if (Math.abs(slider.value - root.volume) >= 0.5)
            slider.value = root.volume
    }

    implicitHeight: row_height
    height: row_height

    BodyText {
        objectName: "title"
        y: 12
        width: root.text_width
        height: 21
        text: root.title
        color: Theme.text_color
        overflow: Text.ElideRight
    }
    BodyText {
        id: note_text
        objectName: "note"
        visible: root.note !== ""
        y: 35
        width: root.text_width
        height: implicitHeight
        text: root.note
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }
    Item {
        objectName: "control_box"
        x: root.width - 240
        y: (root.row_height - 28) / 2
        width: 240
        height: 28

        VolumeSlider {
            id: slider
            objectName: "speaker_volume_slider"
            y: (parent.height - height) / 2
            width: 182
            minimum: 0
            maximum: 100
            step: 1
            value: root.volume
            accessible_label: root.title
            onChanged: (value) => root.apply(value)
            onSet_value_requested: (text) => root.apply_typed(text)
        }
        Text {
            objectName: "value_label"
            x: 194
            width: 46
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: root.value_text
            textFormat: Text.PlainText
            color: Theme.text_color
            font.pixelSize: Theme.length_12
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Rectangle {
        objectName: "separator"
        y: root.row_height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }
}
