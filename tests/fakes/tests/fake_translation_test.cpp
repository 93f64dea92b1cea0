// The translation service fake's scripted replies, seen through the real WebSocket client on
// two Doubao sessions: each session takes the script's replies from its first, a late
// translation comes just after the next reply's original, and one that never comes is never
// sent.
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_translation.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::fakes {
namespace {

namespace asio = boost::asio;

std::vector<std::uint8_t> bytes_of(const std::string& data) { return {data.begin(), data.end()}; }

std::string start_request(const std::string& target) {
    return ProtoWriter().varint(2, 100).message(6, ProtoWriter().text(1, "s2s").text(2, "zh").text(3, target)).data();
}

// 80 ms of input audio at 16 kHz: a 440 Hz sine at amplitude 0.2, or silence.
std::string audio_request(bool sound) {
    std::string pcm(2560, '\0');
    for (std::size_t i = 0; sound && i < pcm.size() / 2; ++i) {
        const double value = 0.2 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 16000.0);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        pcm[2 * i] = static_cast<char>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<char>(sample >> 8);
    }
    const ProtoWriter format = ProtoWriter().text(4, "pcm").varint(7, 16000).varint(8, 16).varint(9, 1).text(14, pcm);
    return ProtoWriter().varint(2, 200).message(4, format).data();
}

class FakeTranslationScript : public ::testing::Test {
protected:
    TestPki pki_ = TestPki::make();
    FakeServer server_{FakeServerOptions{.tls = pki_.server, .behaviour = {}}};
    std::mutex mutex_;
    std::vector<std::string> lines_;
    FakeTranslationService service_{server_, FakeServiceKind::Doubao,
                                    FakeTranslationOptions{.report = [this](const std::string& line) {
                                        std::lock_guard lock(mutex_);
                                        lines_.push_back(line);
                                    }}};

    net::TlsClientConfig config() const {
        auto config = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false, .extra_ca_files = {pki_.ca.cert_file()}, .resolve_overrides = {}});
        if (!config) panic(config.error().display());
        return *config;
    }

    asio::awaitable<net::WsClient> open_session(const std::string& target) {
        // Each awaited call's arguments are locals first: a temporary in a co_await is not safe
        // with every compiler.
        const net::WsConnectRequest request{server_.url("wss", kDoubaoTranslatePath, "localhost"), {}};
        auto ws = co_await net::WsClient::connect(config(), request);
        if (!ws) panic(ws.error().display());
        std::vector<std::uint8_t> start = bytes_of(start_request(target));
        const auto sent = co_await ws->write_binary(std::move(start));
        if (!sent) panic("the start was not sent");
        auto started = co_await ws->read();
        if (!started) panic(started.error().display());
        co_return std::move(*ws);
    }

    // `utterances` of 1.2 s of sound, each followed by 0.56 s of silence; then every subtitle
    // until as many replies (their usage reports) have come, as "heard: TEXT" and "says: TEXT".
    static asio::awaitable<std::vector<std::string>> speak(net::WsClient& ws, int utterances) {
        for (int u = 0; u < utterances; ++u) {
            for (int i = 0; i < 22; ++i) {
                // 15 messages of sound, then 7 of silence.
                std::vector<std::uint8_t> audio = bytes_of(audio_request(i < 15));
                const auto sent = co_await ws.write_binary(std::move(audio));
                if (!sent) panic("the audio was not sent");
            }
        }
        std::vector<std::string> seen;
        for (int replies = 0; replies < utterances;) {
            auto message = co_await ws.read();
            if (!message) {
                seen.push_back(message.error().display());
                break;
            }
            const auto fields = read_proto(message->data);
            if (!fields || fields->size() < 2) continue;
            const std::uint64_t event = (*fields)[1].value;
            if (event == 154) ++replies;
            if ((event == 652 || event == 655) && fields->size() >= 3) {
                seen.push_back((event == 652 ? "heard: " : "says: ") + (*fields)[2].bytes);
            }
        }
        co_return seen;
    }
};

TEST_F(FakeTranslationScript, EachSessionTakesTheScriptFromItsFirstReplyWithLateAndMissingTranslations) {
    const auto script = parse_fake_reply_script(R"({"replies": [
        {"heard": "第一句。", "says": {"en": "First.", "*": "Premier."}, "translation": "late"},
        {"heard": "第二句。", "says": {"en": "Second.", "*": "Deuxième."}},
        {"heard": "第三句。", "says": {"en": "Third.", "*": "Troisième."}, "translation": "never"},
        {"heard": "第四句。", "says": {"en": "Fourth.", "*": "Quatrième."}, "translation": "now"}]})");
    ASSERT_TRUE(script) << script.error();
    service_.set_script(*script);

    struct Seen {
        std::vector<std::string> first_two, fr_all, last_two;
    };
    const Seen seen = run_blocking([&]() -> asio::awaitable<Seen> {
        Seen out;
        net::WsClient english = co_await open_session("en");
        out.first_two = co_await speak(english, 2);
        // The second session starts after the first has had two replies: its own count begins at 1.
        net::WsClient french = co_await open_session("fr");
        out.fr_all = co_await speak(french, 4);
        out.last_two = co_await speak(english, 2);
        co_return out;
    }());

    EXPECT_EQ(seen.first_two, (std::vector<std::string>{"heard: 第一句。", "heard: 第二句。", "says: First.", "says: Second."}));
    EXPECT_EQ(seen.last_two, (std::vector<std::string>{"heard: 第三句。", "heard: 第四句。", "says: Fourth."}));
    EXPECT_EQ(seen.fr_all, (std::vector<std::string>{"heard: 第一句。", "heard: 第二句。", "says: Premier.", "says: Deuxième.",
                                                      "heard: 第三句。", "heard: 第四句。", "says: Quatrième."}));

    // The lines tell each session's replies by its own numbers, the late translation after the
    // reply it came with, and no line for the translation that never came.
    const auto english_lines = [&] {
        std::vector<std::string> lines;
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (!line.starts_with("FAKE doubao start") && line.ends_with(" target=en")) lines.push_back(line);
        }
        return lines;
    };
    // Each utterance's end is told too, the last once the service has taken its silence.
    const std::vector<std::string> expected{"FAKE doubao reply 1 target=en", "FAKE doubao quiet target=en",
                                        "FAKE doubao reply 2 target=en", "FAKE doubao translation 1 target=en",
                                        "FAKE doubao translation 2 target=en", "FAKE doubao quiet target=en",
                                        "FAKE doubao reply 3 target=en", "FAKE doubao quiet target=en",
                                        "FAKE doubao reply 4 target=en", "FAKE doubao translation 4 target=en",
                                        "FAKE doubao quiet target=en"};
    EXPECT_TRUE(test::wait_until([&] { return english_lines().size() >= expected.size(); }, std::chrono::seconds(10),
                                 "the English session's last utterance told"));
    EXPECT_EQ(english_lines(), expected);
}

TEST(FakeReplyScriptText, RefusesAScriptItCannotFollow) {
    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    const std::vector<Case> cases{
        {"not JSON", "{", "script: expected {\"replies\": [...]}"},
        {"no replies", R"({"reply": []})", "script: expected {\"replies\": [...]}"},
        {"a reply without its original", R"({"replies": [{"says": {"en": "x"}}]})", "script: reply 1 needs \"heard\" text"},
        {"a translation that is no text", R"({"replies": [{"heard": "a"}, {"heard": "b", "says": {"en": 1}}]})",
         "script: reply 2: the translation of en must be text"},
        {"an unknown moment", R"({"replies": [{"heard": "a", "translation": "soon"}]})",
         "script: reply 1: \"translation\" is \"now\", \"late\" or \"never\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = parse_fake_reply_script(c.json);
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error(), c.error);
    }
    const auto script = parse_fake_reply_script(R"({"replies": [{"heard": "a", "says": {"de": "D", "*": "X"}}]})");
    ASSERT_TRUE(script) << script.error();
    ASSERT_EQ(script->size(), 1u);
    EXPECT_EQ((*script)[0].says_for("de"), "D");
    EXPECT_EQ((*script)[0].says_for("fr"), "X");
    EXPECT_EQ((*script)[0].timing, FakeTranslationTiming::AtOnce);
}

}  // namespace
}  // namespace orvane::fakes
