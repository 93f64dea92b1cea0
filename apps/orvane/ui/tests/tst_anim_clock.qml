import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 200

    TestCase {
        id: test_case
        name: "AnimClock"
        when: windowShown

        Component {
            id: caret_component
            BodyText {
                text: "译文"
                show_caret: true
            }
        }

        function cleanup() {
            AnimClock.frozen = false
        }

        function test_ticks_only_while_a_shown_reader_exists() {
            AnimClock.frozen = false
            const users_before = AnimClock.users
            compare(AnimClock.ticking, users_before > 0)
            const caret = createTemporaryObject(caret_component, scene)
            compare(AnimClock.users, users_before + 1)
            verify(AnimClock.ticking)
            const start = AnimClock.ms
            tryVerify(() => AnimClock.ms > start, 5000)
            caret.visible = false
            compare(AnimClock.users, users_before)
            caret.visible = true
            compare(AnimClock.users, users_before + 1)
            caret.show_caret = false
            tryCompare(AnimClock, "users", users_before)
            compare(AnimClock.ticking, users_before > 0)
        }

        function test_frozen_clock_stays_where_it_is_set() {
            const caret = createTemporaryObject(caret_component, scene)
            AnimClock.frozen = true
            verify(!AnimClock.ticking)
            AnimClock.ms = 499
            compare(findChild(caret, "caret").opacity, 1)
            wait(50)
            compare(AnimClock.ms, 499)
            AnimClock.ms = 500
            compare(findChild(caret, "caret").opacity, 0)
        }

        function test_carets_created_apart_agree() {
            AnimClock.frozen = false
            const first = createTemporaryObject(caret_component, scene)
            wait(120)
            const second = createTemporaryObject(caret_component, scene)
            for (let i = 0; i < 5; ++i) {
                compare(findChild(first, "caret").opacity, findChild(second, "caret").opacity)
                wait(110)
            }
        }
    }
}
