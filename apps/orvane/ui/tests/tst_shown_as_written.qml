import QtQuick
import QtTest
import Orvane.Ui

// Texts that come from outside the program (device names, account and service messages, voice
// names, captions) are shown as written: a text that looks like markup keeps every character.
Item {
    id: scene
    width: 900
    height: 600

    TestCase {
        name: "ShownAsWritten"
        when: windowShown

        readonly property string written: "<b>A&amp;B</b> <i>x</i>"

        Component {
            id: body_component
            BodyText {}
        }
        Component {
            id: toast_component
            ToastOverlay {
                width: 900
                height: 600
            }
        }
        Component {
            id: conversation_component
            ConversationText {}
        }
        Component {
            id: google_notice_component
            SignInGoogleNotice {
                width: 600
            }
        }
        Component {
            id: phone_notice_component
            SignInPhoneNotice {
                width: 600
            }
        }
        Component {
            id: venue_picker_component
            VenueOutputPicker {
                width: 400
                height: 34
            }
        }
        Component {
            id: plain_text_component
            Text {
                textFormat: Text.PlainText
            }
        }

        function test_outside_text_keeps_its_characters_data() {
            const w = written
            return [
                {tag: "body text", component: body_component, set: {text: w}},
                {tag: "toast", component: toast_component, set: {text: w}},
                {tag: "landing text", component: conversation_component, set: {text: w}},
                {tag: "google sign-in status", component: google_notice_component,
                 set: {window: {account_status_text: w, account_status_display_text: w}}},
                {tag: "phone sign-in status", component: phone_notice_component,
                 set: {window: {sms_status_text: w, sms_status_display_text: w}}},
                {tag: "venue speaker list", component: venue_picker_component,
                 set: {entries: ["Speakers", w], current_index: 0}, popup: true}
            ]
        }

        // The visible text items under `item` that show `text`.
        function shown(item, text, found) {
            if (item.textFormat !== undefined && item.text === text && item.visible && item.width > 0)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                shown(item.children[i], text, found)
            return found
        }

        function test_outside_text_keeps_its_characters(data) {
            const made = createTemporaryObject(data.component, scene, data.set)
            verify(made)
            let root = made
            if (data.popup) {
                const combo = findChild(made, "combo")
                combo.popup.open()
                tryVerify(() => combo.popup.opened, 10000)
                root = combo.popup.contentItem
            }
            let items = []
            tryVerify(() => (items = shown(root, written, [])).length > 0, 10000, "no item shows the text")
            for (const item of items) {
                const plain = createTemporaryObject(plain_text_component, scene,
                                                    {text: written, font: item.font})
                // Read as markup the line would be "A&B x", far narrower.
                fuzzyCompare(item.contentWidth, plain.contentWidth, 0.5)
            }
        }
    }
}
