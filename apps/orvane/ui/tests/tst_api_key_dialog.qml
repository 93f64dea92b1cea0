import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 700

    TestCase {
        name: "ApiKeyDialog"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {
                signed_in: true
                api_key_dialog_open: true
                api_key_dialog_for_venue: false
            }
        }
        Component {
            id: dialog_component
            ApiKeyDialog {}
        }

        function make_dialog(props, size) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const dialog = createTemporaryObject(dialog_component, scene,
                                                 Object.assign({window: window}, size || {width: scene.width, height: scene.height}))
            dialog.take_focus()
            return dialog
        }

        function cleanup() {
            Tr.index = 0
            Theme.dark = false
            Platform.windows = false
            RuntimeText.ready = false
        }

        function test_card_by_service_data() {
            return [
                {tag: "Doubao", props: {provider_index: 0}, height: 250, name: "Doubao Interpreter", workspace: false},
                {tag: "Qwen", props: {provider_index: 3}, height: 300, name: "Qwen Live", workspace: true},
                {tag: "venue Qwen in a narrow window", props: {provider_index: 0, api_key_dialog_for_venue: true, venue_provider_index: 3},
                 size: {width: 400, height: 200}, height: 300, name: "Qwen Live", workspace: true}
            ]
        }

        function test_card_by_service(data) {
            Tr.index = 1
            const size = data.size || {width: scene.width, height: scene.height}
            const dialog = make_dialog(data.props, size)
            const card = findChild(dialog, "api_key_card")
            compare([card.x, card.width, card.height], [(size.width - 450) / 2, 450, data.height])
            compare(card.y, (size.height - data.height) / 2)
            compare(findChild(dialog, "service_name").text, data.name)
            compare(findChild(dialog, "ApiKeyDialogWorkspaceField").active, data.workspace)
            const row = findChild(dialog, "button_row")
            compare(row.y, data.height - 60)
            compare([dialog.guide_button.x, dialog.cancel_button.x, dialog.save_button.x], [0, 232, 322])
            compare([dialog.guide_button.width, dialog.cancel_button.width, dialog.save_button.width], [96, 80, 80])
        }

        function test_save_needs_a_key_outside_qwen() {
            const dialog = make_dialog({provider_index: 0})
            verify(!dialog.can_save)
            compare(dialog.save_button.opacity < 1 || !dialog.save_button.enabled, true)
            verify(!dialog.save_button.enabled)
            keyClick(Qt.Key_Return)
            compare(dialog.window.calls, ["submit_api_key_dialog()"], "Enter always asks; the window refuses")
            mouseClick(dialog.save_button)
            compare(dialog.window.calls.length, 1, "a disabled Save does nothing")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(dialog.cancel_button.activeFocus, "Shift+Tab without a key goes to Cancel")
        }

        function test_typing_fills_the_window_and_enables_save() {
            const dialog = make_dialog({provider_index: 0, api_key_extra_input: "密钥看起来不完整，请检查是否整段粘贴"})
            compare(dialog.key_field.error_text, "密钥看起来不完整，请检查是否整段粘贴")
            keyClick("a")
            compare(dialog.window.api_key_input, "a")
            compare(dialog.window.api_key_extra_input, "", "an edit clears the message")
            verify(dialog.can_save)
            verify(dialog.save_button.enabled)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(dialog.save_button.activeFocus)
            keyClick(Qt.Key_Space)
            compare(dialog.window.calls, ["submit_api_key_dialog()"])
        }

        function test_tab_order_data() {
            return [
                {tag: "Doubao, Tab", provider: 0, shift: false, target: "cancel_button"},
                {tag: "Qwen, Shift+Tab", provider: 3, shift: true, target: "save_button"}
            ]
        }

        function test_tab_order(data) {
            const dialog = make_dialog({provider_index: data.provider})
            verify(dialog.key_field.has_focus)
            keyClick(data.shift ? Qt.Key_Backtab : Qt.Key_Tab, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
            verify(findChild(dialog, data.target).activeFocus)
        }

        function test_tab_after_save_returns_to_the_key_field() {
            const dialog = make_dialog({provider_index: 3})
            dialog.save_button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(dialog.key_field.has_focus)
        }

        function test_cancel_and_clicks_outside_the_card_data() {
            return [
                {tag: "Cancel", target: "cancel_button"},
                {tag: "the backdrop", target: "backdrop"}
            ]
        }

        function test_cancel_and_clicks_outside_the_card(data) {
            const dialog = make_dialog({provider_index: 0, api_key_input: "secret"})
            const target = findChild(dialog, data.target)
            mouseClick(target, 5, 5)
            compare(dialog.window.api_key_dialog_open, false)
            compare(dialog.window.api_key_input, "")
        }

        // A click on the card itself (its texts, the gaps between its rows, its padding) keeps
        // the dialog open with the typed key and leaves the focus in the key field: it reached
        // the backdrop beneath before and cancelled, losing a key pasted a moment earlier.
        function test_clicks_on_the_card_keep_the_typed_key_data() {
            return [
                {tag: "title", target: "title", x: 5, y: 5},
                {tag: "service line", target: "service_name", x: 5, y: 5},
                {tag: "storage note", target: "storage_note", x: 5, y: 5},
                {tag: "padding", target: "api_key_card", x: 8, y: 8},
                {tag: "beside the buttons", target: "button_row", x: 150, y: 18},
                {tag: "Qwen, under the workspace field", target: "storage_note", x: 300, y: 2, props: {provider_index: 3}}
            ]
        }

        function test_clicks_on_the_card_keep_the_typed_key(data) {
            const dialog = make_dialog(Object.assign({provider_index: 0, api_key_input: "secret"}, data.props || {}))
            verify(dialog.key_field.has_focus)
            mouseClick(findChild(dialog, data.target), data.x, data.y)
            verify(dialog.window.api_key_dialog_open)
            compare(dialog.window.api_key_input, "secret")
            verify(dialog.key_field.has_focus)
            // Only the card holds them: a click beside it still cancels.
            const card = findChild(dialog, "api_key_card")
            mouseClick(dialog, card.x - 10, card.y + 10)
            compare(dialog.window.api_key_dialog_open, false)
            compare(dialog.window.api_key_input, "")
        }

        function test_clicks_on_the_fields_keep_it_open() {
            const dialog = make_dialog({provider_index: 3})
            mouseClick(dialog.key_field)
            const workspace = findChild(dialog, "ApiKeyDialogWorkspaceField").item
            mouseClick(workspace)
            verify(dialog.window.api_key_dialog_open)
        }

        function test_guide_button() {
            const dialog = make_dialog({provider_index: 3, api_key_guide_error_text: "old"})
            mouseClick(dialog.guide_button)
            compare(dialog.window.api_key_guide_error_text, "")
            compare(dialog.window.calls, ["open_api_key_guide(3)"])
            verify(dialog.window.api_key_dialog_open)
        }

        function test_workspace_field_follows_the_window() {
            const dialog = make_dialog({provider_index: 3, api_key_dialog_workspace: "llm-a", api_key_extra_input: "x"})
            const workspace = findChild(dialog, "ApiKeyDialogWorkspaceField").item
            compare(workspace.text, "llm-a")
            verify(!workspace.password)
            compare(workspace.error_text, "")
            workspace.focus_input()
            keyClick(Qt.Key_End)
            keyClick("b")
            compare(dialog.window.api_key_dialog_workspace, "llm-ab")
            compare(dialog.window.api_key_extra_input, "")
            keyClick(Qt.Key_Return)
            compare(dialog.window.calls, [], "Enter in the workspace field does nothing")
            dialog.window.api_key_dialog_workspace = "llm-z"
            compare(workspace.text, "llm-z")
        }

        function test_storage_note_data() {
            return [
                {tag: "this build's seal", windows: true, text: "Keys saved here are encrypted with AES-256-GCM and a per-user key file"},
                {tag: "private file", windows: false, text: "Keys saved here go only to a private local file (mode 0600)"}
            ]
        }

        function test_storage_note(data) {
            Tr.index = 1
            Platform.windows = data.windows
            const dialog = make_dialog({provider_index: 0})
            compare(findChild(dialog, "storage_note").text, data.text)
        }

        function test_texts_in_chinese_for_other_language_indices() {
            Tr.index = 2
            const dialog = make_dialog({provider_index: 0})
            compare(findChild(dialog, "title").text, "设置 API 密钥")
            compare([dialog.guide_button.text, dialog.cancel_button.text, dialog.save_button.text], ["配置指南", "取消", "保存"])
        }
    }
}
