import QtQuick
import QtTest
import Orvane.Ui

// The window positions that widgets publish for other items (where a pick list, a menu or a
// guide's pointer opens) follow the widget wherever it goes: a scroll of the list around it, a
// move or resize of a parent, a language switch that moves it, a scroll bar that narrows its
// column. Each published position is compared with where the widget's element really is.
Item {
    id: scene
    width: 900
    height: 600

    Component {
        id: fake_component
        QtObject {
            property bool english_ui: false
            property bool windows_platform: true
            property bool audio_setup_busy: false
        }
    }

    Component {
        id: host_component
        // A scrolling column, centred in its host like the pages' columns, that narrows by 15 px
        // while `bar_shown`, as the pages' own scroll bars make their content.
        Item {
            id: host
            property var window: null
            property bool bar_shown: false
            property alias flick: flick
            property alias picker: picker
            property alias source: source
            property alias reference: reference
            property alias suggestion: suggestion
            width: 800
            height: 300

            Flickable {
                id: flick
                width: host.width - (host.bar_shown ? 15 : 0)
                height: host.height
                clip: true
                contentWidth: width
                contentHeight: 1200

                Column {
                    x: (flick.width - width) / 2
                    y: 120
                    width: Math.min(flick.width, 600)
                    spacing: 10

                    PickerField {
                        id: picker
                        width: parent.width
                        label: Tr.t("音色", "Voice")
                        value_text: "Tina"
                    }
                    SourceCard {
                        id: source
                        width: parent.width / 2
                        title: Tr.t("麦克风", "Microphone")
                    }
                    SetupButtonCard {
                        id: suggestion
                        width: parent.width
                        window: host.window
                        kind: "hifi_suggestion"
                    }
                    Item {
                        width: parent.width
                        height: 24
                        SetupButtonCard {
                            id: reference
                            // As the ready content's row places it: at the row's right end, as
                            // wide as the language's label.
                            x: parent.width - width
                            width: host.window && host.window.english_ui ? 156 : 98
                            window: host.window
                            kind: "configuration_reference"
                        }
                    }
                }
            }
        }
    }

    TestCase {
        name: "AnchorsFollow"
        when: windowShown

        function cleanup() {
            Tr.index = 0
        }

        function check(host) {
            const at = (item) => item.mapToItem(null, 0, 0)
            const field_box = findChild(host.picker, "field")
            compare(host.picker.field_position, at(field_box), "picker field")
            compare(host.source.absolute_position, at(host.source), "source card")
            compare(host.suggestion.anchor_position, at(host.suggestion.button), "Hi-Fi Cable suggestion")
            compare(host.reference.anchor_position, at(host.reference.button), "configuration reference")
        }

        function test_published_positions_follow_data() {
            return [
                {tag: "scroll", change: (host) => { host.flick.contentY = 70 }},
                {tag: "parent moved", change: (host) => { host.x = 25; host.y = 40 }},
                {tag: "resize", change: (host) => { host.width = 700 }},
                {tag: "language switch", change: (host) => { Tr.index = 1; host.window.english_ui = true }},
                {tag: "scroll bar appears", change: (host) => { host.bar_shown = true }},
                {tag: "scroll bar appears, then a scroll",
                 change: (host) => { host.bar_shown = true; host.flick.contentY = 90 }}
            ]
        }
        function test_published_positions_follow(data) {
            const window = createTemporaryObject(fake_component, scene)
            const host = createTemporaryObject(host_component, scene, {window: window})
            check(host)
            data.change(host)
            check(host)
        }
    }
}
