// The settings dialog's Audio devices tab, one scrolling column with 28 px margins: my
// microphone (with its live level) and my speakers, the speaker volume, the other side's audio
// source, the virtual devices and the Hi-Fi Cable card, the devices to pick in the meeting app,
// and the translation voices of Qwen and Doubao with the button that manages cloned voices.
// Which rows exist follows the window's platform and device state. The rows that open a pick
// list only set the window's flags; the window's overlays do the picking.
import QtQuick
import Orvane.Ui
import "settings_values.js" as Values

Item {
    id: root

    // The main window: everything the page shows and writes.
    property var window: null
    // The dialog's fixed focus target, for focus leaving the voice group.
    property var focus_target: null

    readonly property var w: window
    readonly property bool windows: !!w && w.windows_platform
    readonly property bool translating: !!w && w.translating
    readonly property real row_width: scroll.content_width - 56
    readonly property alias scroll_host: scroll
    readonly property alias voice_choice: voice_choice
    readonly property alias manage_button: manage_button

    // The device rows: the role flags, fresh lists, then the picker (which lists `listen_sources`
    // while neither role flag is set).
    function open_device_picker(input, output) {
        if (!w)
            return
        w.device_picker_for_input = input
        w.device_picker_for_output = output
        w.device_picker_for_venue = false
        w.device_picker_mode = false
        w.refresh_audio_devices()
        w.device_picker_open = true
    }

    // A voice box opens the shared voice list for its service, or closes it.
    function toggle_voice_list(doubao) {
        if (!w)
            return
        voice_choice.report_anchors()
        w.voice_list_kind = doubao ? 2 : 1
        w.voice_list_origin = doubao ? 2 : 1
        w.voice_list_open = !w.voice_list_open
    }

    function report_voice_anchor(anchor, doubao) {
        if (!w)
            return
        if (doubao)
            w.voice_anchor_rect_2 = anchor
        else
            w.voice_anchor_rect_1 = anchor
    }

    function open_qwen_voice_manager() {
        if (!w || w.translating)
            return
        w.voice_list_open = false
        w.voice_provider_doubao = false
        w.voice_manager_open = true
        w.toggle_voice_manager(false)
    }

    function leave_voice_group() {
        if (typeof root.focus_target === "function")
            root.focus_target()
    }

    function focus_manage_button() {
        manage_button.forceActiveFocus(Qt.TabFocusReason)
    }

    // The voice manager closed after this page's button opened it: the button takes the focus
    // back, unless a translation runs.
    readonly property bool manage_focus_trigger: !!w && w.settings_open && !w.voice_manager_open
                                                 && w.voice_manager_return_focus && !w.voice_provider_doubao
    onManage_focus_triggerChanged: if (manage_focus_trigger && !translating) focus_manage_button()

    // The voice list that a voice box opened closed again inside the dialog: that box takes the
    // focus back.
    readonly property bool voice_focus_trigger: !!w && w.settings_open && w.voice_list_origin >= 1
                                                && w.voice_list_in_settings && !w.voice_list_open
    onVoice_focus_triggerChanged: if (voice_focus_trigger) voice_choice.focus_box(w.voice_list_origin === 2)

    Connections {
        target: root.w
        ignoreUnknownSignals: true
        function onVoice_manager_focus_serialChanged() { root.focus_manage_button() }
        function onAudio_page_focus_forwardChanged() { root.focus_manage_button() }
        // Tab or Shift+Tab closed the voice list that a voice box opened: the focus goes on
        // from that box as if the key had been pressed there.
        function onFocus_move_requestChanged() {
            const origin = root.w.voice_list_origin
            if (root.w.focus_move_request <= 0 || !root.w.settings_open || (origin !== 1 && origin !== 2))
                return
            if (root.w.focus_move_backward) {
                if (origin === 2)
                    voice_choice.focus_box(false)
                else
                    root.leave_voice_group()
            } else if (origin === 1) {
                voice_choice.focus_box(true)
            } else {
                root.focus_manage_button()
            }
        }
    }

    ScrollHost {
        id: scroll
        objectName: "audio_scroll"
        anchors.fill: parent
        content_height: column.implicitHeight
        onValueChanged: voice_choice.report_anchors()

        Column {
            id: column
            objectName: "audio_column"
            x: 28
            width: root.row_width
            bottomPadding: 24
            // A row above the voice boxes that comes, goes or grows (the Hi-Fi Cable card's
            // result line, the install row) moves them: their list opens where they are now.
            onPositioningComplete: voice_choice.report_anchors()

            SettingsSection {
                width: column.width
                height: row_height
                compact: true
                title: Tr.t("我说", "What I say")
            }
            AudioDeviceRow {
                objectName: "microphone_row"
                width: column.width
                label: Tr.t("我的麦克风", "My microphone")
                hint: Tr.t("用于翻译你自己讲话的输入设备", "Input device used to translate what you say")
                value_text: root.w ? Values.list_text(root.w.microphones, root.w.microphone_index) : ""
                show_level: true
                level_active: root.translating && root.w.microphone_index > 0
                level: root.w ? root.w.microphone_level : 0
                onOpen_requested: root.open_device_picker(true, false)
            }
            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("我听", "What I hear")
            }
            AudioDeviceRow {
                objectName: "speakers_row"
                width: column.width
                label: Tr.t("我的扬声器", "My speakers")
                hint: Tr.t("对方的译声从这里播放给你", "Their translated voice plays here")
                value_text: root.w ? Values.list_text(root.w.translation_outputs, root.w.translation_output_index) : ""
                onOpen_requested: root.open_device_picker(false, true)
            }
            Loader {
                objectName: "SpeakerVolumeRow"
                active: root.windows
                visible: active
                width: column.width
                sourceComponent: SpeakerVolumeRow {
                    window: root.w
                }
            }
            AudioDeviceRow {
                objectName: "other_side_row"
                width: column.width
                label: Tr.t("对方音频来源", "Other-side audio source")
                hint: Tr.t("用于采集会议里对方讲话的设备", "Captures the other side's meeting audio")
                value_text: root.w ? Values.list_text(root.w.listen_sources, root.w.listen_source_index) : ""
                onOpen_requested: root.open_device_picker(false, false)
            }

            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("虚拟声卡", "Virtual devices")
            }
            Loader {
                objectName: "VbCableDeviceRow"
                active: root.windows
                visible: active
                width: column.width
                sourceComponent: CopyableCardField {
                    title: "VB-CABLE · VB-Audio"
                    description: Tr.t("随 Orvane 提供，自动连接会议麦克风", "Included with Orvane; connects the meeting microphone automatically")
                    status_label: root.devices_unchecked ? Tr.t("暂时无法检查", "Can't check now")
                                  : root.w ? root.w.virtual_devices_status_text : ""
                    ready: !root.w || !root.w.virtual_devices_missing
                }
            }
            Loader {
                objectName: "VirtualDevicesDetailLine"
                active: root.windows && root.w.virtual_devices_status_detail !== "" && !root.devices_unchecked
                visible: active
                width: column.width
                sourceComponent: BodyText {
                    height: implicitHeight
                    text: root.w ? root.w.virtual_devices_status_detail : ""
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }
            }
            Loader {
                objectName: "VirtualMicDeviceRow"
                active: !root.windows
                visible: active
                width: column.width
                sourceComponent: CopyableCardField {
                    title: "OrvaneVirtualMic"
                    description: Tr.t("把你的译声送进会议软件的麦克风", "Sends your translated voice into the meeting app's microphone")
                    status_label: root.own_devices_status
                    ready: !root.w || !root.w.virtual_devices_missing
                }
            }
            Loader {
                objectName: "MeetingBusDeviceRow"
                active: !root.windows
                visible: active
                width: column.width
                sourceComponent: CopyableCardField {
                    title: "OrvaneMeetingBus"
                    description: Tr.t("把会议里对方的声音交给 Orvane 翻译", "Hands meeting audio to Orvane for translation")
                    status_label: root.own_devices_status
                    ready: !root.w || !root.w.virtual_devices_missing
                }
            }
            Loader {
                objectName: "InstallVirtualDevicesRow"
                active: !!root.w && root.w.virtual_devices_missing && !root.devices_unchecked
                        && (!root.windows || root.w.virtual_devices_not_installed)
                visible: active
                width: column.width
                sourceComponent: InstallVirtualDevicesRow {
                    english: !!root.w && root.w.english_ui
                    onClicked: if (root.w) root.w.virtual_device_prompt_visible = true
                }
            }
            Loader {
                objectName: "CableDonationwareNote"
                active: root.windows
                visible: active
                width: column.width
                sourceComponent: BodyText {
                    height: implicitHeight
                    text: root.w && root.w.english_ui
                          ? "VB-CABLE and Hi-Fi Cable are VB-Audio donationware. Follow the official licensing terms for professional and enterprise use."
                          : "VB-CABLE 与 Hi-Fi Cable 为 VB-Audio Donationware；专业及企业使用请根据官方许可要求购买相应许可证。"
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }
            }
            Loader {
                objectName: "HifiCableSetupCard"
                active: root.windows
                visible: active
                width: column.width
                sourceComponent: HifiCableSetupCard {
                    window: root.w
                }
            }

            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("会议软件音频设置", "Meeting app audio settings")
            }
            CopyableField {
                objectName: "meeting_microphone_row"
                width: column.width
                label: root.windows ? (root.w.english_ui ? "Meeting microphone" : "会议麦克风") : Tr.t("麦克风", "Microphone")
                value: root.w ? root.w.meeting_microphone_label : ""
                show_copy_button: !root.windows
                onCopy_clicked: if (root.w) root.w.copy_text(root.w.meeting_microphone_label)
            }
            CopyableField {
                objectName: "meeting_speaker_row"
                width: column.width
                label: root.windows ? (root.w.english_ui ? "Meeting speaker" : "会议扬声器") : Tr.t("扬声器", "Speaker")
                value: root.w ? root.w.meeting_speaker_label : ""
                show_copy_button: !root.windows
                show_divider: false
                onCopy_clicked: if (root.w) root.w.copy_text(root.w.meeting_speaker_label)
            }

            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("翻译音色", "Voice")
            }
            BodyText {
                objectName: "voice_note"
                width: column.width
                height: implicitHeight
                text: Tr.t("千问与豆包分别保存音色，切换服务不会改变另一家的选择", "Qwen and Doubao save their voices separately; switching services keeps both choices")
                font_size: Theme.length_12
                wrap: Text.WordWrap
                color: Theme.muted_color
            }
            TranslationVoiceChoice {
                id: voice_choice
                objectName: "voice_choice"
                width: column.width
                enabled: !root.translating
                qwen_value: root.voice_value(false)
                doubao_value: root.voice_value(true)
                qwen_live_clone: !!root.w && root.w.qwen_voice_choice_flag
                doubao_live_clone: !!root.w && root.w.doubao_voice_choice_flag
                open_for: root.w && root.w.voice_list_open ? root.w.voice_list_origin : 0
                onToggle_list: (doubao) => root.toggle_voice_list(doubao)
                onAnchor_reported: (anchor, doubao) => root.report_voice_anchor(anchor, doubao)
                onFocus_out: (backward) => {
                    if (backward)
                        root.leave_voice_group()
                    else if (root.w)
                        root.w.audio_page_focus_forward = root.w.audio_page_focus_forward + 1
                }
            }
            Item {
                objectName: "manage_qwen_voices_row"
                width: column.width
                height: 44
                ManageQwenVoicesButton {
                    id: manage_button
                    y: 8
                    opens: true
                    width: parent.width
                    enabled: !root.translating
                    onClicked: root.open_qwen_voice_manager()
                    onTab_pressed: (backward) => {
                        if (backward)
                            voice_choice.focus_box(true)
                        else
                            root.leave_voice_group()
                    }
                }
            }
            Loader {
                objectName: "VoiceNoticeLine"
                active: root.translating || (!!root.w && root.w.voice_selection_notice_text !== "")
                visible: active
                width: column.width
                sourceComponent: VoiceNoticeLine {
                    translating: root.translating
                    notice: root.w ? root.w.voice_selection_notice_text : ""
                }
            }
        }
    }

    // While the sound server is away the virtual devices cannot be checked: their rows say so
    // instead of a state read before it went (no detail line of that state either), and offer
    // no install.
    readonly property bool devices_unchecked: !!w && !!w.sound_server_away
    readonly property string own_devices_status: devices_unchecked ? Tr.t("暂时无法检查", "Can't check now")
        : w && w.virtual_devices_missing ? Tr.t("未安装", "Not installed")
                                         : Tr.t("已安装", "Installed")

    // The voice box text: the saved voice's label, or the notice that it is gone.
    function voice_value(doubao) {
        if (!w)
            return ""
        const index = doubao ? w.doubao_voice_index : w.qwen_voice_index
        if (index < 0)
            return Tr.t("已保存的音色不可用，请重新选择", "The saved voice is unavailable; choose another voice")
        return Values.list_text(doubao ? w.doubao_voice_options : w.qwen_voice_options, index)
    }
}
