// The Doubao speech translation service's binary messages: the three requests the client writes
// and the replies it acts on, in the protocol-buffers wire format, without a schema library.
//
// Every function here is pure and keeps no state: safe from any thread or task, not real-time
// safe (the encoders and some decoders allocate). Decoders never fail loudly: malformed input
// (truncation, a varint longer than 64 bits, a length beyond the message, an unsupported wire
// type, invalid UTF-8 where text is required) gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvane/api/token_usage.hpp"

namespace orvane {

using ByteView = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// Event codes (field 2 of every request and reply). These values go over the wire: never edit
// them.
namespace doubao_event {
// Sent.
inline constexpr std::uint64_t kStartRequest = 100;
inline constexpr std::uint64_t kFinishRequest = 102;  // no more audio; the service ends the session
inline constexpr std::uint64_t kAudioRequest = 200;
// Received and acted on.
inline constexpr std::uint64_t kSessionStarted = 150;
inline constexpr std::uint64_t kSessionFinished = 152;
inline constexpr std::uint64_t kSessionFailed = 153;
inline constexpr std::uint64_t kUsage = 154;
inline constexpr std::uint64_t kTranslatedSpeech = 352;
inline constexpr std::uint64_t kSourceSubtitlePartial = 651;
inline constexpr std::uint64_t kSourceSubtitleFinal = 652;
inline constexpr std::uint64_t kTranslationSubtitlePartial = 654;
inline constexpr std::uint64_t kTranslationSubtitleFinal = 655;
}  // namespace doubao_event

// The resource id of the translation product, sent in the start request (and by the session as
// the "X-Api-Resource-Id" header).
inline constexpr std::string_view kDoubaoResourceId = "volc.service_type.10053";

// The audio the client sends and receives: 16-bit little-endian signed mono PCM at 16 kHz.
inline constexpr std::uint32_t kDoubaoSampleRate = 16000;

// ---- Encoders -------------------------------------------------------------------------------

// Appends `value` as a base-128 varint in its shortest form (0 -> 00, 200 -> C8 01).
void protobuf_append_varint(Bytes& out, std::uint64_t value);

// The voice a start request asks for. Both texts are borrowed for the duration of the call.
struct DoubaoVoiceSelection {
    std::string_view speaker;  // the voice identifier (a built-in voice or a clone's speaker id)
    std::string_view model;    // the voice model, for example "seed-tts-2.0"
    bool clone = false;        // a cloned voice: the request also carries the clone flag
};

// The audio format sub-message: "pcm", 16000 Hz, 16 bits, 1 channel, then the audio bytes when
// `audio` is present (a present but empty payload is still written, with length 0). Without
// audio it is always the 12 bytes 22 03 70 63 6D 38 80 7D 40 10 48 01.
Bytes doubao_audio_message(std::optional<ByteView> audio);

// The audio request: event 200 and the audio format carrying `audio`. No session id. A 2560-byte
// frame (80 ms) gives 2581 bytes.
Bytes doubao_audio_request(ByteView audio);

// The finish request: the two bytes 10 66.
Bytes doubao_finish_request();

// The start request: request meta (resource id, `session_id`, 0), event 100, client information
// ("orvane", "macos"), source and target audio formats without audio, and the translation
// parameters ("s2s", `source`, `target`, then the voice when one is selected). Codes are sent as
// given. For a 36-character session id, "zh" -> "en" and no voice it is 129 bytes.
Bytes doubao_start_request(std::string_view session_id, std::string_view source, std::string_view target,
                           const std::optional<DoubaoVoiceSelection>& voice);

// ---- Wire-format readers --------------------------------------------------------------------

struct ProtobufVarintRead {
    std::uint64_t value;
    std::size_t length;  // bytes the varint took, 1 to 10
};

// Reads the varint at the start of `bytes` (bytes after it are not looked at). Nothing when
// `bytes` is empty, ends inside the varint, or the varint does not fit 64 bits (a 10th byte
// above 01).
std::optional<ProtobufVarintRead> protobuf_read_varint(ByteView bytes);

// The value of the first varint field numbered `field_number`. The walk stops with nothing at
// the end of the message, at malformed input, and at any field of wire type 1, 3, 4, 5, 6 or 7,
// even when the wanted field comes later. Fields after the match are not looked at.
std::optional<std::uint64_t> protobuf_find_varint_field(ByteView message, std::uint64_t field_number);

// The content of the first length-delimited field numbered `field_number`, as a view into
// `message`. The same walk as protobuf_find_varint_field.
std::optional<ByteView> protobuf_find_bytes_field(ByteView message, std::uint64_t field_number);

// The four kinds of decoded field value.
struct ProtobufVarint {
    std::uint64_t value;
};
struct ProtobufBytes {
    ByteView value;  // a view into the decoded message
};
struct ProtobufFixed32 {
    std::uint32_t bits;  // little-endian on the wire, as read
};
struct ProtobufFixed64 {};  // recognised and skipped; the value is not kept

struct ProtobufField {
    std::uint64_t number;
    std::variant<ProtobufVarint, ProtobufBytes, ProtobufFixed32, ProtobufFixed64> value;
};

// Every field of `message` in message order (possibly none). Nothing when any field is
// malformed, has field number 0, or has wire type 3, 4, 6 or 7.
std::optional<std::vector<ProtobufField>> protobuf_decode_fields(ByteView message);

// Whether protobuf_decode_fields would succeed, without building the list.
bool protobuf_message_is_well_formed(ByteView message);

// ---- Doubao replies -------------------------------------------------------------------------

// A caption line. `phase` is 1 for a partial text that will still change and 2 for the final
// text; `translation` is true for the translation side, false for the speaker's language.
struct DoubaoSubtitle {
    std::string text;
    bool translation = false;
    std::uint8_t phase = 0;

    friend bool operator==(const DoubaoSubtitle&, const DoubaoSubtitle&) = default;
};

// The counters of a usage reply (event 154): the eight TokenUsage counters read from the reply
// meta's usage table, each entry's 32-bit float widened to a double, an entry given twice adding
// up. Every Doubao report is the amount of one stretch, never a running total. Nothing when the
// reply is not a well-formed 154 reply, the table is missing or unreadable, a known counter's
// value is not a finite non-negative fixed32 float, or TokenUsage::total() gives nothing.
std::optional<TokenUsage> parse_doubao_usage(ByteView reply);

// The subtitle of a well-formed 651, 652, 654 or 655 reply. A partial subtitle (651, 654) needs
// a non-empty valid UTF-8 text in field 4, else nothing; a final one (652, 655) without such a
// text has an empty text. Nothing for other events and for malformed replies.
std::optional<DoubaoSubtitle> parse_doubao_subtitle(ByteView reply);

// The error text of a SessionFailed reply: "doubao session failed (STATUS): MESSAGE" with the
// reply meta's status (0 when absent) and message ("SessionFailed" when absent or not valid
// UTF-8), the message as redact_secrets(message, {secret}) leaves it: every occurrence of a
// non-empty `secret` in the text as it is shown (whatever splits it there) becomes "<redacted>",
// then the markers' values.
// A reply without meta gives "doubao SessionFailed".
std::string doubao_session_failed_text(ByteView reply, std::string_view secret);

// The event code of a well-formed reply (its first varint field 2), or nothing when the reply
// is malformed or carries no readable event. Use it to dispatch on replies whose bytes might be
// truncated: a truncated reply gives nothing rather than the code of its intact first field.
std::optional<std::uint64_t> doubao_reply_event(ByteView reply);

// The event code that a reply names before any damage: its first varint field 2 as the field
// walk finds it, also when the bytes after it are cut or malformed. Only for the replies that
// must never pass unanswered (usage, SessionStarted, SessionFailed); everything else dispatches
// on doubao_reply_event.
std::optional<std::uint64_t> doubao_damaged_reply_event(ByteView reply);

// The status code in the meta of a well-formed reply (meta field 3), whatever its event; nothing
// when the reply is malformed or has no meta or no status. For replies that report a failure
// without an event code.
std::optional<std::uint64_t> doubao_reply_status(ByteView reply);

// What one reply asks the client to do.
namespace doubao_reply {
struct SessionStarted {
    friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
};
struct SessionFinished {
    friend bool operator==(const SessionFinished&, const SessionFinished&) = default;
};
struct SessionFailed {
    std::string text;  // doubao_session_failed_text of the reply
    friend bool operator==(const SessionFailed&, const SessionFailed&) = default;
};
struct Usage {
    std::optional<TokenUsage> usage;  // nothing: the reply's usage is unreadable ("usage_unavailable")
    friend bool operator==(const Usage&, const Usage&) = default;
};
struct TranslatedSpeech {
    ByteView pcm;  // a view into the reply; empty when the reply carries no audio field
};
}  // namespace doubao_reply

using DoubaoReply = std::variant<doubao_reply::SessionStarted, doubao_reply::SessionFinished,
                                 doubao_reply::SessionFailed, doubao_reply::Usage,
                                 doubao_reply::TranslatedSpeech, DoubaoSubtitle>;

// Reads one reply: nothing when it is malformed, carries no event, or its event is one the
// client ignores (653 and every code not listed in doubao_event); nothing too for a subtitle
// reply that parse_doubao_subtitle refuses. A usage reply always gives Usage, readable or not.
// `secret` (the session's key or token, may be empty) is removed from a SessionFailed text.
std::optional<DoubaoReply> read_doubao_reply(ByteView reply, std::string_view secret);

}  // namespace orvane
