// The session's secret (the personal key, or the relay's access token) taken out of every text
// a session reports: the forms a service repeats it in, and each service's refusal, handshake
// error and running-session error, direct and through the relay, against the fakes.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/core/display_text.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_gemini.hpp"
#include "orvane/fakes/fake_openai.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "session_secret.hpp"
#include "session_test_support.hpp"

namespace orvane::test {
namespace {

using detail::SessionSecret;
using fakes::WsAction;

TEST(SessionSecretForms, EveryFormAndPartOfTheSecretIsTakenOut) {
    const SessionSecret secret(R"(app-7Hq2Lx9K "token"=Zr4/Tq+Wm8Vn3)");
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"the whole secret", R"(bad app-7Hq2Lx9K "token"=Zr4/Tq+Wm8Vn3!)", "bad <redacted>!"},
        {"one part alone", "unknown app app-7Hq2Lx9K", "unknown app <redacted>"},
        {"the other part alone", "token Zr4/Tq+Wm8Vn3 expired", "token <redacted> expired"},
        {"a part as a URL carries it", "GET /?k=Zr4%2FTq%2BWm8Vn3&x=1", "GET /?k=<redacted>&x=1"},
        {"a part JSON-escaped", R"({"m":"Zr4\/Tq+Wm8Vn3"})", R"({"m":"<redacted>"})"},
        {"the whole secret JSON-escaped", R"({"m":"app-7Hq2Lx9K \"token\"=Zr4/Tq+Wm8Vn3"})", R"({"m":"<redacted>"})"},
        // "token" is shorter than a part must be: a word of the message as often as a secret.
        {"a short piece stays", "token missing", "token missing"},
        {"the markers' values too", "Authorization: Bearer other-1", "Authorization: Bearer <redacted>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(secret.redact(c.text), c.expected);
    }
}

TEST(SessionSecretForms, TheStartsSecretAndWhatNoSecretLeaves) {
    const RelayOptions relay{"wss://relay.test/v1/proxy/doubao", "tok-relay-9", std::nullopt, "meeting", Direction::Speak};
    EXPECT_EQ(SessionSecret::of_start(relay, std::string("key-personal-1")).text(), "tok-relay-9");
    EXPECT_EQ(SessionSecret::of_start(std::nullopt, std::string("key-personal-1")).text(), "key-personal-1");
    EXPECT_EQ(SessionSecret::of_start(std::nullopt, std::nullopt).text(), "");
    EXPECT_EQ(SessionSecret("").redact("nothing <here> key=v"), "nothing <here> key=<redacted>");
    // A replacement is never searched again, so a secret that is part of the marker stays put.
    EXPECT_EQ(SessionSecret("red").redact("red and redacted"), "<redacted> and <redacted>acted");
    EXPECT_EQ(SessionSecret("red").redact("<redacted> and <redacted>acted"), "<redacted> and <redacted>acted");
    // Errors without a text, and events other than Error, come back as they were.
    EXPECT_EQ(SessionSecret("k-1").redact(EngineError::missing_api_key(ProviderKind::DoubaoAst)),
              EngineError::missing_api_key(ProviderKind::DoubaoAst));
    EXPECT_EQ(SessionSecret("k-1").redact(ProviderEvent::transcript("k-1", true, TranscriptPhase::Final)),
              ProviderEvent::transcript("k-1", true, TranscriptPhase::Final));
    EXPECT_EQ(SessionSecret("k-1").redact(network_error("k-1 refused")), network_error("<redacted> refused"));
}

// What a reader sees of a redacted text holds no piece that identifies the secret: neither
// the whole secret nor one of its parts.
void expect_seen_without(const std::string& redacted, const std::vector<std::string>& pieces) {
    EXPECT_TRUE(is_display_clean(redacted)) << display_escaped(redacted);
    const std::string seen = visible_text(redacted);
    for (const std::string& piece : pieces) {
        EXPECT_EQ(seen.find(piece), std::string::npos) << piece << " in " << display_escaped(redacted);
    }
}

// A refusal held the key whole once and again split by 80 DEL characters, among invalid UTF-8
// bytes: the whole one was replaced, then the cleaning dropped the DELs and showed the other.
// A key split by a character the cleaning drops or a display draws as nothing is the key on
// screen, in the log line and in the record; so is one split by what the cleaning turns into a
// space or a replacement mark (a CR LF, an invalid byte): a reader reads it across the mark.
TEST(SessionSecretForms, TheSecretIsTakenOutOfTheTextAsItIsShown) {
    const std::string fuzz_key = "sk-fuzz-frames-0123456789";
    const std::string reproducer = "\xC3\xFF{\"error\":\"bad key " + fuzz_key + " and sk-fuzz-frames-01234" +
                                   std::string(80, '\x7F') + "56789\xE2\x80\"}\xF0";
    const std::string shown = SessionSecret(fuzz_key).redact(reproducer);
    EXPECT_EQ(shown, "\uFFFD\uFFFD{\"error\":\"bad key <redacted> and <redacted>\uFFFD\"}\uFFFD");
    expect_seen_without(shown, {fuzz_key});

    struct Splitter {
        const char* name;
        std::string inside;
    };
    const Splitter splitters[] = {
        {"a DEL", "\x7F"},
        {"80 DELs", std::string(80, '\x7F')},
        {"an escape", "\x1B"},
        {"a right-to-left override", "\u202E"},
        {"a zero-width space", "\u200B"},
        {"a soft hyphen", "\u00AD"},
        {"a word joiner", "\u2060"},
        {"a zero-width joiner and a byte order mark", "\u200D\uFEFF"},
        {"an invalid byte", "\xFF"},
        {"two invalid bytes", "\xC3\xFF"},
        {"a replacement mark", "\uFFFD"},
        {"a CR LF", "\r\n"},
        {"a line feed and an indent", "\n  "},
    };
    // A key without separators, and one of two parts (the short "token" is no part).
    struct Secret {
        std::string whole;
        std::vector<std::string> parts;
    };
    const Secret secrets[] = {
        {fuzz_key, {}},
        {R"(app-7Hq2Lx9K "token"=Zr4/Tq+Wm8Vn3)", {"app-7Hq2Lx9K", "Zr4/Tq+Wm8Vn3"}},
    };
    for (const Secret& secret : secrets) {
        const SessionSecret session_secret(secret.whole);
        // The key and each part, as sent and as a URL's query carries them.
        std::vector<std::string> forms;
        for (const std::string& piece : secret.parts) forms.push_back(piece);
        forms.push_back(secret.whole);
        for (std::size_t i = 0, n = forms.size(); i < n; ++i) forms.push_back(gemini_query_key(forms[i]));
        for (const std::string& form : forms) {
            for (const Splitter& splitter : splitters) {
                SCOPED_TRACE(fmt::format("{} inside {}", splitter.name, form));
                // Split after its first character, in its middle and before its last one; and
                // once where every place between two of its characters holds the splitter.
                std::string everywhere;
                for (const char c : form) everywhere += (everywhere.empty() ? std::string() : splitter.inside) + c;
                std::string text = "refused " + everywhere + ";";
                for (const std::size_t at : {std::size_t{1}, form.size() / 2, form.size() - 1}) {
                    text += " " + form.substr(0, at) + splitter.inside + form.substr(at) + ";";
                }
                const std::string redacted = session_secret.redact(text);
                expect_seen_without(redacted, forms);
                EXPECT_EQ(redacted, "refused <redacted>; <redacted>; <redacted>; <redacted>;");
                EXPECT_EQ(session_secret.redact(redacted), redacted) << "a second pass changed it";
            }
        }
    }
}

// The personal key (pasted as two pieces, as an app id and an access key) and the relay's
// token. Every form a service could repeat them in contains one of the `marks`.
const std::string kPersonalKey = R"(app-7Hq2Lx9K "token"=Zr4/Tq+Wm8Vn3)";
const std::vector<std::string> kPersonalMarks = {"7Hq2Lx9K", "Wm8Vn3"};
const std::string kRelayToken = "relay-tok/8c+Qe5Lm";
const std::vector<std::string> kRelayMarks = {"Qe5Lm"};

// How a service's text repeats the secret: whole, in its pieces, and as a URL's query has it.
std::string repeating(const std::string& secret) {
    std::string text = "invalid credential " + secret;
    for (const std::string& part : {std::string("app-7Hq2Lx9K"), std::string("Zr4/Tq+Wm8Vn3")}) {
        if (secret.find(part) != std::string::npos) text += "; part " + part;
    }
    return text + "; in the query key=" + gemini_query_key(secret);
}

enum class ErrorPath { Refusal, Handshake, Session };

std::string_view path_name(ErrorPath path) {
    switch (path) {
        case ErrorPath::Refusal: return "refusal";
        case ErrorPath::Handshake: return "handshake";
        case ErrorPath::Session: return "session";
    }
    return "?";
}

class SessionSecretServices : public ::testing::Test {
protected:
    // One service's fake on a server of its own, answering as `path` asks with `message`.
    struct Bench {
        explicit Bench(const fakes::CertFiles& cert) : server{fakes::FakeServerOptions{.tls = cert, .behaviour = {}}} {}
        fakes::FakeServer server;
        std::unique_ptr<fakes::FakeOpenAiService> openai;
        std::unique_ptr<fakes::FakeQwenService> qwen;
        std::unique_ptr<fakes::FakeGeminiService> gemini;
        std::unique_ptr<fakes::FakeDoubao> doubao;
    };

    std::unique_ptr<Bench> bench(ProviderKind kind, ErrorPath path, const std::string& message) const {
        auto b = std::make_unique<Bench>(cert_);
        const std::string body = nlohmann::json{{"error", message}}.dump();
        switch (kind) {
            case ProviderKind::OpenAiTranslate: {
                b->openai = std::make_unique<fakes::FakeOpenAiService>(b->server);
                if (path == ErrorPath::Handshake) {
                    b->openai->set_script(fakes::JsonServiceScript{
                        {WsAction::text(fakes::FakeOpenAiService::session_created())},
                        [message](const fakes::JsonServiceMessage& received) {
                            std::vector<WsAction> answer;
                            if (received.kind == "session.update") {
                                answer.push_back(WsAction::text(fakes::FakeOpenAiService::error(message)));
                            }
                            return answer;
                        },
                        {}});
                }
                if (path == ErrorPath::Refusal) b->openai->refuse_upgrades(401, body);
                break;
            }
            case ProviderKind::QwenLiveTranslate: {
                b->qwen = std::make_unique<fakes::FakeQwenService>(b->server);
                if (path == ErrorPath::Handshake) {
                    b->qwen->set_script(fakes::JsonServiceScript{
                        {WsAction::text(fakes::FakeQwenService::session_created())},
                        [message](const fakes::JsonServiceMessage& received) {
                            std::vector<WsAction> answer;
                            if (received.kind == "session.update") {
                                answer.push_back(WsAction::text(fakes::FakeQwenService::error(message)));
                            }
                            return answer;
                        },
                        {}});
                }
                if (path == ErrorPath::Refusal) b->qwen->refuse_upgrades(401, body);
                break;
            }
            case ProviderKind::GeminiLiveTranslate: {
                fakes::FakeGeminiOptions options;
                if (path == ErrorPath::Handshake) {
                    options.setup_replies = {
                        nlohmann::json{{"error", {{"code", 403}, {"message", message}, {"status", "PERMISSION_DENIED"}}}}
                            .dump()};
                }
                b->gemini = std::make_unique<fakes::FakeGeminiService>(b->server, options);
                if (path == ErrorPath::Refusal) b->gemini->refuse_upgrades(400, body);
                break;
            }
            case ProviderKind::DoubaoAst: {
                fakes::FakeDoubaoOptions options;
                if (path == ErrorPath::Handshake) {
                    options.on_start = {WsAction::binary(fakes::doubao_replies::session_failed(45000001, message))};
                }
                b->doubao = std::make_unique<fakes::FakeDoubao>(b->server, options);
                if (path == ErrorPath::Refusal) b->doubao->service().refuse_upgrades(401, body);
                break;
            }
        }
        return b;
    }

    // The running session's failure, sent once it has started.
    static void fail_running(Bench& b, ProviderKind kind, const std::string& message) {
        switch (kind) {
            case ProviderKind::OpenAiTranslate: ASSERT_TRUE(b.openai->send(fakes::FakeOpenAiService::error(message))); break;
            case ProviderKind::QwenLiveTranslate: ASSERT_TRUE(b.qwen->send(fakes::FakeQwenService::error(message))); break;
            // Gemini reports a running session's failure only by closing it, with a reason.
            case ProviderKind::GeminiLiveTranslate: ASSERT_TRUE(b.gemini->act(WsAction::close(1008, message.substr(0, 100)))); break;
            case ProviderKind::DoubaoAst:
                ASSERT_TRUE(b.doubao->send(fakes::doubao_replies::session_failed(55000000, message)));
                break;
        }
    }

    static std::string service_url(ProviderKind kind) {
        switch (kind) {
            case ProviderKind::OpenAiTranslate: return "wss://api.openai.com" + std::string(fakes::FakeOpenAiService::kPath);
            case ProviderKind::QwenLiveTranslate: return "wss://" + std::string(kQwenIntlHost) + std::string(fakes::FakeQwenService::kPath);
            case ProviderKind::GeminiLiveTranslate:
                return "wss://" + std::string(kGeminiApiHost) + std::string(fakes::FakeGeminiService::kPath);
            case ProviderKind::DoubaoAst: return "wss://openspeech.bytedance.com" + std::string(fakes::kDoubaoTranslatePath);
        }
        return {};
    }

    static StartRequest start_request(ProviderKind kind) {
        switch (kind) {
            case ProviderKind::OpenAiTranslate: return {"de", std::nullopt, false};
            case ProviderKind::QwenLiveTranslate: return {"en", std::nullopt, false};
            case ProviderKind::GeminiLiveTranslate: return {"de", std::nullopt, false};
            case ProviderKind::DoubaoAst: return {"zh", "en", false};
        }
        return {};
    }

    SessionNetwork network(const fakes::FakeServer& server) const {
        std::vector<net::ResolveOverride> overrides;
        for (const std::string& host : kHosts) overrides.push_back(net::ResolveOverride{host, 443, "127.0.0.1", server.port()});
        return SessionNetwork{trusting(pki_.ca.cert_file(), std::move(overrides)), nullptr, {}};
    }

    static inline const std::vector<std::string> kHosts = {"api.openai.com", std::string(kQwenIntlHost),
                                                           std::string(kGeminiApiHost), "openspeech.bytedance.com"};
    fakes::TestPki pki_ = fakes::TestPki::make();
    fakes::CertFiles cert_ = pki_.ca.issue(
        "services", fakes::CertRequest{.common_name = "fake services", .dns_names = kHosts, .ip_addresses = {}, .expired = false});
    IoThread engine_{"orvane-test-engine"};
};

// A Doubao service that refused the upgrade with a body repeating the key had it shown in the
// error card, and no service took a key out when it came back in pieces or URL-encoded.
TEST_F(SessionSecretServices, NoServiceErrorTextOrLogLineHoldsTheSessionsSecret) {
    for (const ProviderKind kind : kAllProviderKinds) {
        for (const ErrorPath path : {ErrorPath::Refusal, ErrorPath::Handshake, ErrorPath::Session}) {
            for (const bool relayed : {false, true}) {
                SCOPED_TRACE(fmt::format("{} {} {}", provider_display_name(kind), path_name(path),
                                         relayed ? "through the relay" : "direct"));
                const std::string& secret = relayed ? kRelayToken : kPersonalKey;
                const std::vector<std::string>& marks = relayed ? kRelayMarks : kPersonalMarks;
                const std::string message = repeating(secret);
                auto b = bench(kind, path, message);

                ProviderKeys keys;
                keys.key(kind) = kPersonalKey;
                SessionOptions options;
                if (kind == ProviderKind::QwenLiveTranslate) options.qwen_region = QwenRegion::Intl;
                if (relayed) options.relay = RelayOptions{service_url(kind), kRelayToken, "run-1", "meeting", Direction::Speak};
                auto session = open_provider_session(kind, keys, options, network(b->server));
                auto events = make_channel<ProviderEvent>(64);

                testing::internal::CaptureStderr();
                auto started = spawn_joinable_task(engine_.executor(),
                                                   session->start(start_request(kind), std::move(events.sender)), "start")
                                   .wait_for(kGenerous);
                std::string reported;
                bool started_ok = false;
                if (started && *started) {
                    const auto& result = **started;
                    started_ok = result.has_value();
                    if (!result) reported = result.error().display();
                }
                if (started_ok) {
                    fail_running(*b, kind, message);
                    // The session's last event is its failure.
                    for (;;) {
                        auto event = events.receiver.receive_for(kGenerous);
                        if (!event) break;
                        if (const auto* error = event->get_if<ProviderEvent::Error>()) {
                            reported = error->text;
                            break;
                        }
                        if (event->ends_session()) break;
                    }
                }
                const std::string log = testing::internal::GetCapturedStderr();

                ASSERT_TRUE(started && *started) << "the start did not finish";
                EXPECT_EQ(started_ok, path == ErrorPath::Session) << reported;
                ASSERT_FALSE(reported.empty()) << "no error reported";
                for (const std::string& mark : marks) {
                    EXPECT_EQ(reported.find(mark), std::string::npos) << reported;
                    EXPECT_EQ(log.find(mark), std::string::npos) << log;
                }
                // Where the service's own words reach the user, they are there without it.
                const bool echoed = !(relayed && path == ErrorPath::Refusal) &&
                                    !(kind == ProviderKind::GeminiLiveTranslate && path == ErrorPath::Session);
                if (echoed) {
                    EXPECT_NE(reported.find("invalid credential <redacted>"), std::string::npos) << reported;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvane::test
