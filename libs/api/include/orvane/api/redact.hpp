// Removal of secrets from texts before they are shown, logged or stored.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Replaces the value after every "Authorization: Bearer ", "X-Api-Key: " and "key=" with
// "<redacted>". The markers are found in any ASCII letter case and kept as written. A value runs
// up to the first Unicode white-space character, double quote, ampersand or apostrophe (which
// stays in the text) or to the end; it may be empty. Text inside a skipped value is not searched
// again. The result is cleaned for display as well (display_clean: no control character, no
// direction override). Never fails; clean text without markers comes back unchanged.
std::string redact_secrets(std::string_view text);

}  // namespace orvane
