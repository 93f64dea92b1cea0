import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "ConnectionBanner"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                width: 800
                height: 400
                property alias banner: banner
                property var keys_seen: []
                Keys.onPressed: (event) => host.keys_seen.push(event.key)
                ConnectionBanner {
                    id: banner
                    width: 696
                    service_name: "Qwen Live"
                }
            }
        }

        SignalSpy {
            id: retries
            signalName: "retry"
        }
        SignalSpy {
            id: checks
            signalName: "check_service"
        }
        SignalSpy {
            id: top_ups
            signalName: "top_up"
        }

        function make_host() {
            const host = createTemporaryObject(host_component, scene)
            retries.clear()
            retries.target = host.banner
            checks.clear()
            checks.target = host.banner
            top_ups.clear()
            top_ups.target = host.banner
            return host
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function text_of(banner, name) {
            return findChild(banner, name).text
        }

        function test_texts_data() {
            return [
                {tag: "en default", index: 1, service: "Qwen Live", message: "",
                 title: "Couldn't connect to Qwen Live",
                 explanation: "The network dropped or the service is unavailable. Translation stopped; captions so far are kept.",
                 retry: "Retry", check: "Check service and key"},
                {tag: "zh default", index: 0, service: "Qwen Live", message: "",
                 title: "无法连接到 Qwen Live", explanation: "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。",
                 retry: "重试", check: "检查服务与密钥"},
                {tag: "other index is Chinese", index: 2, service: "X", message: "",
                 title: "无法连接到 X", explanation: "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。",
                 retry: "重试", check: "检查服务与密钥"},
                {tag: "en message verbatim", index: 1, service: "Qwen Live", message: "  401: bad key ",
                 title: "Couldn't connect to Qwen Live", explanation: "  401: bad key ",
                 retry: "Retry", check: "Check service and key"},
                {tag: "zh message verbatim", index: 0, service: "Qwen Live", message: "  401: bad key ",
                 title: "无法连接到 Qwen Live", explanation: "  401: bad key ", retry: "重试", check: "检查服务与密钥"},
                {tag: "en empty name keeps the space", index: 1, service: "", message: "",
                 title: "Couldn't connect to ",
                 explanation: "The network dropped or the service is unavailable. Translation stopped; captions so far are kept.",
                 retry: "Retry", check: "Check service and key"},
                {tag: "zh empty name keeps the space", index: 0, service: "", message: "",
                 title: "无法连接到 ", explanation: "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。",
                 retry: "重试", check: "检查服务与密钥"},
                {tag: "replacement patterns stay literal", index: 1, service: "$& $1", message: "",
                 title: "Couldn't connect to $& $1",
                 explanation: "The network dropped or the service is unavailable. Translation stopped; captions so far are kept.",
                 retry: "Retry", check: "Check service and key"}
            ]
        }

        function test_texts(data) {
            Tr.index = data.index
            const host = make_host()
            host.banner.service_name = data.service
            host.banner.message = data.message
            compare(text_of(host.banner, "title"), data.title)
            compare(text_of(host.banner, "explanation"), data.explanation)
            compare(text_of(host.banner, "retry"), data.retry)
            compare(text_of(host.banner, "check_service"), data.check)
        }

        // A broken connection or a lost device is told as what it is, without the key check.
        function test_cause_data() {
            return [
                {tag: "en unreachable", index: 1, cause: 0, title: "Couldn't connect to Qwen Live", check: true},
                {tag: "en connection broke", index: 1, cause: 1, title: "The connection to Qwen Live was interrupted",
                 check: false},
                {tag: "zh connection broke", index: 0, cause: 1, title: "与 Qwen Live 的连接已中断", check: false},
                {tag: "en device lost", index: 1, cause: 2, title: "An audio device was disconnected", check: false},
                {tag: "zh device lost", index: 0, cause: 2, title: "音频设备已断开", check: false},
                {tag: "en balance spent", index: 1, cause: 4, title: "Insufficient balance", check: false, top_up: "Top up"},
                {tag: "zh balance spent", index: 0, cause: 4, title: "余额不足", check: false, top_up: "充值"}
            ]
        }

        function test_cause(data) {
            Tr.index = data.index
            const host = make_host()
            host.banner.cause = data.cause
            compare(text_of(host.banner, "title"), data.title)
            compare(findChild(host.banner, "check_service").visible, data.check)
            verify(findChild(host.banner, "retry").visible)
            const top_up = findChild(host.banner, "top_up")
            compare(top_up.visible, data.top_up !== undefined)
            if (data.top_up === undefined)
                return
            compare(top_up.text, data.top_up)
            compare(top_up.x, findChild(host.banner, "retry").width + 8)
            mouseClick(top_up)
            compare(top_ups.count, 1)
            compare(checks.count, 0)
        }

        function test_language_switch_updates_in_place() {
            const host = make_host()
            compare(text_of(host.banner, "title"), "无法连接到 Qwen Live")
            Tr.index = 1
            compare(text_of(host.banner, "title"), "Couldn't connect to Qwen Live")
            compare(text_of(host.banner, "retry"), "Retry")
        }

        function test_layout() {
            Tr.index = 1
            const host = make_host()
            const banner = host.banner
            const column = findChild(banner, "column")
            compare(column.x, 47)
            compare(column.y, 15)
            compare(column.width, 696 - 64)
            const title = findChild(banner, "title")
            const explanation = findChild(banner, "explanation")
            compare(title.height, 21)
            compare(explanation.y, title.height + 2)
            compare(explanation.height, 18)
            compare(column.height, 21 + 2 + 18 + 10 + 30)
            compare(banner.height, column.height + 30)
            const alert = findChild(banner, "alert")
            compare(alert.x, 17)
            compare(alert.y, 16)
            compare(alert.width, 18)
            const retry = findChild(banner, "retry")
            const check = findChild(banner, "check_service")
            compare(retry.height, 30)
            compare(check.x - (retry.x + retry.width), 8)
            compare(retry.width, findChild(retry, "label").implicitWidth + 50)
            compare(check.width, findChild(check, "label").implicitWidth + 26)
            compare(retry.kind, "secondary")
            compare(retry.icon, "refresh")
            compare(check.kind, "ghost")
        }

        // The Retry button's content: the 18 px "refresh" glyph at y 6, 6 px before the 13 px
        // label, the two centred in the label + 50 width (13 px at each end, as the Check
        // button's label + 26 keeps), in both languages.
        function test_retry_glyph_stands_6_px_before_its_label_data() {
            return [{tag: "English", index: 1}, {tag: "Chinese", index: 0}]
        }
        function test_retry_glyph_stands_6_px_before_its_label(data) {
            Tr.index = data.index
            const host = make_host()
            const retry = findChild(host.banner, "retry")
            waitForRendering(retry)
            const glyph = findChild(retry, "glyph")
            const label = findChild(retry, "glyph_label")
            verify(glyph && label)
            const glyph_at = glyph.mapToItem(retry, 0, 0)
            const label_x = label.mapToItem(retry, 0, 0).x
            compare(glyph.width, 18)
            compare(glyph_at.y, 6)
            compare(label_x - (glyph_at.x + glyph.width), 6)
            compare(label.font.pixelSize, 13)
            verify(Math.abs(glyph_at.x - 13) <= 0.5, "glyph at " + glyph_at.x)
            verify(Math.abs(retry.width - (label_x + label.implicitWidth) - 13) <= 0.5,
                   "right end " + (retry.width - label_x - label.implicitWidth))
        }

        function test_a_long_message_grows_the_banner() {
            Tr.index = 1
            const host = make_host()
            const one_line = host.banner.height
            host.banner.message = "word ".repeat(200)
            const explanation = findChild(host.banner, "explanation")
            verify(explanation.line_count > 1)
            compare(host.banner.height, one_line + (explanation.line_count - 1) * 18)
        }

        function test_narrow_banner_keeps_button_widths() {
            Tr.index = 1
            const host = make_host()
            const retry = findChild(host.banner, "retry")
            const check = findChild(host.banner, "check_service")
            const widths = [retry.width, check.width]
            host.banner.width = 150
            compare([retry.width, check.width], widths)
        }

        function test_colours_data() {
            return [
                {tag: "light", dark: false, fill: "#1ADC2626", border: "#4DDC2626", icon: "#DC2626", title: "#111111", text: "#6B6B6B"},
                {tag: "dark", dark: true, fill: "#1AF06363", border: "#4DF06363", icon: "#F06363", title: "#ECECEC", text: "#A1A1A1"}
            ]
        }

        function test_colours(data) {
            const host = make_host()
            Theme.dark = data.dark
            const card = findChild(host.banner, "card")
            compare(card.color, Qt.color(data.fill))
            compare(card.border.color, Qt.color(data.border))
            compare(card.border.width, 1)
            compare(card.radius, 12)
            compare(findChild(findChild(host.banner, "alert"), "glyph").color, Qt.color(data.icon))
            compare(findChild(host.banner, "title").color, Qt.color(data.title))
            compare(findChild(host.banner, "explanation").color, Qt.color(data.text))
        }

        function test_buttons_fire_their_callbacks() {
            const host = make_host()
            mouseClick(findChild(host.banner, "retry"))
            compare(retries.count, 1)
            compare(checks.count, 0)
            mouseClick(findChild(host.banner, "check_service"))
            compare(checks.count, 1)
        }

        function test_a_click_focuses_the_button_and_shows_its_ring_data() {
            return [{tag: "retry", name: "retry", other: "check_service"},
                    {tag: "check service and key", name: "check_service", other: "retry"}]
        }
        function test_a_click_focuses_the_button_and_shows_its_ring(data) {
            const host = make_host()
            const button = findChild(host.banner, data.name)
            const other = findChild(host.banner, data.other)
            verify(!button.activeFocus)
            mouseClick(button)
            verify(button.activeFocus, "a click gives the focus")
            const ring = findChild(button, "focus_ring")
            verify(ring !== null && ring.visible, "the ring shows after a click")
            compare(findChild(other, "focus_ring"), null, "the other button shows none")
            // A click on the other button moves focus and ring there.
            mouseClick(other)
            verify(other.activeFocus)
            verify(!button.activeFocus)
            tryVerify(() => findChild(button, "focus_ring") === null, 1000, "the first button's ring is gone")
            verify(findChild(other, "focus_ring").visible)
        }

        function test_keys_on_a_focused_button() {
            const host = make_host()
            findChild(host.banner, "retry").forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(retries.count, 1)
            findChild(host.banner, "check_service").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(checks.count, 1)
            keyClick(Qt.Key_Escape)
            compare(host.keys_seen, [Qt.Key_Escape])
            compare(retries.count + checks.count, 2)
        }
    }
}
