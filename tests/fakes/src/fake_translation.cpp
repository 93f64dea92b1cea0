#include "orvane/fakes/fake_translation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <span>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_gemini.hpp"
#include "orvane/fakes/fake_openai.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::fakes {

namespace {

// A reply follows each second of input whose RMS reaches this level.
constexpr double kHeardLevel = 0.01;

// Where each JSON service's messages carry what the follower reads.
struct JsonDialect {
    std::string_view start_kind;
    std::string_view target_pointer;
    std::string_view audio_kind;
    std::string_view audio_pointer;
    std::string_view close_kind;  // empty: the service has no close message
};

JsonDialect json_dialect(FakeServiceKind kind) {
    switch (kind) {
        case FakeServiceKind::Gemini:
            return {"setup", "/setup/translationConfig/targetLanguageCode", "realtimeInput", "/realtimeInput/audio/data", ""};
        case FakeServiceKind::OpenAi:
            return {"session.update", "/session/audio/output/language", "session.input_audio_buffer.append", "/audio",
                    "session.close"};
        case FakeServiceKind::Qwen:
        case FakeServiceKind::Doubao: break;
    }
    return {"session.update", "/session/translation/language", "input_audio_buffer.append", "/audio", "session.finish"};
}

std::uint32_t input_rate(FakeServiceKind kind) { return kind == FakeServiceKind::OpenAi ? 24000 : 16000; }
std::uint32_t output_rate(FakeServiceKind kind) { return kind == FakeServiceKind::Doubao ? 16000 : 24000; }

// 600 ms of a sine at amplitude 0.3, 16-bit little-endian mono PCM at `rate`.
std::vector<std::uint8_t> reply_tone(double frequency, std::uint32_t rate) {
    const std::size_t frames = rate * 6 / 10;
    std::vector<std::uint8_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = 0.3 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        pcm[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return pcm;
}

bool all_zero(std::span<const std::uint8_t> pcm) {
    return std::all_of(pcm.begin(), pcm.end(), [](std::uint8_t b) { return b == 0; });
}

// The Qwen service's usage of one reply, with every counter its report carries.
constexpr std::string_view kQwenUsage =
    R"({"total_tokens":40,"input_tokens":25,"output_tokens":15,)"
    R"("input_tokens_details":{"audio_tokens":25,"text_tokens":0,"image_tokens":0},)"
    R"("output_tokens_details":{"audio_tokens":15,"text_tokens":0,"image_tokens":0}})";
constexpr std::string_view kGeminiUsage =
    R"({"usageMetadata":{"promptTokenCount":25,"responseTokenCount":15,"totalTokenCount":40}})";

}  // namespace

std::string_view fake_service_name(FakeServiceKind kind) {
    switch (kind) {
        case FakeServiceKind::Doubao: return "doubao";
        case FakeServiceKind::Gemini: return "gemini";
        case FakeServiceKind::OpenAi: return "openai";
        case FakeServiceKind::Qwen: return "qwen";
    }
    return "doubao";
}

std::optional<FakeServiceKind> fake_service_from_name(std::string_view name) {
    for (const FakeServiceKind kind :
         {FakeServiceKind::Doubao, FakeServiceKind::Gemini, FakeServiceKind::OpenAi, FakeServiceKind::Qwen}) {
        if (fake_service_name(kind) == name) return kind;
    }
    return std::nullopt;
}

double fake_service_tone(FakeServiceKind kind) {
    switch (kind) {
        case FakeServiceKind::Doubao: return 700.0;
        case FakeServiceKind::Gemini: return 800.0;
        case FakeServiceKind::OpenAi: return 900.0;
        case FakeServiceKind::Qwen: return 1000.0;
    }
    return 700.0;
}

const std::string& FakeScriptedReply::says_for(std::string_view target) const {
    const auto it = says.find(target);
    return it != says.end() ? it->second : says_otherwise;
}

Result<FakeReplyScript, std::string> parse_fake_reply_script(std::string_view json) {
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("replies") ||
        !document["replies"].is_array()) {
        return fail(std::string("script: expected {\"replies\": [...]}"));
    }
    FakeReplyScript script;
    for (const auto& item : document["replies"]) {
        const std::string number = std::to_string(script.size() + 1);
        if (!item.is_object() || !item.contains("heard") || !item["heard"].is_string()) {
            return fail("script: reply " + number + " needs \"heard\" text");
        }
        FakeScriptedReply reply{.heard = item["heard"].get<std::string>()};
        if (item.contains("says")) {
            if (!item["says"].is_object()) return fail("script: reply " + number + ": \"says\" must be an object");
            for (const auto& [target, text] : item["says"].items()) {
                if (!text.is_string()) return fail("script: reply " + number + ": the translation of " + target + " must be text");
                if (target == "*") {
                    reply.says_otherwise = text.get<std::string>();
                } else {
                    reply.says[target] = text.get<std::string>();
                }
            }
        }
        const std::string timing = item.contains("translation") && item["translation"].is_string()
                                       ? item["translation"].get<std::string>()
                                       : std::string(item.contains("translation") ? "?" : "now");
        if (timing == "now") {
            reply.timing = FakeTranslationTiming::AtOnce;
        } else if (timing == "late") {
            reply.timing = FakeTranslationTiming::Late;
        } else if (timing == "never") {
            reply.timing = FakeTranslationTiming::Never;
        } else {
            return fail("script: reply " + number + ": \"translation\" is \"now\", \"late\" or \"never\"");
        }
        script.push_back(std::move(reply));
    }
    return script;
}

struct FakeTranslationService::Impl {
    // A scripted translation kept for the session's next reply.
    struct LateTranslation {
        std::uint64_t n = 0;
        std::string text;
    };
    // One connection's session: its target, the input of the second being measured and, when
    // scripted, its own count of replies.
    struct Session {
        std::string target;
        std::size_t samples = 0;
        double squares = 0.0;
        bool closed = false;
        std::uint64_t replies = 0;
        std::optional<LateTranslation> late = {};
        bool speaking = false;
        std::size_t quiet_frames = 0;
    };
    // A reply as it goes out; scripted ones carry their script entry.
    struct Reply {
        std::size_t connection;
        std::uint64_t n;
        double frequency;
        std::optional<FakeScriptedReply> scripted;
    };

    Impl(FakeServer& server, FakeServiceKind kind, FakeTranslationOptions options)
        : kind(kind), name(fake_service_name(kind)), options(std::move(options)) {
        switch (kind) {
            case FakeServiceKind::Doubao: {
                auto& fake = service.emplace<std::unique_ptr<FakeDoubao>>(
                    std::make_unique<FakeDoubao>(server, FakeDoubaoOptions{.on_start = {}}));
                install_doubao_start(*fake);
                break;
            }
            case FakeServiceKind::Gemini:
                service = std::unique_ptr<FakeJsonService>(std::make_unique<FakeGeminiService>(server));
                break;
            case FakeServiceKind::OpenAi:
                service = std::unique_ptr<FakeJsonService>(std::make_unique<FakeOpenAiService>(server));
                break;
            case FakeServiceKind::Qwen: {
                FakeQwenOptions qwen;
                // By value: the server may take a connection after this follower is gone.
                qwen.update_delay = [delays = this->options.start_delay_by_target,
                                     fallback = this->options.start_delay](const JsonServiceMessage& update) {
                    const auto target = json_text_at(update.text, "/session/translation/language").value_or("");
                    const auto it = delays.find(target);
                    return it != delays.end() ? it->second : fallback;
                };
                service = std::unique_ptr<FakeJsonService>(std::make_unique<FakeQwenService>(server, std::move(qwen)));
                break;
            }
        }
        thread = test::BoundedThread(
            [this] {
                while (!stop.load()) {
                    poll();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            },
            "the fake translation service's poll");
    }

    ~Impl() {
        stop = true;
        thread.join();
    }

    double tone(std::string_view target) const {
        const auto it = options.tone_by_target.find(target);
        if (it != options.tone_by_target.end()) return it->second;
        return options.tone_hz > 0.0 ? options.tone_hz : fake_service_tone(kind);
    }

    // The start is confirmed by a reply rule per delay: one for each target with its own, one
    // for every other target.
    void install_doubao_start(FakeDoubao& fake) {
        const auto start_for = [](const net::WsMessage& message) -> std::optional<std::string> {
            if (message.is_text()) return std::nullopt;
            auto request = read_doubao_request(message.data);
            if (!request || request->event != 100) return std::nullopt;
            return request->target_language;
        };
        const auto confirm = [](std::chrono::milliseconds delay) {
            std::vector<WsAction> actions;
            if (delay.count() > 0) actions.push_back(WsAction::pause_for(delay));
            actions.push_back(WsAction::binary(doubao_replies::session_started()));
            return actions;
        };
        for (const auto& [target, delay] : options.start_delay_by_target) {
            fake.service().add_reply(
                [start_for, target](const net::WsMessage& message) { return start_for(message) == target; },
                confirm(delay));
        }
        fake.service().add_reply(
            [start_for, targets = options.start_delay_by_target](const net::WsMessage& message) {
                const auto target = start_for(message);
                return target && !targets.contains(*target);
            },
            confirm(options.start_delay));
    }

    void report(const std::string& line) const {
        if (options.report) options.report(line);
    }

    void note_start(std::size_t connection, std::string source, std::string target,
                    std::chrono::steady_clock::time_point at) {
        report("FAKE " + std::string(name) + " start " + (source.empty() ? "" : "source=" + source + " ") +
               "target=" + target);
        sessions[connection] = Session{.target = target};
        std::lock_guard lock(mutex);
        started.push_back(FakeSessionStart{connection, std::move(source), std::move(target), at});
    }

    void note_close(std::size_t connection) {
        Session& session = sessions[connection];
        if (session.closed) return;
        session.closed = true;
        report("FAKE " + std::string(name) + " close");
    }

    void take_audio(std::size_t connection, std::span<const std::uint8_t> pcm, std::chrono::steady_clock::time_point at) {
        const bool silent = all_zero(pcm);
        {
            std::lock_guard lock(mutex);
            audio.push_back(ReceivedAudio{connection, {pcm.begin(), pcm.end()}, silent, at});
        }
        Session& session = sessions[connection];
        const std::shared_ptr<const FakeReplyScript> scripted = current_script();
        if (!scripted && silent) return;
        if (scripted && !follow_utterance(session, pcm)) return;
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const auto bits = static_cast<std::uint16_t>(pcm[i] | (pcm[i + 1] << 8));
            const double value = static_cast<std::int16_t>(bits) / 32768.0;
            session.squares += value * value;
            if (++session.samples < input_rate(kind)) continue;
            const bool heard = std::sqrt(session.squares / static_cast<double>(session.samples)) >= kHeardLevel;
            session.samples = 0;
            session.squares = 0.0;
            if (!heard) continue;
            if (!scripted) {
                send_or_hold(Reply{connection, ++replies, tone(session.target), std::nullopt});
                continue;
            }
            const std::uint64_t n = ++session.replies;
            FakeScriptedReply entry = n <= scripted->size()
                                          ? (*scripted)[n - 1]
                                          : FakeScriptedReply{.heard = unscripted_text("heard", n),
                                                              .says_otherwise = unscripted_text("says", n)};
            send_or_hold(Reply{connection, n, tone(session.target), std::move(entry)});
        }
    }

    // A scripted session measures the sound of each utterance: one starts with a message whose
    // RMS reaches the heard level and ends after half a second of messages below it (told as
    // "FAKE <service> quiet target=<code>"), the second it was in dropped. Only the messages of
    // sound are measured: whether `pcm` is one.
    bool follow_utterance(Session& session, std::span<const std::uint8_t> pcm) {
        double squares = 0.0;
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const auto bits = static_cast<std::uint16_t>(pcm[i] | (pcm[i + 1] << 8));
            const double value = static_cast<std::int16_t>(bits) / 32768.0;
            squares += value * value;
        }
        const std::size_t frames = pcm.size() / 2;
        const bool quiet = frames == 0 || std::sqrt(squares / static_cast<double>(frames)) < kHeardLevel;
        if (!quiet) {
            session.speaking = true;
            session.quiet_frames = 0;
            return true;
        }
        if (!session.speaking) return false;
        session.quiet_frames += frames;
        if (session.quiet_frames < input_rate(kind) / 2) return false;
        session.speaking = false;
        session.samples = 0;
        session.squares = 0.0;
        report("FAKE " + std::string(name) + " quiet target=" + session.target);
        return false;
    }

    std::string unscripted_text(std::string_view verb, std::uint64_t n) const {
        return "fake " + std::string(name) + " " + std::string(verb) + " " + std::to_string(n);
    }

    std::shared_ptr<const FakeReplyScript> current_script() const {
        std::lock_guard lock(mutex);
        return script;
    }

    bool stalled() const {
        return options.stall_until && std::chrono::steady_clock::now() < options.stall_until();
    }

    void send_or_hold(Reply reply) {
        if (stalled() || !held.empty()) {
            report("FAKE " + std::string(name) + " held " + std::to_string(reply.n));
            held.push_back(std::move(reply));
            return;
        }
        send_reply(reply);
    }

    // The replies held by a stall that has ended go out in order.
    void release_held() {
        if (held.empty() || stalled()) return;
        for (const Reply& reply : held) send_reply(reply);
        held.clear();
    }

    void send_reply(const Reply& reply) {
        const std::string number = std::to_string(reply.n);
        if (!reply.scripted) {
            report("FAKE " + std::string(name) + " reply " + number);
            send_texts(reply, unscripted_text("heard", reply.n), {unscripted_text("says", reply.n)});
            return;
        }
        // A scripted reply: the late translation of the session's reply before goes out just
        // after this one's original text, then this one's own when it goes at once.
        Session& session = sessions[reply.connection];
        const std::string target = " target=" + session.target;
        std::vector<std::string> says;
        std::vector<std::string> told;
        if (session.late) {
            says.push_back(std::move(session.late->text));
            told.push_back("FAKE " + std::string(name) + " translation " + std::to_string(session.late->n) + target);
            session.late.reset();
        }
        const std::string& own = reply.scripted->says_for(session.target);
        switch (reply.scripted->timing) {
            case FakeTranslationTiming::AtOnce:
                says.push_back(own);
                told.push_back("FAKE " + std::string(name) + " translation " + number + target);
                break;
            case FakeTranslationTiming::Late: session.late = LateTranslation{reply.n, own}; break;
            case FakeTranslationTiming::Never: break;
        }
        send_texts(reply, reply.scripted->heard, says);
        report("FAKE " + std::string(name) + " reply " + number + target);
        for (const std::string& line : told) report(line);
    }

    // The reply's tone, its original text and the translations in order, in the service's own
    // messages.
    void send_texts(const Reply& reply, const std::string& heard, const std::vector<std::string>& says) {
        const std::size_t connection = reply.connection;
        const auto pcm = reply_tone(reply.frequency, output_rate(kind));
        if (auto* doubao = std::get_if<std::unique_ptr<FakeDoubao>>(&service)) {
            (*doubao)->send_on(connection, doubao_replies::translated_speech(pcm));
            (*doubao)->send_on(connection, doubao_replies::subtitle(652, heard));
            for (const std::string& text : says) (*doubao)->send_on(connection, doubao_replies::subtitle(655, text));
            (*doubao)->send_on(connection,
                               doubao_replies::usage({{"input_audio_tokens", 25.0f}, {"output_audio_tokens", 15.0f}}));
            return;
        }
        std::vector<std::string> messages;
        switch (kind) {
            case FakeServiceKind::Gemini:
                messages = {FakeGeminiService::model_audio(pcm), FakeGeminiService::input_transcription(heard)};
                for (const std::string& text : says) messages.push_back(FakeGeminiService::output_transcription(text));
                messages.insert(messages.end(), {FakeGeminiService::turn_complete(), std::string(kGeminiUsage)});
                break;
            case FakeServiceKind::OpenAi:
                messages = {FakeOpenAiService::output_audio_delta(pcm), FakeOpenAiService::input_transcript_delta(heard)};
                for (const std::string& text : says) messages.push_back(FakeOpenAiService::output_transcript_delta(text));
                break;
            case FakeServiceKind::Qwen:
                messages = {FakeQwenService::audio_delta(pcm), FakeQwenService::input_transcription_completed(heard)};
                for (const std::string& text : says) messages.push_back(FakeQwenService::audio_transcript_done(text));
                messages.push_back(FakeQwenService::response_done(kQwenUsage, "resp_" + std::to_string(reply.n)));
                break;
            case FakeServiceKind::Doubao: break;
        }
        auto& json = *std::get<std::unique_ptr<FakeJsonService>>(service);
        for (std::string& message : messages) json.act_on(connection, WsAction::text(std::move(message)));
    }

    void poll() {
        release_held();
        if (auto* doubao = std::get_if<std::unique_ptr<FakeDoubao>>(&service)) {
            for (const ReceivedDoubaoRequest& received : (*doubao)->received_since(seen)) {
                ++seen;
                const auto& request = received.request;
                if (!request) continue;
                if (request->event == 100) {
                    note_start(received.connection, request->source_language, request->target_language, received.at);
                } else if (request->event == 102) {
                    note_close(received.connection);
                } else if (request->event == 200 && request->audio) {
                    const auto& bytes = *request->audio;
                    take_audio(received.connection,
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, received.at);
                }
            }
            note_ended([&](std::size_t index) { return (*doubao)->service().wait_for_end(index, {}); });
            return;
        }
        auto& json = *std::get<std::unique_ptr<FakeJsonService>>(service);
        const JsonDialect dialect = json_dialect(kind);
        for (const JsonServiceMessage& message : json.received_since(seen)) {
            ++seen;
            if (message.kind == dialect.start_kind) {
                note_start(message.connection, "", json_text_at(message.text, dialect.target_pointer).value_or(""),
                           message.at);
            } else if (message.kind == dialect.audio_kind) {
                std::vector<std::uint8_t> pcm;
                if (const auto data = json_text_at(message.text, dialect.audio_pointer)) {
                    if (auto decoded = base64_decode(*data)) pcm = std::move(*decoded);
                }
                take_audio(message.connection, pcm, message.at);
            } else if (!dialect.close_kind.empty() && message.kind == dialect.close_kind) {
                note_close(message.connection);
            }
        }
        note_ended([&](std::size_t index) { return json.wait_for_end(index, {}); });
    }

    // A session whose connection ended without a close message closes with it.
    template <class Ended>
    void note_ended(Ended ended) {
        for (auto& [connection, session] : sessions) {
            if (!session.closed && ended(connection)) note_close(connection);
        }
    }

    const FakeServiceKind kind;
    const std::string_view name;
    const FakeTranslationOptions options;
    std::variant<std::unique_ptr<FakeDoubao>, std::unique_ptr<FakeJsonService>> service;
    // The follower thread's own.
    std::size_t seen = 0;
    std::map<std::size_t, Session> sessions;
    std::uint64_t replies = 0;
    std::vector<Reply> held;
    // What tests read, and the script.
    mutable std::mutex mutex;
    std::shared_ptr<const FakeReplyScript> script;
    std::vector<FakeSessionStart> started;
    std::vector<ReceivedAudio> audio;
    std::atomic<bool> stop{false};
    test::BoundedThread thread;
};

FakeTranslationService::FakeTranslationService(FakeServer& server, FakeServiceKind kind, FakeTranslationOptions options)
    : impl_(std::make_unique<Impl>(server, kind, std::move(options))) {}

FakeTranslationService::~FakeTranslationService() = default;

FakeServiceKind FakeTranslationService::kind() const noexcept { return impl_->kind; }

void FakeTranslationService::refuse_upgrades(unsigned status, std::string body) {
    if (auto* doubao = std::get_if<std::unique_ptr<FakeDoubao>>(&impl_->service)) {
        (*doubao)->service().refuse_upgrades(status, std::move(body));
    } else {
        std::get<std::unique_ptr<FakeJsonService>>(impl_->service)->refuse_upgrades(status, std::move(body));
    }
}

void FakeTranslationService::set_script(FakeReplyScript script) {
    auto shared = script.empty() ? nullptr : std::make_shared<const FakeReplyScript>(std::move(script));
    std::lock_guard lock(impl_->mutex);
    impl_->script = std::move(shared);
}

std::size_t FakeTranslationService::reset_sessions() {
    const auto reset_all = [](auto& service) {
        std::size_t reset = 0;
        for (std::size_t i = 0; i < service.connections(); ++i) {
            if (service.act_on(i, WsAction::reset())) ++reset;
        }
        return reset;
    };
    if (auto* doubao = std::get_if<std::unique_ptr<FakeDoubao>>(&impl_->service)) return reset_all((*doubao)->service());
    return reset_all(*std::get<std::unique_ptr<FakeJsonService>>(impl_->service));
}

std::vector<FakeSessionStart> FakeTranslationService::starts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->started;
}

std::vector<ReceivedAudio> FakeTranslationService::input_audio() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->audio;
}

}  // namespace orvane::fakes
