/*
 * Removes a session's secret from texts by searching for several spellings of it. The constructor
 * cuts the secret into parts and stores four forms of each piece; after that the list does not
 * change. The text overload of redact hands the list to redact_secrets, and the overloads for
 * errors and events rebuild their value around that one.
 */
#include "session_secret.hpp"

#include <cstdio>

#include "orvane/api/redact.hpp"
#include "orvane/providers/gemini_session.hpp"

namespace orvane::detail {

namespace {

bool is_separator(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\v':
        case '\f':
        case ',':
        case ';':
        case ':':
        case '=':
        case '&':
        case '|':
        case '"':
        case '\'': return true;
        default: return false;
    }
}

// The pieces of `secret` between separators, each at least `min_bytes` long.
std::vector<std::string> parts_of(std::string_view secret, std::size_t min_bytes) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // Goes one step past the end, so the last part is closed as if a separator followed. With a
    // minimum of 8, "app-1234 key=longvalue" gives "app-1234" and "longvalue"; "key" is too short.
    for (std::size_t at = 0; at <= secret.size(); ++at) {
        if (at < secret.size() && !is_separator(secret[at])) continue;
        if (at - begin >= min_bytes) parts.emplace_back(secret.substr(begin, at - begin));
        begin = at + 1;
    }
    return parts;
}

// The text as a JSON string's content: quotes, backslashes and control characters escaped;
// with `slash` also '/' (some encoders write "\/").
std::string json_escaped(std::string_view text, bool slash) {
    std::string out;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\' || (slash && ch == '/')) {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out.append(escaped);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

}  // namespace

SessionSecret::SessionSecret(std::string_view secret) : whole_(secret) {
    // Leaves forms_ without entries, so no empty form gets into the list.
    if (whole_.empty()) return;
    std::vector<std::string> pieces{whole_};
    const std::vector<std::string> parts = parts_of(whole_, kMinPartBytes);
    // A secret without separators is its own only part.
    if (parts.size() > 1 || (parts.size() == 1 && parts.front() != whole_)) {
        // A single part counts when it differs from the whole: "id=longvalue" yields only
        // "longvalue", which a service may repeat alone.
        pieces.insert(pieces.end(), parts.begin(), parts.end());
    }
    // Forms can coincide, as a piece with nothing to escape is stored more than once.
    for (const std::string& piece : pieces) {
        forms_.push_back(piece);
        forms_.push_back(gemini_query_key(piece));
        forms_.push_back(json_escaped(piece, false));
        forms_.push_back(json_escaped(piece, true));
    }
}

SessionSecret SessionSecret::of_start(const std::optional<RelayOptions>& relay,
                                      const std::optional<std::string>& api_key) {
    // A relay decides even when its token is empty; the personal key is then not used.
    if (relay) return SessionSecret(relay->access_token);
    return api_key ? SessionSecret(*api_key) : SessionSecret();
}

std::string SessionSecret::redact(std::string_view text) const { return redact_secrets(text, forms_); }

EngineError SessionSecret::redact(const EngineError& error) const {
    // Each alternative that carries text needs its own line here, because whatever matches none is
    // returned as it came.
    if (const auto* provider = error.get_if<EngineError::Provider>()) return EngineError::provider(redact(provider->text));
    if (const auto* input = error.get_if<EngineError::Input>()) return EngineError::input(redact(input->text));
    if (const auto* audio = error.get_if<EngineError::Audio>()) return EngineError::audio(redact(audio->text));
    if (const auto* lost = error.get_if<EngineError::ConnectionLost>()) {
        return EngineError::connection_lost(redact(lost->text));
    }
    if (const auto* spent = error.get_if<EngineError::BalanceSpent>()) return EngineError::balance_spent(redact(spent->text));
    return error;
}

ProviderEvent SessionSecret::redact(ProviderEvent event) const {
    if (auto* error = std::get_if<ProviderEvent::Error>(&event.value)) error->text = redact(error->text);
    return event;
}

}  // namespace orvane::detail
