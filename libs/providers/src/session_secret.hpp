// The secret of one session start (the personal key when no relay is used, the relay's access
// token otherwise) and its removal from every text the session reports: the start's error,
// whatever step it came from, and every event of the running session.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/api/engine_error.hpp"
#include "orvane/providers/relay.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::detail {

// Immutable once built; a plain value, cheap to copy, usable from any thread.
//
// A service repeats a key in more than one form: as it was sent, as a URL's query carries it
// (Gemini's key travels there), escaped inside a JSON body, or in pieces (a key pasted as an
// app id and an access key joined by a space, of which a refusal names one). Each of these is
// removed: the whole secret; each of its parts between white space and the separators
// , ; : = & | " ' that is at least kMinPartBytes long (shorter pieces are words of the
// service's message as often as they are secret); and the percent-encoded and JSON-escaped
// forms of each where they differ from it.
class SessionSecret {
public:
    static constexpr std::size_t kMinPartBytes = 8;

    // No secret: redact() then applies redact_secrets alone.
    SessionSecret() = default;
    // An empty text is no secret.
    explicit SessionSecret(std::string_view secret);
    // The secret of a start: the relay's access token when `relay` is present, else `api_key`.
    static SessionSecret of_start(const std::optional<RelayOptions>& relay, const std::optional<std::string>& api_key);

    // The secret as it was given (empty for none), for the texts a service's codec builds itself.
    const std::string& text() const noexcept { return whole_; }

    // redact_secrets(text, the forms above): the text as it is shown, with every occurrence of
    // every form replaced by "<redacted>", also where a line break, an invalid byte, a
    // replacement mark or characters a display draws as nothing stand inside it (overlapping
    // occurrences together; a "<redacted>" already in the text is never searched again, so a
    // second pass changes nothing), then the markers' values.
    std::string redact(std::string_view text) const;
    // The same alternative with its text redacted; errors without a text come back unchanged.
    EngineError redact(const EngineError& error) const;
    // An Error event with its text redacted; every other event unchanged.
    ProviderEvent redact(ProviderEvent event) const;

private:
    std::string whole_;
    std::vector<std::string> forms_;  // none empty
};

}  // namespace orvane::detail
