import QtQuick
import QtTest
import Orvane.Ui

// The sign-in card over a stand-in window: modes, slots and layout, the buttons' labels,
// enabling and callbacks, the notices, the fields and the cancel row; and, inside the sign-in
// frame over the shell, the Tab cycle.
Item {
    id: scene
    width: 1280
    height: 880

    Component {
        id: fake_component
        ShellFakeWindow {}
    }
    Component {
        id: panel_component
        SignInVerificationPanel {
            width: scene.width
            height: scene.height
        }
    }
    // The shell with the sign-in frame over it, as the window stacks them.
    Component {
        id: window_component
        FocusScope {
            property alias shell: shell
            property alias page: page
            property var window: null
            width: scene.width
            height: scene.height
            focus: true
            AppShell {
                id: shell
                anchors.fill: parent
                window: parent.window
            }
            SignInPage {
                id: page
                anchors.fill: parent
                signed_out_page: false
                window: parent.window
            }
        }
    }

    TestCase {
        name: "SignInVerificationPanel"
        when: windowShown

        readonly property string conflict: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。"

        function make(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const panel = createTemporaryObject(panel_component, scene, {window: fake})
            waitForItemPolished(findChild(panel, "card_column"))
            return {fake: fake, panel: panel}
        }
        function slot(panel, name) {
            const loader = findChild(panel, name)
            return loader && loader.visible ? loader.item : null
        }
        function button_of(panel, name) {
            return name === "SignInCancelRow" ? findChild(slot(panel, name), "cancel_button") : slot(panel, name)
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_modes_data() {
            const all = ["SignInGoogleButton", "SignInGoogleNotice", "SignInPhoneDivider", "SignInPhoneFields",
                         "SignInSendCodeButton", "SignInCodeField", "SignInVerifyButton", "SignInPhoneNotice",
                         "SignInCancelRow"]
            return [
                {tag: "sign in", step: 0, title: "Welcome to Orvane", slots: all},
                {tag: "link google", step: 1, title: "Link Google account",
                 slots: ["SignInGoogleButton", "SignInGoogleNotice", "SignInCancelRow"]},
                {tag: "link phone", step: 2, title: "Link phone number", slots: all.slice(2)},
                {tag: "step 5", step: 5, title: "Link phone number", slots: all},
                {tag: "step -1", step: -1, title: "Link phone number", slots: all}
            ]
        }
        function test_modes(data) {
            Tr.index = 1
            const made = make({sign_in_step: data.step})
            compare(findChild(made.panel, "title").text, data.title)
            compare(findChild(made.panel, "wordmark").text, "Orvane")
            const names = ["SignInGoogleButton", "SignInGoogleNotice", "SignInPhoneDivider", "SignInPhoneFields",
                           "SignInSendCodeButton", "SignInCodeField", "SignInVerifyButton", "SignInPhoneNotice",
                           "SignInCancelRow"]
            compare(names.filter(n => slot(made.panel, n) !== null), data.slots)
            // The cancel row sits at the card's bottom padding in every mode.
            const card = findChild(made.panel, "card")
            const cancel = findChild(made.panel, "SignInCancelRow")
            compare(cancel.mapToItem(card, 0, 0).y, 556)
            compare(cancel.mapToItem(card, 0, 0).x, 28)
        }

        function test_card_is_centred_without_clamping_data() {
            return [
                {tag: "default window", width: 1280, height: 880, x: 415, y: 130},
                {tag: "800 x 500", width: 800, height: 500, x: 175, y: -60}
            ]
        }
        function test_card_is_centred_without_clamping(data) {
            const made = make({})
            made.panel.width = data.width
            made.panel.height = data.height
            const card = findChild(made.panel, "card")
            compare(card.x, data.x)
            compare(card.y, data.y)
            compare(card.width, 450)
            compare(card.height, 620)
        }

        function test_slots_follow_the_step_with_11_px_gaps() {
            const made = make({sign_in_step: 0})
            made.fake.sign_in_step = 2
            const subtitle = findChild(made.panel, "subtitle")
            const divider = findChild(made.panel, "SignInPhoneDivider")
            verify(slot(made.panel, "SignInGoogleButton") === null)
            tryVerify(() => divider.y === subtitle.y + subtitle.height + 11)
        }

        function test_geometry_of_the_step_0_buttons() {
            const made = make({})
            for (const name of ["SignInGoogleButton", "SignInSendCodeButton", "SignInVerifyButton"]) {
                const button = slot(made.panel, name)
                compare(button.width, 394, name)
            }
            compare(slot(made.panel, "SignInGoogleButton").height, 42)
            compare(slot(made.panel, "SignInSendCodeButton").height, 38)
            const cancel = button_of(made.panel, "SignInCancelRow")
            compare(cancel.width, 80)
            compare(cancel.height, 36)
            compare(cancel.x, 314)
            const fields = slot(made.panel, "SignInPhoneFields")
            compare(findChild(fields, "prefix_field").width, 86)
            compare(findChild(fields, "number_field").x, 94)
            compare(findChild(fields, "number_field").width, 300)
            compare(fields.implicitWidth, 254)
            compare(fields.height, 38)
            // A row narrower than 86 + 8 + 160 keeps both minimums and overflows.
            fields.width = 200
            compare(findChild(fields, "number_field").x, 94)
            compare(findChild(fields, "number_field").width, 160)
        }

        function test_button_labels_and_enabling_data() {
            return [
                {tag: "idle sign-in", set: {}, google: "Continue with Google", send: "Send code", verify: "Sign in", enabled: [true, true, true]},
                {tag: "google sign-in busy", set: {google_sign_in_busy: true}, google: "Waiting for browser authorization…",
                 send: "Send code", verify: "Sign in", enabled: [false, false, false]},
                {tag: "sms busy", set: {sms_busy: true}, google: "Continue with Google", send: "Send code", verify: "Verifying…",
                 enabled: [false, false, false]},
                {tag: "resend 45", set: {sms_resend_seconds: 45}, google: "Continue with Google", send: "Resend (45s)",
                 verify: "Sign in", enabled: [true, false, true]},
                {tag: "phone link, sms busy", set: {sign_in_step: 2, sms_busy: true}, send: "Send code", verify: "Linking…",
                 enabled: [null, false, false]},
                {tag: "phone link", set: {sign_in_step: 2}, send: "Send code", verify: "Confirm link", enabled: [null, true, true]},
                {tag: "google link busy", set: {sign_in_step: 1, google_binding_busy: true}, google: "Waiting for browser authorization…",
                 enabled: [false, null, null]},
                {tag: "google link", set: {sign_in_step: 1}, google: "Link with Google", enabled: [true, null, null]},
                {tag: "nothing offered", set: {google_sign_in_offered: false, sms_sign_in_offered: false},
                 google: "Continue with Google", send: "Send code", verify: "Sign in", enabled: [false, false, false]}
            ]
        }
        function test_button_labels_and_enabling(data) {
            Tr.index = 1
            const made = make(data.set)
            const names = ["SignInGoogleButton", "SignInSendCodeButton", "SignInVerifyButton"]
            const texts = [data.google, data.send, data.verify]
            for (let i = 0; i < 3; ++i) {
                const button = slot(made.panel, names[i])
                if (data.enabled[i] === null) {
                    verify(button === null, names[i])
                    continue
                }
                compare(button.text, texts[i], names[i])
                compare(button.enabled, data.enabled[i], names[i])
            }
            // Cancel is never disabled.
            verify(button_of(made.panel, "SignInCancelRow").enabled)
        }

        function test_resend_label_in_chinese() {
            const made = make({sms_resend_seconds: 45})
            compare(slot(made.panel, "SignInSendCodeButton").text, "重新获取 (45s)")
        }

        function test_button_callbacks_data() {
            return [
                {tag: "google, sign in", step: 0, button: "SignInGoogleButton", calls: ["start_google_sign_in()"]},
                {tag: "google, link", step: 1, button: "SignInGoogleButton", calls: ["start_google_binding()"]},
                {tag: "send, sign in", step: 0, button: "SignInSendCodeButton", calls: ["send_sign_in_sms_code()"]},
                {tag: "send, link", step: 2, button: "SignInSendCodeButton", calls: ["send_binding_sms_code()"]},
                {tag: "verify, sign in", step: 0, button: "SignInVerifyButton", calls: ["verify_sign_in_sms_code()"]},
                {tag: "verify, link", step: 2, button: "SignInVerifyButton", calls: ["verify_binding_sms_code()"]},
                {tag: "verify, step 5", step: 5, button: "SignInVerifyButton", calls: ["verify_sign_in_sms_code()"]}
            ]
        }
        function test_button_callbacks(data) {
            const made = make({sign_in_step: data.step})
            const button = slot(made.panel, data.button)
            mouseClick(button)
            compare(made.fake.calls, data.calls)
            verify(!button.activeFocus)
        }

        function test_busy_button_ignores_activation() {
            const made = make({google_sign_in_busy: true})
            const google = slot(made.panel, "SignInGoogleButton")
            mouseClick(google)
            google.Accessible.pressAction()
            compare(made.fake.calls, [])
            compare(findChild(google, "label").parent.parent.opacity, 0.45)
        }

        function test_cancel_data() {
            return [
                {tag: "sign in", step: 0, call: "cancel_sign_in()"},
                {tag: "google link", step: 1, call: "cancel_binding()"},
                {tag: "phone link", step: 2, call: "cancel_binding()"},
                {tag: "step 5", step: 5, call: "cancel_binding()"},
                {tag: "step -1", step: -1, call: "cancel_binding()"}
            ]
        }
        function test_cancel(data) {
            const made = make({sign_in_step: data.step})
            mouseClick(button_of(made.panel, "SignInCancelRow"))
            compare(made.fake.calls, [data.call])
            compare(made.fake.sign_in_open, false)
            compare(made.fake.sign_in_step, 0)
        }

        function test_google_notice_data() {
            return [
                {tag: "sign in", step: 0, status: "", lang: 1, text: "Sign-in opens in your system browser; Orvane never sees your Google password"},
                {tag: "link", step: 1, status: "", lang: 1, text: "Linking never signs you out; cancelling or failing leaves the account unchanged"},
                {tag: "link zh", step: 1, status: "", lang: 0, text: "绑定不会退出当前账号；取消或失败不会改动账号"},
                {tag: "status", step: 0, status: "something went wrong", lang: 0, text: "something went wrong"}
            ]
        }
        function test_google_notice(data) {
            Tr.index = data.lang
            const made = make({sign_in_step: data.step, account_status_text: data.status})
            const notice = slot(made.panel, "SignInGoogleNotice")
            compare(notice.text, data.text)
            compare(notice.color, Qt.color("#6B6B6B"))
        }

        function test_phone_notice_data() {
            return [
                {tag: "conflict, light", status: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。", dark: false, lang: 1,
                 text: "This phone number belongs to another account. Please link an unregistered phone number.", color: "#DC2626"},
                {tag: "conflict, dark", status: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。", dark: true, lang: 0,
                 text: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。", color: "#F06363"},
                {tag: "conflict plus a space", status: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。 ", dark: false, lang: 0,
                 text: "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。 ", color: "#6B6B6B"},
                {tag: "hint, sign in", status: "", step: 0, dark: false, lang: 1, text: "The SMS code may incur carrier charges", color: "#6B6B6B"},
                {tag: "hint, link", status: "", step: 2, dark: true, lang: 1, text: "A linking code will be sent to this phone number", color: "#A1A1A1"},
                {tag: "not offered", status: "", offered: false, dark: false, lang: 1, text: "SMS sign-in is unavailable", color: "#6B6B6B"}
            ]
        }
        function test_phone_notice(data) {
            Tr.index = data.lang
            Theme.dark = data.dark
            const made = make({sms_status_text: data.status, sign_in_step: data.step || 0,
                               sms_sign_in_offered: data.offered === undefined ? true : data.offered})
            const notice = slot(made.panel, "SignInPhoneNotice")
            compare(notice.text, data.text)
            compare(notice.color, Qt.color(data.color))
        }

        function test_divider_caption_data() {
            return [
                {tag: "sign in", step: 0, text: "Or sign in with a phone number"},
                {tag: "link", step: 2, text: "Phone number to link"}
            ]
        }
        function test_divider_caption(data) {
            Tr.index = 1
            const made = make({sign_in_step: data.step})
            const divider = slot(made.panel, "SignInPhoneDivider")
            const caption = findChild(divider, "caption")
            compare(caption.text, data.text)
            const left = findChild(divider, "left_rule")
            const right = findChild(divider, "right_rule")
            // The caption stays centred: the rules differ by the odd pixel at most.
            verify(Math.abs(left.width - right.width) <= 1)
            compare(left.y, 8.5)
        }

        function test_fields_are_two_way_and_lock_while_busy() {
            const made = make({phone_number_input: "123"})
            const fields = slot(made.panel, "SignInPhoneFields")
            const number = findChild(fields, "number_field")
            const code = slot(made.panel, "SignInCodeField")
            compare(number.text, "123")
            number.set_text("13800138000")
            compare(made.fake.phone_number_input, "13800138000")
            code.set_text("654321")
            compare(made.fake.sms_code_input, "654321")
            // The application's writes still show after an edit.
            made.fake.phone_number_input = ""
            compare(number.text, "")
            made.fake.sms_code_input = ""
            compare(code.text, "")
            verify(!number.read_only && !code.read_only)
            made.fake.sms_busy = true
            verify(number.read_only && findChild(fields, "prefix_field").read_only && code.read_only)
            made.fake.sms_busy = false
            made.fake.sms_sign_in_offered = false
            verify(number.read_only && code.read_only)
        }

        function test_card_colours_data() {
            return [
                {tag: "light", dark: false, card: "#FFFFFF", border: "#E5E5E5", title: "#111111", subtitle: "#6B6B6B"},
                {tag: "dark", dark: true, card: "#2A2A2A", border: "#363636", title: "#ECECEC", subtitle: "#A1A1A1"}
            ]
        }
        function test_card_colours(data) {
            Theme.dark = data.dark
            const made = make({})
            const card = findChild(made.panel, "card")
            compare(card.color, Qt.color(data.card))
            compare(card.border.color, Qt.color(data.border))
            compare(card.radius, 16)
            compare(findChild(made.panel, "title").color, Qt.color(data.title))
            compare(findChild(made.panel, "subtitle").color, Qt.color(data.subtitle))
        }

        // Which of the card's stops holds the focus, or "elsewhere".
        function focused_stop(panel) {
            const fields = slot(panel, "SignInPhoneFields")
            const stops = [
                ["google", slot(panel, "SignInGoogleButton")],
                ["prefix", findChild(fields, "prefix_field").input],
                ["number", findChild(fields, "number_field").input],
                ["send", slot(panel, "SignInSendCodeButton")],
                ["code", slot(panel, "SignInCodeField").input],
                ["verify", slot(panel, "SignInVerifyButton")],
                ["cancel", button_of(panel, "SignInCancelRow")]
            ]
            for (const [name, item] of stops) {
                if (item && item.activeFocus)
                    return name
            }
            return "elsewhere"
        }
        function walk(panel, shell, key, modifiers, presses) {
            const seen = []
            for (let i = 0; i < presses; ++i) {
                keyClick(key, modifiers)
                const name = focused_stop(panel)
                // Invisible frame anchors hand the focus on; they are not stops of their own.
                if (name !== "elsewhere")
                    seen.push(name)
                for (const entry of ["meeting_entry", "venue_entry", "history_entry", "settings_entry"])
                    verify(!findChild(shell, entry).focused, entry + " reached")
                verify(!findChild(shell, "language_toggle").focused)
                verify(!findChild(shell, "appearance_toggle").focused)
            }
            return seen
        }

        function test_tab_cycles_inside_the_card() {
            const fake = createTemporaryObject(fake_component, scene)
            const host = createTemporaryObject(window_component, scene, {window: fake})
            host.page.take_focus()
            const panel = findChild(host.page, "SignInVerificationPanel")
            verify(panel !== null)
            const cycle = ["google", "prefix", "number", "send", "code", "verify", "cancel"]
            // Twelve presses: the seven stops, one press onto the frame's start anchor, then round
            // again; the frame adds no other stop.
            const forward = walk(panel, host.shell, Qt.Key_Tab, Qt.NoModifier, 12)
            compare(forward, cycle.concat(cycle.slice(0, 4)))
            // From the send button back round through Cancel (one press onto the end anchor).
            const backward = walk(panel, host.shell, Qt.Key_Backtab, Qt.ShiftModifier, 12)
            compare(backward, ["number", "prefix", "google"].concat(cycle.slice().reverse().slice(0, 7)))
        }
    }
}
