// Messages of a JSON translation service (OpenAI, Qwen, Gemini) as a session with that service
// meets them: during the handshake through the handshake step (and, for Qwen, the reader of the
// session's settings once the handshake is done; for Gemini, the setup answer's reader), then
// through the event reader, whose events are prepared as the session's reader delivers them.
// The input's length picks the service and the state the session is in when the first message
// arrives. An input without NUL bytes is one message; cut at its NUL bytes (which no JSON text
// holds) it is a run of up to six messages, read one after the other by one session.
//
// What the engine relies on: the handshake moves at most one state on per message and a refusal
// is shown without the key; translated speech in whole 16-bit samples, mono at the service's
// output rate, no byte lost or reordered across messages; captions in UTF-8 with a known phase;
// usage counters finite and not negative under a response id; error texts without the key (also
// as a reader reads them: neither the cleaning for display, nor characters a display draws as
// nothing, nor a line break, an invalid byte or a replacement mark between its pieces lets it be
// read), with every value written after "key=" (in quotes too) taken out, and without control
// characters or direction overrides, and no key in an event's log text but where the service's
// own words put it; nothing after the event or the refusal that ends the session.
// A message over the WebSocket client's size cap ends the session as the socket's read fails.
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <type_traits>
#include <variant>

#include "fuzz_support.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "session_tasks.hpp"

namespace {

using namespace orvane;

// The longest run of messages read from one input.
constexpr std::size_t kRunMessages = 6;

// The key the session was started with; the dictionary holds it, so errors can quote it.
const std::optional<std::string> kSecret = std::string("sk-fuzz-frames-0123456789");
// The same key as the session's reader holds it.
const detail::SessionSecret kSessionSecret(*kSecret);

struct Service {
    ProviderKind kind;
    std::function<std::optional<ProviderEvent>(std::string_view)> parse;
};

const std::array<Service, 3>& services() {
    static const std::array<Service, 3> all{{
        {ProviderKind::OpenAiTranslate, parse_openai_event},
        {ProviderKind::QwenLiveTranslate, parse_qwen_event},
        {ProviderKind::GeminiLiveTranslate, parse_gemini_event},
    }};
    return all;
}

bool finite_and_not_negative(const std::optional<double>& counter) {
    return !counter || (*counter >= 0.0 && *counter <= std::numeric_limits<double>::max());
}

// The key, as written or as a reader sees the text (nothing a display draws as nothing counts).
bool holds_secret(std::string_view text) {
    return text.find(*kSecret) != std::string_view::npos || visible_text(text).find(*kSecret) != std::string::npos;
}

// What a reader reads of a text with what may split a key taken out: white space (a line break
// becomes a space), replacement marks (an invalid byte becomes one) and characters a display
// draws as nothing.
std::string read_through(std::string_view text) {
    const std::string visible = visible_text(text);
    std::string out;
    for (std::size_t at = 0; at < visible.size();) {
        const std::size_t start = at;
        const char32_t c = utf8::decode_at(visible, at);
        if (!utf8::is_whitespace(c) && c != U'\uFFFD') out.append(visible, start, at - start);
    }
    return out;
}

// The key, as a reader reads a shown text: also across what may split it.
bool shows_secret(std::string_view text) { return read_through(text).find(*kSecret) != std::string::npos; }

// Whether a value written after "key=" (in any letter case, in quotes or not) stands in the text
// as a reader sees it: each such marker is followed by "<redacted>", and one in quotes by
// "<redacted>" and its closing quote (or by "<redacted>" and no such quote at all).
bool shows_marked_value(std::string_view text) {
    std::string seen = visible_text(text);
    std::transform(seen.begin(), seen.end(), seen.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    constexpr std::string_view kRedacted = "<redacted>";
    for (std::size_t at = seen.find("key="); at != std::string::npos; at = seen.find("key=", at + 1)) {
        std::string_view value = std::string_view(seen).substr(at + 4);
        if (value.starts_with('\\')) value.remove_prefix(1);
        const bool quoted = value.starts_with('"') || value.starts_with('\'');
        const char quote = quoted ? value.front() : '\0';
        if (quoted) value.remove_prefix(1);
        if (!value.starts_with(kRedacted)) return true;
        value.remove_prefix(kRedacted.size());
        if (value.starts_with('\\')) value.remove_prefix(1);
        if (quoted && !value.starts_with(quote) && value.find(quote) != std::string_view::npos) return true;
    }
    return false;
}

void check_event(const ProviderEvent& event, std::uint32_t output_rate) {
    // The log text of an event quotes its own fields and nothing else: an error's never holds
    // the key, and another's only where the service put it in what it sent (a caption, say).
    const std::string described = event.describe();
    const bool own_field_holds_secret = std::visit(
        [](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ProviderEvent::Transcript>) return holds_secret(value.text);
            if constexpr (std::is_same_v<T, ProviderEvent::Usage>) return holds_secret(value.report.response_id);
            if constexpr (std::is_same_v<T, ProviderEvent::UsageUnavailable>) return holds_secret(value.code);
            return false;
        },
        event.value);
    fuzz::check(!holds_secret(described) || own_field_holds_secret, "the log text never holds the key");
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ProviderEvent::Audio>) {
                fuzz::check(value.chunk.size_bytes() % 2 == 0, "speech comes in whole 16-bit samples");
                fuzz::check(value.chunk.sample_rate == output_rate && value.chunk.channels == 1,
                            "speech is mono at the service's output rate");
            } else if constexpr (std::is_same_v<T, ProviderEvent::Transcript>) {
                fuzz::check(utf8::is_valid(value.text), "a caption is UTF-8");
                fuzz::check(static_cast<std::uint8_t>(value.phase) <= 2, "a caption's phase is one of the three");
            } else if constexpr (std::is_same_v<T, ProviderEvent::Usage>) {
                const TokenUsage& usage = value.report.usage;
                for (const auto* counter :
                     {&usage.total_tokens, &usage.input_tokens, &usage.output_tokens, &usage.input_audio_tokens,
                      &usage.input_text_tokens, &usage.input_image_tokens, &usage.output_audio_tokens,
                      &usage.output_text_tokens}) {
                    fuzz::check(finite_and_not_negative(*counter), "usage counters are finite and not negative");
                }
                fuzz::check(usage.total().has_value(), "reported usage has a total");
                fuzz::check(!value.report.response_id.empty(), "reported usage names its response");
            } else if constexpr (std::is_same_v<T, ProviderEvent::UsageUnavailable>) {
                fuzz::check(value.code == "usage_unavailable" || value.code == "goAway",
                            "a usage gap is usage_unavailable or goAway");
            } else if constexpr (std::is_same_v<T, ProviderEvent::Error>) {
                fuzz::check(!value.text.empty(), "an error says something");
                fuzz::check(!holds_secret(value.text), "an error never quotes the key");
                fuzz::check(!shows_secret(value.text), "an error shows no key, whatever splits it");
                fuzz::check(!shows_marked_value(value.text), "an error shows no value written after key=");
                fuzz::check(is_display_clean(value.text), "an error holds no control character or direction override");
            }
        },
        event.value);
}

// One session with one service over a run of messages: the handshake's readers while it is
// under way (states 0 and 1), the event reader once it is done (state 2).
class Session {
public:
    Session(const Service& service, std::uint8_t state)
        : service_(service), output_rate_(session_audio_format(service.kind).output_rate), state_(state) {}

    void read(std::string_view message) {
        if (ended_) return;  // the start failed or the reader has stopped
        if (state_ < 2) {
            handshake(message);
        } else {
            event(message);
        }
    }

private:
    void handshake(std::string_view message) {
        if (service_.kind == ProviderKind::GeminiLiveTranslate) {
            // One answer to the setup message completes or refuses it; anything else waits.
            const GeminiSetupReply reply = read_gemini_setup_reply(message);
            if (reply == GeminiSetupReply::Complete) state_ = 2;
            if (reply == GeminiSetupReply::Refused) refused(message);
            return;
        }
        const std::uint8_t before = state_;
        const std::optional<std::string> refusal = service_.kind == ProviderKind::QwenLiveTranslate
                                                       ? qwen_handshake_step(state_, message)
                                                       : openai_handshake_step(state_, message);
        fuzz::check(state_ >= before && state_ <= std::min(before + 1, 2), "the handshake moves at most one state on");
        if (refusal) {
            fuzz::check(*refusal == message, "a refusal is the service's message");
            refused(*refusal);
            return;
        }
        // The settings the service confirmed are logged once the handshake is done.
        if (service_.kind == ProviderKind::QwenLiveTranslate && before == 1 && state_ == 2) {
            const auto fields = qwen_config_fields(7, message, true);
            fuzz::check(fields.has_value(), "a confirmed session's settings are read");
            fuzz::check(!holds_secret(*fields), "the settings' log line never holds the key");
        }
    }

    // The start fails with the service's words, the key taken out.
    void refused(std::string_view words) {
        const std::string shown = detail::redact_service_error(words, kSecret);
        fuzz::check(!holds_secret(shown), "a refusal is shown without the key");
        fuzz::check(!shows_secret(shown), "a refusal shows no key, whatever splits it");
        fuzz::check(!shows_marked_value(shown), "a refusal shows no value written after key=");
        ended_ = true;
    }

    void event(std::string_view message) {
        std::optional<ProviderEvent> parsed = service_.parse(message);
        if (const auto* audio = parsed ? parsed->get_if<ProviderEvent::Audio>() : nullptr) {
            const auto bytes = audio->chunk.bytes();
            parsed_audio_.insert(parsed_audio_.end(), bytes.begin(), bytes.end());
        }
        const auto event = detail::json_reader_event(reader_, std::move(parsed), output_rate_, kSessionSecret);
        if (!event) return;
        check_event(*event, output_rate_);
        if (const auto* audio = event->get_if<ProviderEvent::Audio>()) {
            const auto bytes = audio->chunk.bytes();
            delivered_audio_.insert(delivered_audio_.end(), bytes.begin(), bytes.end());
        }
        ended_ = event->ends_session();
        check_audio_kept();
    }

    void check_audio_kept() const {
        const std::size_t held = reader_.carry.holds_byte() ? 1 : 0;
        fuzz::check(delivered_audio_.size() + held == parsed_audio_.size(), "no speech byte is lost or added");
        fuzz::check(std::equal(delivered_audio_.begin(), delivered_audio_.end(), parsed_audio_.begin()),
                    "speech bytes arrive in the order the service sent them");
    }

    const Service& service_;
    std::uint32_t output_rate_;
    std::uint8_t state_;
    detail::JsonReaderState reader_;
    std::vector<std::uint8_t> parsed_audio_;
    std::vector<std::uint8_t> delivered_audio_;
    bool ended_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The WebSocket client refuses a larger message: the read fails and ends the session.
    if (size > net::WsOptions{}.read_message_max) {
        net::NetError too_large;
        too_large.stage = net::NetStage::Read;
        too_large.kind = net::NetErrorKind::TooLarge;
        fuzz::check(detail::socket_end_event(too_large, false).ends_session(),
                    "a message over the size cap ends the session");
        return 0;
    }
    // A text message arrives as UTF-8 (the client checks it); a binary one is read as text.
    const std::string_view raw = fuzz::as_text(data, size);
    const std::string lossy = utf8::is_valid(raw) ? std::string() : utf8::to_lossy(raw);
    const std::string_view text = lossy.empty() ? raw : std::string_view(lossy);

    // A message meets the readers of the one service its session talks to, in the state the
    // session is in: each message is read once, by the reader the session hands it to. Reading
    // every input through every reader of all three services, in all three states and as a run
    // of every piece between NUL bytes once cost some two hundred parses per input (the fuzzer
    // fills its inputs with NUL bytes), a few hundred inputs a second.
    const Service& service = services()[size % 3];
    Session session(service, static_cast<std::uint8_t>(size / 3 % 3));
    if (text.find('\0') == std::string_view::npos) {
        session.read(text);
        return 0;
    }
    // The run: the pieces between NUL bytes, the empty ones left out (an empty message reads as
    // nothing in every reader), at most kRunMessages of them.
    std::size_t read = 0;
    for (std::size_t start = 0; start <= text.size() && read < kRunMessages;) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        if (end > start) {
            // A copy of its own, so that reading past a message's end is caught.
            const std::string message(text.substr(start, end - start));
            session.read(message);
            ++read;
        }
        start = end + 1;
    }
    return 0;
}
