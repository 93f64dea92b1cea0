import QtQuick
import QtTest
import Orvane.Ui

// One archived caption: the centred column and its margins, the language tags (stored codes
// and the fallback table), the venue label, the time on the speaker's side and plain text.
Item {
    id: scene
    width: 1100
    height: 600

    Component {
        id: row_component
        HistoryCaptionRow {
            original: "原文"
            translation: "translation"
        }
    }

    TestCase {
        name: "HistoryCaptionRow"
        when: windowShown

        function make(settings) {
            const row = createTemporaryObject(row_component, scene)
            for (const key in settings)
                row[key] = settings[key]
            return row
        }

        function cleanup() {
            Tr.index = 0
        }

        function test_the_column_is_centred_and_at_most_696_wide_data() {
            return [
                {tag: "1000 wide", width: 1000, panel_width: 696, x: 152},
                {tag: "985 wide (scroll bar)", width: 985, panel_width: 696, x: 144.5},
                {tag: "500 wide", width: 500, panel_width: 436, x: 32}
            ]
        }
        function test_the_column_is_centred_and_at_most_696_wide(data) {
            const row = make({width: data.width, row_count: 3, row_index: 1})
            compare(row.panel.width, data.panel_width)
            compare(row.panel.x, data.x)
        }

        function test_margins_of_the_first_and_last_captions_data() {
            return [
                {tag: "the only caption", index: 0, count: 1, top: 20, bottom: 12},
                {tag: "first of five", index: 0, count: 5, top: 20, bottom: 0},
                {tag: "third of five", index: 2, count: 5, top: 0, bottom: 0},
                {tag: "fifth of five", index: 4, count: 5, top: 0, bottom: 12}
            ]
        }
        function test_margins_of_the_first_and_last_captions(data) {
            const row = make({width: 1000, row_index: data.index, row_count: data.count})
            compare(row.panel.y, data.top)
            compare(row.height, data.top + row.panel.bubble_height + 46 + data.bottom)
            compare(row.height - row.panel.y - row.panel.height, 24 + data.bottom)
        }

        function test_language_tags_data() {
            return [
                {tag: "zh session, own, no codes", english: false, mine: true, source: "", target: "", chip: "EN"},
                {tag: "zh session, other, no codes", english: false, mine: false, source: "", target: "", chip: "EN"},
                {tag: "en session, own, no codes", english: true, mine: true, source: "", target: "", chip: "ZH"},
                {tag: "en session, other, no codes", english: true, mine: false, source: "", target: "", chip: "ZH"},
                // Records keep the codes as the services take them; the chips read upper case.
                {tag: "stored codes, own", english: false, mine: true, source: "zh", target: "en-GB", chip: "EN-GB"},
                {tag: "stored codes, other", english: true, mine: false, source: "ja", target: "zh", chip: "JA"},
                {tag: "stored upper-case codes", english: true, mine: false, source: "EN", target: "ZH", chip: "EN"},
                {tag: "only the target stored, other", english: false, mine: false, source: "", target: "fr", chip: "EN"}
            ]
        }
        function test_language_tags(data) {
            const row = make({width: 1000, session_english: data.english, mine: data.mine, source_code: data.source,
                              target_code: data.target})
            compare(findChild(row.panel, "tag").text, data.chip)
        }

        function test_the_fallback_tags_of_both_texts() {
            const row = make({session_english: false, mine: true})
            compare(row.tags.original, "ZH")
            compare(row.tags.translation, "EN")
            row.mine = false
            compare(row.tags.original, "EN")
            compare(row.tags.translation, "ZH")
            row.session_english = true
            compare(row.tags.original, "ZH")
            compare(row.tags.translation, "EN")
        }

        function test_speaker_labels_data() {
            return [
                {tag: "own zh", index: 0, mine: true, venue: false, label: "我"},
                {tag: "other en", index: 1, mine: false, venue: false, label: "Them"},
                {tag: "venue own", index: 1, mine: true, venue: true, label: "Venue"},
                {tag: "venue other zh", index: 0, mine: false, venue: true, label: "会场"}
            ]
        }
        function test_speaker_labels(data) {
            Tr.index = data.index
            const row = make({width: 1000, mine: data.mine, venue: data.venue})
            compare(findChild(row.panel, "speaker").text, data.label)
        }

        function test_the_time_stands_on_the_speakers_side_data() {
            return [
                {tag: "own", mine: true, time: "10:15:03", before: true},
                {tag: "other", mine: false, time: "10:15:03", before: false},
                {tag: "no time", mine: true, time: "", before: null}
            ]
        }
        function test_the_time_stands_on_the_speakers_side(data) {
            const row = make({width: 1000, mine: data.mine, time: data.time})
            const meta = findChild(row.panel, "meta")
            const speaker = findChild(row.panel, "speaker")
            if (data.before === null) {
                verify(!meta.visible)
                return
            }
            verify(meta.visible)
            compare(meta.text, data.time)
            compare(meta.font.family, "monospace")
            if (data.before)
                compare(speaker.x, meta.x + meta.width + 8)
            else
                compare(meta.x, speaker.x + speaker.implicitWidth + 8)
        }

        function test_caption_texts_are_plain_text() {
            const row = make({width: 1000, original: "<b>a</b>", translation: "&amp;", time: "10:00:00", source_code: "<i>"})
            for (const name of ["first_line", "second_line", "speaker", "meta", "tag"])
                compare(findChild(row.panel, name).textFormat, Text.PlainText, name)
        }

        // A saved caption without a translation is no translation in progress: it reads as
        // untranslated, with no blinking caret, on either side and in either language.
        function test_an_untranslated_caption_says_so_without_a_caret_data() {
            return [
                {tag: "theirs, en", mine: false, lang: 1, first: "No translation", second: "原文"},
                {tag: "theirs, zh", mine: false, lang: 0, first: "无译文", second: "原文"},
                {tag: "own, en", mine: true, lang: 1, first: "原文", second: "No translation"}
            ]
        }
        // A caption without a translation lays its bubble out once: its width came from the
        // placeholder's own width, which its width set again.
        function test_an_untranslated_caption_lays_out_without_a_binding_loop_data() {
            return [
                {tag: "venue, zh, narrow", venue: true, mine: true, lang: 0, width: 500, original: "会场原文"},
                {tag: "venue, en, wide", venue: true, mine: true, lang: 1, width: 1000, original: "a venue caption that runs on and on past the width of its bubble and wraps"},
                {tag: "own, zh, wide", venue: false, mine: true, lang: 0, width: 1000, original: "原文"},
                {tag: "theirs, en", venue: false, mine: false, lang: 1, width: 700, original: "原文"}
            ]
        }
        function test_an_untranslated_caption_lays_out_without_a_binding_loop(data) {
            failOnWarning(/Binding loop/)
            Tr.index = data.lang
            const row = make({width: data.width, mine: data.mine, venue: data.venue, original: data.original,
                              translation: "", row_count: 2, row_index: 1})
            verify(row.panel.bubble_width > 0)
            row.width = data.width - 200
            verify(row.panel.bubble_width > 0)
        }

        // A caption long enough to wrap, swept across every width a window gives: the bubble's
        // width never follows the width its own lines were given.
        function test_an_untranslated_caption_keeps_its_width_at_every_row_width_data() {
            return [
                {tag: "zh", lang: 0, original: "第三季度收入增长。第三季度收入增长。第三季度收入增长。第三季度收入增长。第三季度收入增长。第三季度收入增长。第三季度收入增长。"},
                {tag: "en", lang: 1, original: "a venue caption that runs on and on past the width of its bubble and wraps onto the next line"}
            ]
        }
        function test_an_untranslated_caption_keeps_its_width_at_every_row_width(data) {
            failOnWarning(/Binding loop/)
            Tr.index = data.lang
            const row = make({mine: true, venue: true, original: data.original, translation: "", row_count: 2, row_index: 1})
            for (let width = 0; width <= 1100; width += 3) {
                row.width = width
                verify(row.panel.bubble_width <= Math.max(0.78 * row.panel.width, 0) + 0.5, "bubble at " + width)
            }
        }

        function test_an_untranslated_caption_says_so_without_a_caret(data) {
            Tr.index = data.lang
            const row = make({width: 1000, mine: data.mine, translation: ""})
            compare(findChild(row.panel, "first_line").text, data.first)
            compare(findChild(row.panel, "second_line").text, data.second)
            compare(findChild(row.panel, "caret"), null)
        }
    }
}
