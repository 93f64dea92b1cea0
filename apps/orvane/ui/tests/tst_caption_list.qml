import QtQuick
import QtTest
import Orvane.Ui

// The live caption list over a stand-in window: following the newest caption, keeping the
// user's place, the failure banner and the day line in row 0, the badges and the row heights.
Item {
    id: scene
    width: 1000
    height: 400

    Component {
        id: fake_component
        ReadyFakeWindow {}
    }
    Component {
        id: host_component
        CaptionListHost {
            width: scene.width
            height: scene.height
        }
    }
    Component {
        id: unsized_host_component
        CaptionListHost {}
    }
    Component {
        id: rows_component
        ListModel {}
    }

    TestCase {
        id: test_case
        name: "CaptionList"
        when: windowShown

        function init() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = true
        }

        function captions(count, last_translation) {
            const model = createTemporaryObject(rows_component, test_case)
            for (let i = 0; i < count; ++i) {
                const last = i === count - 1
                model.append({ mine: i % 2 === 0, original: "Caption " + i + " of the meeting, said by one side.",
                               translation: last && last_translation !== undefined ? last_translation
                                                                                     : "Translation of caption " + i })
            }
            return model
        }
        function make_list(settings, count) {
            const fake = createTemporaryObject(fake_component, test_case, settings || {})
            fake.caption_rows = captions(count === undefined ? 3 : count)
            const host = createTemporaryObject(host_component, scene, { window: fake })
            return { fake: fake, host: host, list: () => findChild(host, "CaptionList") }
        }
        function bottom_of(list) {
            return Math.min(list.visible_height - list.content_height, 0)
        }
        // The view shows the end of its content (estimates of rows out of view may still move).
        function at_bottom(list) {
            return Math.abs(list.viewport_y - bottom_of(list)) < 0.5
        }
        function settle(list) {
            // Let the view lay out its rows and settle its content height.
            waitForRendering(list)
            list.view.forceLayout()
        }
        function row_at(list, index) {
            const view = list.view
            for (let i = 0; i < view.contentItem.children.length; ++i) {
                const child = view.contentItem.children[i]
                if (child.index === index && child.original !== undefined)
                    return child
            }
            return null
        }

        function test_growing_captions_follow_at_the_bottom_and_stay_when_scrolled_up() {
            const made = make_list({ translating: true }, 12)
            const list = made.list()
            settle(list)
            verify(list.overflowing)
            tryVerify(() => at_bottom(list), 5000, "a live list starts at its newest caption")

            // At the bottom: a new caption is followed.
            made.fake.caption_rows = captions(13)
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "growth at the bottom is followed")

            // Exactly 1 px above still counts as the bottom.
            list.view.contentY -= 1
            wait(0)
            made.fake.caption_rows = captions(14)
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "1 px above the bottom still follows")

            // 2 px up: growth leaves the view where it is.
            list.view.contentY -= 2
            wait(0)
            const kept = list.view.contentY
            made.fake.caption_rows = captions(15)
            settle(list)
            compare(list.view.contentY, kept)
            verify(!at_bottom(list))
            // A replaced model whose last translation grows keeps the offset as well.
            made.fake.caption_rows = captions(15, "A much longer translation that now wraps onto a second line of the card "
                                                   + "because the translator kept talking for quite a while longer.")
            settle(list)
            compare(list.view.contentY, kept)
            compare(made.list(), list, "the list itself was never re-created")
        }

        // A move of the user's and a change of the content in one step: the move stands. A turn
        // of the wheel moves the view and re-estimates the rows out of view in one step, before
        // the view tells that it moved, and the follow step took the view back to the bottom:
        // the first notch upwards did nothing.
        function test_a_move_in_the_same_step_as_new_content_stands() {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            list.view.contentY -= 10
            const kept = list.view.contentY
            made.fake.caption_rows = captions(41)
            // Laid out at once, before the event loop turns, as the wheel's step does.
            list.view.forceLayout()
            settle(list)
            // Within the pixel the view rounds a resting offset to.
            fuzzyCompare(list.view.contentY, kept, 0.5)
        }

        // A flick the user starts at the bottom carries on while a caption comes: the follow step
        // set the offset under the flick, which ended it where it began. Under load a turn of the
        // wheel had not yet moved the view a pixel when its first frame re-estimated the rows.
        function test_a_flick_from_the_bottom_carries_on_while_a_caption_comes() {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            const bottom = list.view.contentY
            list.view.flick(0, 1500)
            verify(list.view.moving)
            made.fake.caption_rows = captions(41)
            list.view.forceLayout()
            tryVerify(() => !list.view.moving, 5000)
            settle(list)
            verify(list.view.contentY < bottom - 100, "the flick moved the view up: " + list.view.contentY + " from " + bottom)
        }

        // One notch of the wheel up, two down: the view is back at the bottom while it still
        // moves, and a caption then was not followed; the bottom it recorded was the new one, so
        // from then on no caption was followed and the view stayed a caption or two above the
        // newest.
        function test_back_at_the_bottom_by_the_wheel_follows_again() {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            const view = list.view
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "a live list starts at its newest caption")
            const bottom = view.contentY
            mouseWheel(list, list.width / 2, list.height / 2, 0, 120)
            tryVerify(() => !view.moving, 5000, "the notch upwards came to rest")
            fuzzyCompare(view.contentY, bottom - 72, 1)
            let came = false
            const caption_comes = () => {
                if (came || !view.moving)
                    return
                if (!at_bottom(list))
                    return
                came = true
                made.fake.caption_rows = captions(41)
                view.forceLayout()
            }
            view.contentYChanged.connect(caption_comes)
            try {
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                tryVerify(() => came, 5000, "a caption came while the view moved down")
                tryVerify(() => !view.moving, 5000, "the notches downwards came to rest")
            } finally {
                view.contentYChanged.disconnect(caption_comes)
            }
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "the caption that came during the move is followed")
            for (const count of [42, 43]) {
                made.fake.caption_rows = captions(count)
                settle(list)
                tryVerify(() => at_bottom(list), 5000, "caption " + count + " is followed")
                const newest = row_at(list, count - 1)
                verify(newest !== null, "the newest caption is laid out")
                const top = newest.mapToItem(list, 0, 0).y
                verify(top >= 0 && top + newest.height <= list.height + 0.5,
                       "the newest caption is in view: " + top + " + " + newest.height + " in " + list.height)
            }
        }

        // The pointer's path of a drag: one event every 16 ms, as a hand moves a mouse or a finger
        // (the toolkit starts a drag only from timed moves), in steps of `step` px from `from_y`
        // to `to_y` at x = `x`.
        function drag_path(x, from_y, to_y, step, each) {
            const dir = to_y > from_y ? 1 : -1
            let y = from_y
            while (y !== to_y) {
                y = Math.abs(to_y - y) <= step ? to_y : y + dir * step
                each(x, y)
            }
        }
        // A drag by `input` ("mouse" or "touch") through the legs of `legs` ([{ to, step,
        // then }]): each leg moves the pointer to `to` in steps of `step` px, then runs `then`.
        // The pointer is let go right after the last move unless `hold` (it then rests 300 ms).
        function drag_list(list, input, from_y, legs, hold) {
            const x = list.width / 2
            let y = from_y
            const touch = input === "touch" ? touchEvent(list) : null
            if (touch)
                touch.press(0, list, x, y).commit()
            else
                mousePress(list, x, y, Qt.LeftButton)
            for (const leg of legs) {
                drag_path(x, y, leg.to, leg.step, (px, py) => {
                    if (touch) {
                        wait(16)
                        touch.move(0, list, px, py).commit()
                    } else {
                        mouseMove(list, px, py, 16, Qt.LeftButton)
                    }
                })
                y = leg.to
                if (leg.then)
                    leg.then()
            }
            if (touch) {
                wait(hold ? 300 : 16)
                touch.release(0, list, x, y).commit()
            } else {
                mouseRelease(list, x, y, Qt.LeftButton, Qt.NoModifier, hold ? 300 : 16)
            }
        }
        // Whether the newest caption is laid out wholly inside the list.
        function newest_in_view(list) {
            const newest = row_at(list, list.rows.count - 1)
            if (newest === null)
                return false
            const top = newest.mapToItem(list, 0, 0).y
            return top >= -0.5 && top + newest.height <= list.height + 0.5
        }
        function newest_place(list) {
            const newest = row_at(list, list.rows.count - 1)
            return newest === null ? "the newest caption is not laid out"
                                   : "the newest caption stands at " + newest.mapToItem(list, 0, 0).y + " + "
                                     + newest.height + " in " + list.height + ", the view at " + list.viewport_y
                                     + " of the bottom " + bottom_of(list)
        }

        // A drag back to the bottom, by a mouse or a finger, slow or quick, let go as it passes
        // the end or held there, while one or two captions come: the next captions are
        // followed. While the drag held the view it kept it at the end the content had when
        // the drag began, and the release let it settle short of the new end, where no later
        // caption was followed.
        function test_back_at_the_bottom_by_a_drag_follows_again_data() {
            const cases = []
            for (const input of ["mouse", "touch"]) {
                for (const pace of [{ name: "slow", step: 3 }, { name: "quick", step: 30 }]) {
                    for (const during of [1, 2]) {
                        for (const hold of [false, true]) {
                            cases.push({ tag: input + ", " + pace.name + ", " + during + " caption" + (during > 1 ? "s" : "")
                                              + " during the drag" + (hold ? ", held at the end" : ", let go at once"),
                                         input: input, step: pace.step, during: during, hold: hold })
                        }
                    }
                }
            }
            return cases
        }
        function test_back_at_the_bottom_by_a_drag_follows_again(data) {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            const view = list.view
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "a live list starts at its newest caption")
            const bottom = view.contentY
            let count = 40
            const caption_comes = () => {
                made.fake.caption_rows = captions(++count)
                view.forceLayout()
            }
            // Down 120 px (the view moves up), a caption, then up past the end.
            const legs = [{ to: 220, step: data.step, then: caption_comes }]
            if (data.during > 1)
                legs.push({ to: 160, step: data.step, then: caption_comes })
            legs.push({ to: 20, step: data.step })
            drag_list(list, data.input, 100, legs, data.hold)
            tryVerify(() => !view.moving, 5000, "the drag and any flick after it came to rest")
            settle(list)
            compare(count, 40 + data.during)
            for (let i = 0; i < 3; ++i) {
                caption_comes()
                settle(list)
                tryVerify(() => at_bottom(list) && newest_in_view(list), 5000,
                          "caption " + count + " is followed: " + newest_place(list))
            }
        }

        // A drag that ends above the bottom keeps its place while captions come.
        function test_a_drag_that_ends_above_the_bottom_stays_data() {
            return [
                { tag: "mouse, slow", input: "mouse", step: 3 },
                { tag: "mouse, quick", input: "mouse", step: 30 },
                { tag: "touch, slow", input: "touch", step: 3 },
                { tag: "touch, quick", input: "touch", step: 30 },
            ]
        }
        function test_a_drag_that_ends_above_the_bottom_stays(data) {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            const view = list.view
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "a live list starts at its newest caption")
            const bottom = view.contentY
            let count = 40
            const caption_comes = () => {
                made.fake.caption_rows = captions(++count)
                view.forceLayout()
            }
            // Down 200 px, a caption, back up 80 px and held there: well above the end.
            drag_list(list, data.input, 100, [{ to: 300, step: data.step, then: caption_comes },
                                              { to: 220, step: data.step }], true)
            tryVerify(() => !view.moving, 5000, "the drag came to rest")
            settle(list)
            const kept = view.contentY
            verify(kept < bottom - 50, "the drag left the view above the bottom: " + kept + " from " + bottom)
            for (let i = 0; i < 3; ++i) {
                caption_comes()
                settle(list)
                fuzzyCompare(view.contentY, kept, 0.5)
                verify(!at_bottom(list))
            }
        }

        // The scroll bar moves the view without a move of the list's own: back at the end by the
        // thumb or the down arrow, while a caption came, the next captions are followed; left
        // above it, the view stays.
        function test_the_scroll_bar_back_at_the_end_follows_again_data() {
            return [
                { tag: "the thumb to the end", by: "thumb", back: 200, follows: true },
                { tag: "the thumb short of the end", by: "thumb", back: 20, follows: false },
                { tag: "the down arrow to the end", by: "arrow", back: 6, follows: true },
                { tag: "the down arrow short of the end", by: "arrow", back: 1, follows: false },
            ]
        }
        function test_the_scroll_bar_back_at_the_end_follows_again(data) {
            const made = make_list({ translating: true }, 40)
            const list = made.list()
            const view = list.view
            settle(list)
            tryVerify(() => at_bottom(list), 5000, "a live list starts at its newest caption")
            const bar = findChild(list, "CaptionListScrollBar").item
            verify(bar !== null, "the scroll bar shows")
            let count = 40
            const caption_comes = () => {
                made.fake.caption_rows = captions(++count)
                view.forceLayout()
            }
            const up_arrow = findChild(bar, "up_arrow")
            const down_arrow = findChild(bar, "down_arrow")
            const track = findChild(bar, "track")
            if (data.by === "arrow") {
                for (let i = 0; i < 3; ++i)
                    mouseClick(up_arrow)
                caption_comes()
                settle(list)
                verify(!at_bottom(list), "three steps up and a caption: the view stays")
                for (let i = 0; i < data.back; ++i)
                    mouseClick(down_arrow)
            } else {
                const thumb = findChild(bar, "thumb")
                const x = thumb.x + thumb.width / 2
                const y = thumb.y + thumb.height / 2
                mousePress(track, x, y)
                drag_path(x, y, y - 40, 3, (px, py) => mouseMove(track, px, py, 16, Qt.LeftButton))
                caption_comes()
                settle(list)
                verify(!at_bottom(list), "the thumb up and a caption: the view stays")
                drag_path(x, y - 40, y - 40 + data.back, 3, (px, py) => mouseMove(track, px, py, 16, Qt.LeftButton))
                mouseRelease(track, x, y - 40 + data.back, Qt.LeftButton)
            }
            settle(list)
            const kept = view.contentY
            for (let i = 0; i < 3; ++i) {
                caption_comes()
                settle(list)
                if (data.follows) {
                    tryVerify(() => at_bottom(list) && newest_in_view(list), 5000,
                              "caption " + count + " is followed: " + newest_place(list))
                } else {
                    fuzzyCompare(view.contentY, kept, 0.5)
                    verify(!at_bottom(list))
                }
            }
        }

        // At the bottom the view follows a caption whose text grows, as it follows a new one.
        function test_a_growing_last_caption_is_followed_at_the_bottom() {
            const made = make_list({ translating: true }, 12)
            const list = made.list()
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            const before = list.content_height
            made.fake.caption_rows = captions(12, "A much longer translation that now wraps onto a second line of the card "
                                                  + "because the translator kept talking for quite a while longer.")
            settle(list)
            verify(list.content_height > before, "the last card grew")
            tryVerify(() => at_bottom(list), 5000, "the grown caption is followed")
        }

        // A failure built a new list, which started at its top: the user's place was lost.
        function test_a_failure_keeps_the_list_where_the_user_left_it_and_stops_following() {
            const made = make_list({ translating: true }, 12)
            const list = made.list()
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            // A whole pixel: the view rounds a fractional resting offset as it lays out new rows.
            list.view.contentY = Math.round(list.view.contentY - 30)
            wait(0)
            const kept = list.view.contentY
            made.fake.status_text = "连接失败"
            made.fake.translating = false
            compare(made.list(), list, "the same list")
            verify(list.failed)
            settle(list)
            compare(list.view.contentY, kept)
            const banner = findChild(row_at(list, 0), "CaptionConnectionBanner")
            verify(banner === null || banner.active)
            made.fake.caption_rows = captions(14)
            settle(list)
            compare(list.view.contentY, kept, "no automatic scrolling while failed")
            // The next start ends the failure: the live list shows its newest caption again.
            made.fake.status_text = "正在连接"
            made.fake.translating = true
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
        }

        function test_badges_by_direction_data() {
            return [
                { tag: "direction 0", settings: { direction_index: 0 }, mine: "EN", theirs: "EN" },
                { tag: "direction 1", settings: { direction_index: 1 }, mine: "ZH", theirs: "ZH" },
                // The other side's rows follow the window's flag of the meeting language lists,
                // which was taken as always set in a meeting.
                // Once the meeting languages are in, the other side's rows name the language of
                // their route ("They speak → I hear"), entry 2 of the route codes.
                { tag: "meeting labels, language lists ready",
                  settings: { meeting_source_label: "JA", meeting_target_label: "KO", qwen_meeting_languages_ready: true,
                              codes: ["JA", "KO", "FR", "JA"] },
                  mine: "KO", theirs: "FR", their_source: "FR", their_target: "JA" },
                // The program publishes the route codes as the services take them, in lower
                // case ("ja", "en"); the badges still read upper case.
                { tag: "meeting labels, lower-case route codes",
                  settings: { meeting_source_label: "ZH", meeting_target_label: "EN", qwen_meeting_languages_ready: true,
                              codes: ["zh", "en", "ja", "zh"] },
                  mine: "EN", theirs: "JA", their_source: "JA", their_target: "ZH" },
                { tag: "meeting labels, lower-case route codes back the other way",
                  settings: { meeting_source_label: "EN", meeting_target_label: "ZH", qwen_meeting_languages_ready: true,
                              codes: ["en", "zh", "zh", "en"] },
                  mine: "ZH", theirs: "ZH", their_source: "ZH", their_target: "EN" },
                { tag: "meeting labels, route codes without the other route",
                  settings: { meeting_source_label: "JA", meeting_target_label: "KO", qwen_meeting_languages_ready: true,
                              codes: ["JA", "KO"] },
                  mine: "KO", theirs: "KO", their_source: "", their_target: "" },
                // Without Qwen route codes the other side speaks the language the user's speech
                // is translated into: both sides' badges name it, as History does. The labels
                // are the program's own for a Doubao meeting (Chinese to English, then back).
                { tag: "meeting labels, language lists not ready",
                  settings: { meeting_source_label: "JA", meeting_target_label: "KO", codes: ["JA", "KO", "FR", "JA"] },
                  mine: "KO", theirs: "KO", their_source: "", their_target: "" },
                { tag: "doubao zh-en",
                  settings: { direction_index: 0, meeting_source_label: "ZH", meeting_target_label: "EN" },
                  mine: "EN", theirs: "EN", their_source: "", their_target: "" },
                { tag: "doubao en-zh",
                  settings: { direction_index: 1, meeting_source_label: "EN", meeting_target_label: "ZH" },
                  mine: "ZH", theirs: "ZH", their_source: "", their_target: "" },
                { tag: "venue labels, language lists ready",
                  settings: { active_mode: 2, venue_running: true, venue_session_source_language: "en",
                              venue_session_languages: "zh", qwen_meeting_languages_ready: true,
                              codes: ["JA", "KO", "FR", "JA"] },
                  mine: "ZH", theirs: "EN", their_source: "", their_target: "" },
                { tag: "venue labels", settings: { active_mode: 2, venue_running: true, venue_session_source_language: "en",
                                                   venue_session_languages: "zh" }, mine: "ZH", theirs: "EN" },
            ]
        }
        function test_badges_by_direction(data) {
            const settings = Object.assign({}, data.settings)
            const codes = settings.codes
            delete settings.codes
            settings.translating = true
            const made = make_list(settings, 2)
            if (codes !== undefined)
                made.fake.qwen_route_codes.values = codes
            const list = made.list()
            settle(list)
            compare(list.my_tag, data.mine)
            compare(list.their_tag, data.theirs)
            if (data.their_source !== undefined) {
                compare(list.their_source_tag, data.their_source)
                compare(list.their_target_tag, data.their_target)
            }
            compare(findChild(row_at(list, 0), "caption_card").tag_text, data.mine)
            compare(findChild(row_at(list, 1), "caption_card").tag_text, data.theirs)
            if (data.their_source) {
                // The venue takes both away at once, whatever the route codes hold.
                made.fake.active_mode = 2
                compare(list.their_source_tag, "")
                compare(list.their_target_tag, "")
            }
        }

        function test_speakers_and_a_pending_translation_in_english() {
            Tr.index = 1
            const made = make_list({ translating: true, english_ui: true }, 2)
            const list = made.list()
            settle(list)
            compare(findChild(row_at(list, 0), "caption_card").speaker_label, "Me")
            compare(findChild(row_at(list, 1), "caption_card").speaker_label, "Them")
            made.fake.caption_rows = captions(2, "")
            settle(list)
            compare(findChild(row_at(list, 1), "first_line").text, "Translating")
            made.fake.active_mode = 2
        }

        function test_venue_rows_are_the_venue_speaking() {
            Tr.index = 1
            const made = make_list({ active_mode: 2, venue_running: true }, 1)
            const list = made.list()
            settle(list)
            compare(findChild(row_at(list, 0), "caption_card").speaker_label, "Venue")
        }

        function test_first_and_last_rows() {
            const made = make_list({ translating: true }, 3)
            const list = made.list()
            settle(list)
            const first = row_at(list, 0)
            const middle = row_at(list, 1)
            const last = row_at(list, 2)
            const card = (row) => findChild(row, "caption_card")
            compare(card(first).y, 20, "the first card starts 20 px lower")
            compare(first.height, card(first).height + 24 + 20)
            compare(middle.height, card(middle).height + 24)
            compare(last.height, card(last).height + 24 + 12, "the last row keeps 12 px below")
            made.fake.active_caption_text = "10:24"
            const day_line = findChild(first, "CaptionDayLine")
            verify(day_line.active)
            compare(day_line.item.text, "今天 10:24")
            tryCompare(card(first), "y", 20 + 4 + day_line.height + 20)
            made.fake.caption_rows = captions(4)
            settle(list)
            compare(row_at(list, 2).height, card(row_at(list, 2)).height + 24, "the old last row loses its 12 px")
        }

        // A list laid out before its page has a height (the venue page's first frame) drops the
        // scroll bar once the height arrives and its rows fit.
        function test_a_list_that_gets_its_height_late_shows_no_scroll_bar_for_rows_that_fit() {
            const fake = createTemporaryObject(fake_component, test_case, { translating: true })
            fake.caption_rows = captions(2)
            const host = createTemporaryObject(unsized_host_component, scene, { window: fake })
            const list = findChild(host, "CaptionList")
            settle(list)
            host.width = 1000
            host.height = 400
            settle(list)
            verify(list.content_height < list.visible_height)
            verify(!list.overflowing)
            verify(!findChild(list, "CaptionListScrollBar").active)
        }

        function test_rows_narrow_while_the_scroll_bar_shows() {
            const made = make_list({ translating: true }, 1)
            const list = made.list()
            settle(list)
            verify(!list.overflowing)
            compare(row_at(list, 0).width, 1000)
            compare(findChild(row_at(list, 0), "caption_card").width, 696)
            made.fake.caption_rows = captions(12)
            settle(list)
            verify(list.overflowing)
            verify(findChild(list, "CaptionListScrollBar").active)
            // The view follows the newest caption; the rows in view are the ones laid out.
            compare(row_at(list, 11).width, 985)
            compare(findChild(row_at(list, 11), "caption_card").x, (985 - 696) / 2)
        }

        // What the view shows is all that exists: a long session at its newest caption keeps no
        // row that scrolled away, and nothing in the list moves after one (the view's default
        // highlight glided after a current row 0 at every caption, a frame for every step).
        function test_rows_scrolled_away_are_not_kept() {
            const made = make_list({ translating: true }, 60)
            const list = made.list()
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            made.fake.caption_rows = captions(61)
            settle(list)
            tryVerify(() => at_bottom(list), 5000)
            verify(row_at(list, 60) !== null, "the newest caption is laid out")
            compare(row_at(list, 0), null, "the first caption scrolled away long ago")
            let built = 0
            for (let i = 0; i <= 60; ++i)
                built += row_at(list, i) !== null ? 1 : 0
            verify(built < 15, built + " rows built for a view of 400 px")
            compare(list.view.currentItem, null)
            compare(list.view.highlightItem, null)
        }
    }
}
