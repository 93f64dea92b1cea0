import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 500

    TestCase {
        name: "TranscriptPanel"
        when: windowShown

        Component {
            id: panel_component
            TranscriptPanel {
                width: 696
            }
        }

        function init() {
            AnimClock.frozen = true
            AnimClock.ms = 0
        }

        function cleanup() {
            AnimClock.frozen = false
            Theme.dark = false
            Tr.index = 0
        }

        function test_texts_data() {
            return [
                {tag: "own, translated", own: true, source: "你好", translation: "Hello", speaker: "", index: 1,
                 label: "Me", first: "你好", second: "Hello", tag_text: "ZH"},
                {tag: "own, pending", own: true, source: "你好", translation: "", speaker: "", index: 1,
                 label: "Me", first: "你好", second: "Translating", tag_text: "ZH"},
                {tag: "other, translated", own: false, source: "Hello", translation: "你好", speaker: "", index: 0,
                 label: "对方", first: "你好", second: "Hello", tag_text: "EN"},
                {tag: "other, pending", own: false, source: "Hello", translation: "", speaker: "", index: 0,
                 label: "对方", first: "正在翻译", second: "Hello", tag_text: "EN"},
                {tag: "own in Chinese", own: true, source: "a", translation: "", speaker: "", index: 0,
                 label: "我", first: "a", second: "正在翻译", tag_text: "ZH"},
                {tag: "venue speaker", own: false, source: "a", translation: "b", speaker: "Venue", index: 1,
                 label: "Venue", first: "b", second: "a", tag_text: "EN"}
            ]
        }

        function test_texts(data) {
            Tr.index = data.index
            const panel = createTemporaryObject(panel_component, scene,
                {is_own: data.own, source_text: data.source, translation_text: data.translation, speaker_name: data.speaker})
            compare(findChild(panel, "speaker").text, data.label)
            compare(findChild(panel, "first_line").text, data.first)
            compare(findChild(panel, "second_line").text, data.second)
            compare(findChild(panel, "tag").text, data.tag_text)
        }

        // One caret, after the placeholder: on the second line of own captions, on the first of
        // the other side's; none once the translation is there.
        function test_caret_follows_the_pending_translation_data() {
            return [
                {tag: "own pending", own: true, translation: "", line: "second_line", size: 14},
                {tag: "own done", own: true, translation: "x", line: ""},
                {tag: "other pending", own: false, translation: "", line: "first_line", size: 16},
                {tag: "other done", own: false, translation: "x", line: ""}
            ]
        }

        function test_caret_follows_the_pending_translation(data) {
            AnimClock.ms = 700
            const panel = createTemporaryObject(panel_component, scene,
                {is_own: data.own, source_text: "s", translation_text: data.translation})
            if (data.line === "") {
                compare(findChild(panel, "caret"), null)
                return
            }
            const caret = findChild(panel, "caret")
            verify(caret)
            const line = findChild(panel, data.line)
            compare(line.text, panel.placeholder)
            const at = caret.mapToItem(line, 0, 0)
            compare(at.x, line.implicitWidth + 3)
            compare(at.y, (line.height - data.size) / 2 + 2)
            compare([caret.width, caret.height], [2, data.size])
            compare(caret.color, Qt.color("#6B6B6B"))
            compare(caret.opacity, AnimClock.caret_opacity(700))
            panel.translation_text = "done"
            tryVerify(() => findChild(panel, "caret") === null || !caret.visible)
        }

        function test_own_bubble_width_adds_room_for_the_caret() {
            Tr.index = 1
            const panel = createTemporaryObject(panel_component, scene, {is_own: true, source_text: "Hi"})
            const first = findChild(panel, "first_line")
            const second = findChild(panel, "second_line")
            const tag = findChild(panel, "tag")
            const expected = Math.max(first.implicitWidth, tag.implicitWidth + 12 + 8 + second.implicitWidth + 5) + 32
            compare(panel.bubble_width, expected)
            const bubble = findChild(panel, "bubble")
            compare(bubble.x, 696 - expected)
            compare(bubble.y, 22)
            compare(bubble.radius, 18)
            panel.translation_text = "你好"
            compare(panel.bubble_width, Math.max(first.implicitWidth, tag.implicitWidth + 12 + 8 + second.implicitWidth) + 32)
        }

        function test_long_own_caption_stops_at_78_percent_and_wraps() {
            const panel = createTemporaryObject(panel_component, scene,
                {is_own: true, source_text: "word ".repeat(80), translation_text: "词 ".repeat(80)})
            compare(panel.bubble_width, 0.78 * 696)
            verify(findChild(panel, "first_line").lineCount > 1)
            compare(findChild(panel, "first_line").width, 0.78 * 696 - 32)
        }

        function test_other_side_is_full_width_without_bubble() {
            const panel = createTemporaryObject(panel_component, scene, {source_text: "Hello", translation_text: "你好"})
            const bubble = findChild(panel, "bubble")
            compare([bubble.x, bubble.width, bubble.radius], [0, 696, 0])
            compare(bubble.color, Qt.color("transparent"))
            compare(findChild(panel, "first_line").mapToItem(panel, 0, 0).x, 0)
        }

        function test_heights() {
            const panel = createTemporaryObject(panel_component, scene,
                {is_own: true, source_text: "Hi", translation_text: "你好"})
            // Padding 10, a 25.6 px line, 4 px, a 21 px second row, padding 10.
            compare(panel.bubble_height, 10 + 25.6 + 4 + 21 + 10)
            compare(panel.height, 22 + panel.bubble_height)
            const other = createTemporaryObject(panel_component, scene, {source_text: "Hi", translation_text: "你好"})
            compare(other.bubble_height, 25.6 + 4 + 21)
            // Empty texts keep one line each.
            const empty = createTemporaryObject(panel_component, scene, {is_own: true})
            compare(empty.bubble_height, 10 + 25.6 + 4 + 21 + 10)
            const empty_other = createTemporaryObject(panel_component, scene, {translation_text: "x"})
            compare(empty_other.bubble_height, 25.6 + 4 + 21)
        }

        function test_header_and_meta_data() {
            return [
                {tag: "own with meta", own: true, meta: "10:24", has_meta: true},
                {tag: "own without meta", own: true, meta: "", has_meta: false},
                {tag: "other with meta", own: false, meta: "10:24", has_meta: true},
                {tag: "other without meta", own: false, meta: "", has_meta: false}
            ]
        }

        function child_index(parent_item, child) {
            for (let i = 0; i < parent_item.children.length; ++i) {
                if (parent_item.children[i] === child) return i
            }
            return -1
        }

        function test_header_and_meta(data) {
            const panel = createTemporaryObject(panel_component, scene,
                {is_own: data.own, source_text: "s", translation_text: "t", meta_text: data.meta})
            const header = findChild(panel, "header")
            const speaker = findChild(panel, "speaker")
            const meta = findChild(panel, "meta")
            compare(meta.visible, data.has_meta)
            if (!data.has_meta) {
                compare(header.width, speaker.implicitWidth)
            } else {
                compare(header.width, speaker.implicitWidth + meta.implicitWidth + 8)
                // The note stands before the label on own captions and after it on the other
                // side's, on screen and in the reading order, also after the side changes.
                const note_first = () => [meta.mapToItem(header, 0, 0).x < speaker.mapToItem(header, 0, 0).x,
                                          child_index(header, meta) < child_index(header, speaker)]
                compare(note_first(), [data.own, data.own])
                compare(meta.font.family, "monospace")
                panel.is_own = !data.own
                compare(note_first(), [!data.own, !data.own])
                compare(header.width, speaker.implicitWidth + meta.implicitWidth + 8)
                panel.is_own = data.own
            }
            compare(header.x, data.own ? 696 - header.width : 0)
            compare(header.height, 18)
        }

        function test_tag_box() {
            const panel = createTemporaryObject(panel_component, scene, {source_text: "s", translation_text: "t"})
            const box = findChild(panel, "tag_box")
            const tag = findChild(panel, "tag")
            compare(box.width, tag.implicitWidth + 12)
            compare(box.height, 18)
            // 2 px into the second row, which the second line starts.
            compare(box.y, findChild(panel, "second_line").y + 2)
            compare(box.radius, 4)
            compare(box.border.width, 1)
            compare(tag.x, (box.width - tag.width) / 2)
            compare(tag.font.pixelSize, 10)
        }

        function test_theme_switch_data() {
            return [
                {tag: "light", dark: false, bubble: "#EDEDED", label: "#111111", border: "#E5E5E5", muted: "#6B6B6B"},
                {tag: "dark", dark: true, bubble: "#2D2D2D", label: "#ECECEC", border: "#363636", muted: "#A1A1A1"}
            ]
        }

        function test_theme_switch(data) {
            const panel = createTemporaryObject(panel_component, scene, {is_own: true, source_text: "s", translation_text: "t"})
            Theme.dark = data.dark
            compare(findChild(panel, "bubble").color, Qt.color(data.bubble))
            compare(findChild(panel, "speaker").color, Qt.color(data.label))
            compare(findChild(panel, "first_line").color, Qt.color(data.label))
            compare(findChild(panel, "second_line").color, Qt.color(data.muted))
            compare(findChild(panel, "tag_box").border.color, Qt.color(data.border))
        }
    }
}
