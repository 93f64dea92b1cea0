import QtQuick
import QtTest
import Orvane.Ui

// The signed-out landing's widgets: LandingIcon, ConversationText and LandingActionButton.
Item {
    id: scene
    width: 400
    height: 300

    TestCase {
        name: "Landing"
        when: windowShown

        Component {
            id: icon_component
            LandingIcon {}
        }
        Component {
            id: text_component
            ConversationText {}
        }
        Component {
            id: button_component
            LandingActionButton {
                width: 120
                height: 40
                label: "Sign in"
            }
        }
        SignalSpy {
            id: activations
            signalName: "activated"
        }

        function cleanup() {
            Theme.dark = false
        }

        // The keys of a focused landing button are those of every clickable widget: Space, Return
        // and keypad Enter act whatever the modifiers (keypad Enter once did nothing here); other
        // keys pass on, and a disabled button takes none.
        function test_button_activation_keys_data() {
            return [
                {tag: "space", key: Qt.Key_Space, modifiers: Qt.NoModifier, enabled: true, acts: true},
                {tag: "return", key: Qt.Key_Return, modifiers: Qt.NoModifier, enabled: true, acts: true},
                {tag: "keypad enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, enabled: true, acts: true},
                {tag: "shift return", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, enabled: true, acts: true},
                {tag: "letter", key: Qt.Key_A, modifiers: Qt.NoModifier, enabled: true, acts: false},
                {tag: "keypad enter, disabled", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, enabled: false, acts: false},
            ]
        }
        function test_button_activation_keys(data) {
            const button = createTemporaryObject(button_component, scene)
            activations.clear()
            activations.target = button
            button.face.forceActiveFocus()
            verify(button.face.activeFocus)
            button.enabled = data.enabled
            keyClick(data.key, data.modifiers)
            compare(activations.count, data.acts ? 1 : 0)
        }

        function test_icon_names_data() {
            const arrow = "M 4 12 L 20 12 M 14 6 L 20 12 L 14 18"
            return [
                {tag: "globe", icon: "globe", starts: "M 3 12 A 9 9"},
                {tag: "shield", icon: "shield", starts: "M 12 3 L 20 6"},
                {tag: "voice", icon: "voice", starts: "M 4 10 L 4 14"},
                {tag: "caption", icon: "caption", starts: "M 6 5 L 18 5"},
                {tag: "pause", icon: "pause", starts: "M 8 5 L 8 19 M 16"},
                {tag: "play", icon: "play", starts: "M 8 5 L 19 12"},
                {tag: "unknown name", icon: "rocket", starts: arrow},
                {tag: "empty name", icon: "", starts: arrow},
                {tag: "capital Play", icon: "Play", starts: arrow}
            ]
        }

        function test_icon_names(data) {
            const icon = createTemporaryObject(icon_component, scene, {icon: data.icon})
            verify(icon.path_data.startsWith(data.starts), icon.path_data)
        }

        function test_icon_defaults_and_fitting_data() {
            return [
                {tag: "20 px", size: 20, scale: 18.5 / 24},
                {tag: "16 px demo", size: 16, scale: 14.5 / 24}
            ]
        }

        function test_icon_defaults_and_fitting(data) {
            const icon = createTemporaryObject(icon_component, scene, {width: data.size, height: data.size})
            const glyph = findChild(icon, "glyph")
            compare(glyph.stroke_width, 1.5)
            fuzzyCompare(glyph.fit_scale, data.scale, 1e-9)
            compare(glyph.color, Qt.color("#536174"))
            Theme.dark = true
            compare(glyph.color, Qt.color("#536174"), "the landing does not follow the theme")
        }

        function test_icon_default_size() {
            const icon = createTemporaryObject(icon_component, scene)
            compare(icon.width, 20)
            compare(icon.height, 20)
        }

        function test_text_defaults() {
            const text = createTemporaryObject(text_component, scene, {text: "Live"})
            const label = findChild(text, "label")
            compare(label.font.family, Theme.brand_font_family)
            compare(label.font.pixelSize, 16)
            compare(label.color, Qt.color("#161B22"))
            compare(text.line_height, 25.6)
            compare(text.font_weight, Font.Normal)
            compare(label.wrapMode, Text.NoWrap)
        }

        function test_text_strong_switches_weight_and_probe_follows() {
            const text = createTemporaryObject(text_component, scene, {text: "Live"})
            text.strong = true
            compare(text.font_weight, Font.Medium)
            compare(findChild(text, "label").font.weight, Font.Medium)
            compare(findChild(text, "probe").font.weight, Font.Medium)
        }

        function test_text_lines_advance_by_one_point_six_data() {
            return [
                {tag: "16 px", size: 16, advance: 25.6},
                {tag: "10 px", size: 10, advance: 16},
                {tag: "20 px", size: 20, advance: 32}
            ]
        }

        function test_text_lines_advance_by_one_point_six(data) {
            const one = createTemporaryObject(text_component, scene, {text: "A", font_size: data.size})
            const three = createTemporaryObject(text_component, scene, {text: "A\nB\nC", font_size: data.size})
            fuzzyCompare(three.implicitHeight - one.implicitHeight, 2 * data.advance, 0.01)
        }

        function test_empty_text_is_one_natural_line() {
            const text = createTemporaryObject(text_component, scene)
            verify(text.height > 0)
            compare(text.height, findChild(text, "probe").implicitHeight)
        }

        function test_fixed_height_centres_the_text() {
            const text = createTemporaryObject(text_component, scene,
                {text: "Step", height: 56, vertical_alignment: Text.AlignVCenter})
            compare(text.height, 56)
            const label = findChild(text, "label")
            compare(label.height, 56)
            compare(label.verticalAlignment, Text.AlignVCenter)
        }

        function test_mono_badge() {
            const text = createTemporaryObject(text_component, scene,
                {text: "DEMO", font_family: Theme.mono_font_family, font_size: 10, letter_spacing: 1})
            const label = findChild(text, "label")
            compare(label.font.family, Theme.mono_font_family)
            compare(label.font.letterSpacing, 1)
        }
    }
}
