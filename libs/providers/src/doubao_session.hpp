// The Doubao speech translation session: its address and credentials, the language and voice
// rules with their refusal texts, the start request, and the start handshake. The running
// session is carried by the tasks of doubao_tasks.hpp.
//
// Every function here is pure (new_doubao_session_id aside, which reads the system's random
// source) and may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "orvane/core/net/types.hpp"
#include "orvane/providers/doubao_codec.hpp"
#include "orvane/providers/session.hpp"
#include "runtime_session.hpp"

namespace orvane::detail {

// The translate endpoint used when there is neither a relay nor an endpoint override.
inline constexpr std::string_view kDoubaoDefaultUrl = "wss://openspeech.bytedance.com/api/v4/ast/v2/translate";
// The same service's dialogue product, which does not translate: an override naming it is refused.
inline constexpr std::string_view kDoubaoDialoguePath = "/api/v3/realtime/dialogue";
// The status code of a reply that reports success. Any other status in a reply without an event
// code is a refusal (see doubao_status_is_failure).
inline constexpr std::uint64_t kDoubaoStatusOk = 20000000;

// The built-in voices and the voice model sent with each; a clone uses kDoubaoCloneModel.
inline constexpr std::string_view kDoubaoVoiceJingqiang = "zh_male_jingqiangkanye_emo_mars_bigtts";
inline constexpr std::string_view kDoubaoVoiceVv = "zh_female_vv_uranus_bigtts";
inline constexpr std::string_view kDoubaoCloneModel = "seed-icl-2.0";

// "volc.service_type.10053", sent as the "X-Api-Resource-Id" header and in the start request.
std::string doubao_resource_id();

// The address of a session without relay: the override verbatim, else kDoubaoDefaultUrl. An
// override containing "/api/v3/realtime/dialogue" anywhere is refused with protocol_error
// "dialogue endpoint is not the translation product".
Result<std::string, EngineError> doubao_url(const std::optional<std::string>& endpoint_override);

// The headers of a direct connection, in this order: "X-Api-Key" (the key), "X-Api-Resource-Id".
net::HeaderList doubao_key_headers(std::string_view api_key);

// The codes a start sends: "zhen" on both sides with mixed_zh_en; else the target as asked and
// the source as asked or "zh". Without mixed_zh_en the pair must be one the service translates
// (its relaxed flag set when a non-empty voice is chosen), else protocol_error "unsupported doubao
// speech language/voice combination".
struct DoubaoLanguages {
    std::string source;
    std::string target;
    friend bool operator==(const DoubaoLanguages&, const DoubaoLanguages&) = default;
};
Result<DoubaoLanguages, EngineError> doubao_languages(const StartRequest& request, bool voice_selected);

// A fresh random version 4 UUID in its 36-character lower-case hyphenated form, from the
// system's random source. Panics only when the kernel refuses random bytes.
std::string new_doubao_session_id();

// The start request with a built-in voice, or without voice when `voice` is absent or empty.
// A voice must be one of the two built-in identifiers (protocol_error "unsupported doubao
// voice"), and the target "zh" or "en" (protocol_error "doubao fixed voices require a zh or en
// target"), checked in that order.
Result<Bytes, EngineError> doubao_start_for_voice(std::string_view session_id, const DoubaoLanguages& languages,
                                                  const std::optional<std::string>& voice);

// The start request with a cloned voice: the clone must pass validate_for_translation (its
// display text becomes the protocol_error) and the target be "zh" or "en" (the fixed-voice text).
Result<Bytes, EngineError> doubao_start_for_clone(std::string_view session_id, const DoubaoLanguages& languages,
                                                  const DoubaoClonedVoice& clone);

// The voice choice of a start: a clone with a relay is refused (protocol_error "personal cloned
// voice cannot be used with the Orvane managed service"); a clone wins over a built-in voice.
Result<Bytes, EngineError> doubao_start_request_for(std::string_view session_id, const DoubaoLanguages& languages,
                                                    const std::optional<std::string>& voice,
                                                    const std::optional<DoubaoClonedVoice>& clone, bool relay);

// A status that a reply without an event code reports as a refusal: every status but
// kDoubaoStatusOk. (A status of 0 is never written by the service's encoder; were it sent, it
// would not be the success code either.)
bool doubao_status_is_failure(std::uint64_t status);

// The error text of a well-formed reply that has no event code but a failing status in its
// meta: doubao_session_failed_text (the service's message, `secret` and other secrets
// redacted). None for every other reply: one with an event code, a malformed one, one without
// status, one with the success status.
std::optional<std::string> doubao_unevented_failure(ByteView reply, std::string_view secret);

// What one message read during the start handshake means.
struct DoubaoHandshakeWait {};     // not an answer to the start: read on
struct DoubaoHandshakeStarted {};  // SessionStarted
using DoubaoHandshakeStep = std::variant<DoubaoHandshakeWait, DoubaoHandshakeStarted, EngineError>;

// Reads one handshake message (the bytes of a text or binary message). SessionStarted ends the
// handshake; SessionFailed, or a reply without event code whose status is a failure, ends the
// start with protocol_error and the redacted doubao_session_failed_text. A damaged reply that
// still names SessionStarted or SessionFailed ends the start the same way (it is the answer,
// and none other will come). Everything else, other damaged replies included, is read past.
DoubaoHandshakeStep doubao_handshake_step(ByteView message, std::string_view secret);

// The Doubao dialect for the session factory, holding the voice choices of `options`.
std::shared_ptr<const ServiceDialect> make_doubao_dialect(const SessionOptions& options);

}  // namespace orvane::detail
