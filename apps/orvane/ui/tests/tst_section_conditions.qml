import QtQuick
import QtTest
import Orvane.Ui

// The sections other pages hold only under a condition of the window: the session header's
// direction selector, the device picker's switch area over the first device control, the
// venue card's output list and the onboarding device step's built-in capture row. Each follows
// its condition in both directions, and a section that comes back is a new one.
Item {
    id: scene
    width: 1028
    height: 880

    Component {
        id: session_fake_component
        SessionFakeWindow {}
    }
    Component {
        id: panel_component
        SessionPanel {
            width: scene.width
            height: scene.height
        }
    }
    Component {
        id: popup_fake_component
        // With the window's own formulas for the inputs of the switch area.
        PopupFakeWindow {
            property bool audio_preparation_pending: false
            start_shortcut_mode: near(active_mode, 0) || near(active_mode, 2)
            session_busy: near(active_mode, 2) ? venue_running : (translating || audio_preparation_pending)
        }
    }
    Component {
        id: picker_component
        AudioDevicePicker {
            width: scene.width
            height: scene.height
        }
    }
    Component {
        id: venue_window_component
        QtObject {
            property bool venue_multi_output: false
            property bool venue_running: false
            property bool english_ui: false
        }
    }
    Component {
        id: venue_card_component
        VenueOutputModeCard { width: 696 }
    }
    Component {
        id: rows_component
        RowList {}
    }
    Component {
        id: onboarding_fake_component
        OnboardingFakeWindow { onboarding_step: 2 }
    }
    Component {
        id: wizard_component
        OnboardingWizard {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        name: "SectionConditions"
        when: windowShown

        function cleanup() {
            Platform.windows = false
            Tr.index = 0
        }

        function selector_shown(header) {
            const slot = findChild(header, "DirectionSelector")
            return slot !== null && slot.item !== null && findChild(slot.item, "slot1") !== null
        }

        // ---- The direction selector of the session header ----

        function test_direction_selector_follows_mode_and_language_lists() {
            const fake = createTemporaryObject(session_fake_component, scene, {signed_in: true})
            const panel = createTemporaryObject(panel_component, scene, {window: fake})
            const header = findChild(panel, "SessionHeader").item
            verify(header)
            const steps = [
                {tag: "lists not ready", set: {qwen_meeting_languages_ready: false}, shown: false},
                {tag: "lists ready", set: {qwen_meeting_languages_ready: true}, shown: true},
                {tag: "venue interpretation", set: {active_mode: 2}, shown: false},
                {tag: "back to the meeting", set: {active_mode: 0}, shown: true},
                {tag: "lists rebuilt", set: {qwen_meeting_languages_ready: false}, shown: false},
                {tag: "rebuild ended", set: {qwen_meeting_languages_ready: true}, shown: true},
                {tag: "venue while rebuilding", set: {active_mode: 2, qwen_meeting_languages_ready: false}, shown: false},
                {tag: "meeting before the lists", set: {active_mode: 0}, shown: false},
                {tag: "lists come", set: {qwen_meeting_languages_ready: true}, shown: true}
            ]
            for (const step of steps) {
                for (const key in step.set)
                    fake[key] = step.set[key]
                tryCompare(header, "selector_shown", step.shown, 5000, step.tag)
                tryVerify(() => selector_shown(header) === step.shown, 5000, step.tag)
            }
        }

        // ---- The device picker's switch area over the first device control ----

        function test_first_control_switch_area_data() {
            return [
                {tag: "meeting, idle", set: {}, shown: true},
                {tag: "history", set: {active_mode: 1}, shown: false},
                {tag: "venue, idle", set: {active_mode: 2}, shown: true},
                {tag: "venue running", set: {active_mode: 2, venue_running: true}, shown: false},
                {tag: "venue running does not matter in a meeting", set: {venue_running: true}, shown: true},
                {tag: "meeting translating", set: {translating: true}, shown: false},
                {tag: "audio preparation pending", set: {audio_preparation_pending: true}, shown: false},
                {tag: "a shown caption row", set: {}, captions: 1, shown: false},
                {tag: "a caption row, translating", set: {translating: true}, captions: 1, shown: false}
            ]
        }
        function test_first_control_switch_area(data) {
            const fake = createTemporaryObject(popup_fake_component, scene)
            for (const key in data.set)
                fake[key] = data.set[key]
            if (data.captions) {
                const rows = createTemporaryObject(rows_component, scene)
                rows.values = ["Caption 1"]
                fake.shown_caption_rows = rows
            }
            const picker = createTemporaryObject(picker_component, scene, {window: fake})
            compare(findChild(picker, "switch_area_1").visible, data.shown)
        }

        function test_switch_area_goes_with_the_first_caption_and_returns_with_the_last() {
            const fake = createTemporaryObject(popup_fake_component, scene)
            const rows = createTemporaryObject(rows_component, scene)
            fake.shown_caption_rows = rows
            const picker = createTemporaryObject(picker_component, scene, {window: fake})
            const area = findChild(picker, "switch_area_1")
            compare(area.visible, true)
            rows.values = ["Caption 1"]
            compare(area.visible, false)
            rows.values = ["Caption 1", "Caption 2"]
            compare(area.visible, false)
            rows.values = []
            compare(area.visible, true)
        }

        // ---- The venue card's output list ----

        function test_output_list_exists_only_with_several_outputs_and_comes_back_new() {
            const window = createTemporaryObject(venue_window_component, scene)
            const card = createTemporaryObject(venue_card_component, scene, {window: window})
            compare(findChild(card, "output_list"), null)
            window.venue_multi_output = true
            const first = findChild(card, "output_list")
            verify(first)
            first.objectName = "output_list_before"
            window.venue_multi_output = false
            tryVerify(() => findChild(card, "output_list_before") === null, 5000, "the list is destroyed")
            compare(findChild(card, "output_list"), null)
            window.venue_multi_output = true
            const second = findChild(card, "output_list")
            verify(second)
            compare(findChild(card, "output_list_before"), null)
        }
            // ---- The onboarding device step's built-in capture row ----

        // The rows of the device step that are in its card now, by name (a dropped row leaves
        // the card at once; the object itself goes at the next deferred deletion).
        function device_rows(wizard) {
            return ["capture_row", "speaker_row"].filter(name => {
                const row = findChild(wizard, name)
                return row !== null && row.parent !== null && row.visible
            })
        }

        // A step made before start-up has finished shows the meeting speaker row; the built-in
        // capture row replaces it once the window is filled, and only one of them ever exists.
        function test_capture_row_replaces_the_speaker_row_once_start_up_has_finished() {
            Tr.index = 1
            Platform.windows = false
            const window = createTemporaryObject(onboarding_fake_component, scene)
            const wizard = createTemporaryObject(wizard_component, scene, {window: window})
            compare(device_rows(wizard), ["speaker_row"])
            const speaker = findChild(wizard, "speaker_row")
            compare([speaker.title, speaker.description], ["OrvaneMeetingBus", "Speaker in meeting apps"])

            Platform.windows = true
            compare(device_rows(wizard), ["capture_row"])
            tryVerify(() => findChild(wizard, "speaker_row") === null, 5000, "the speaker row is destroyed")
            const capture = findChild(wizard, "capture_row")
            compare([capture.title, capture.status_label, capture.description],
                    ["Built-in meeting audio capture", "Included",
                     "Choose the meeting app or system audio; no virtual speaker needed"])
            capture.objectName = "capture_row_before"

            // Both ways: the speaker row returns, and the capture row that follows is a new one.
            Platform.windows = false
            tryVerify(() => findChild(wizard, "capture_row_before") === null, 5000, "the capture row is destroyed")
            compare(device_rows(wizard), ["speaker_row"])
            Platform.windows = true
            compare(device_rows(wizard), ["capture_row"])
            compare(findChild(wizard, "capture_row_before"), null)
        }

        // The row's texts in Chinese; the card is as tall as the row that exists (a dropped row
        // takes no room).
        function test_capture_row_texts_in_chinese_and_the_card_fits_the_row_that_exists() {
            Platform.windows = true
            const window = createTemporaryObject(onboarding_fake_component, scene)
            const wizard = createTemporaryObject(wizard_component, scene, {window: window})
            const capture = findChild(wizard, "capture_row")
            compare([capture.title, capture.status_label, capture.description],
                    ["内置会议音频采集", "已包含", "选择会议应用或系统声音，无需虚拟扬声器"])
            const card = findChild(wizard, "VirtualDeviceStep")
            const microphone = findChild(wizard, "microphone_row")
            compare(card.height, microphone.height + capture.height + 2)
            Platform.windows = false
            const speaker = findChild(wizard, "speaker_row")
            verify(speaker)
            tryCompare(card, "height", microphone.height + speaker.height + 2)
        }
    }
}
