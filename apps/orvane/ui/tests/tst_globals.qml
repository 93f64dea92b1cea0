import QtQuick
import QtTest
import Orvane.Ui

TestCase {
    id: test_case
    name: "UiGlobals"

    Component {
        id: label_component
        Item {
            property string fixed: Tr.t("准备就绪", "Ready")
            property string runtime: RuntimeText.localize("空闲")
        }
    }

    QtObject {
        id: fake_localizer
        function localize_text(text, english) {
            return (english ? "en:" : "zh:") + text
        }
    }

    function cleanup() {
        Tr.index = 0
        RuntimeText.ready = false
        RuntimeText.english = false
        RuntimeText.localize_text_handler = null
        Theme.dark = false
    }

    function test_tr_follows_index() {
        const label = createTemporaryObject(label_component, test_case)
        compare(label.fixed, "准备就绪")
        Tr.index = 1
        compare(label.fixed, "Ready")
        Tr.index = 7
        compare(label.fixed, "准备就绪")
    }

    function test_runtime_text_unchanged_until_ready() {
        const label = createTemporaryObject(label_component, test_case)
        RuntimeText.localize_text_handler = fake_localizer
        RuntimeText.english = true
        compare(label.runtime, "空闲")
        RuntimeText.ready = true
        compare(label.runtime, "en:空闲")
    }

    function test_runtime_text_rebinds_on_language_switch() {
        const label = createTemporaryObject(label_component, test_case)
        RuntimeText.localize_text_handler = fake_localizer
        RuntimeText.ready = true
        compare(label.runtime, "zh:空闲")
        RuntimeText.english = true
        compare(label.runtime, "en:空闲")
    }

    function test_runtime_text_without_handler_is_empty_once_ready() {
        const label = createTemporaryObject(label_component, test_case)
        RuntimeText.ready = true
        compare(label.runtime, "")
    }

    function test_theme_colours_follow_dark() {
        compare(Theme.text_color, Qt.color("#111111"))
        Theme.dark = true
        compare(Theme.text_color, Qt.color("#ECECEC"))
        compare(Theme.focus_ring_color, Qt.color("#4D5A8CF0"))
    }
}
