// Removal of secrets from texts before they are shown, logged or stored.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane {

// The text as it leaves the program, without secrets: first cleaned for display (display_clean:
// no control character, no direction override), so that nothing the cleaning removes can join
// the pieces of a secret; then the value after every "Authorization: Bearer ", "X-Api-Key: " and
// "key=" replaced with "<redacted>". The markers are found in any ASCII letter case, and with
// characters a display draws as nothing (draws_as_nothing) inside them, and kept as written. A
// value runs up to the first Unicode white-space character, double quote, ampersand or
// apostrophe (which stays in the text) or to the end; it may be empty. A value that opens with
// a double quote or an apostrophe (also one escaped with a backslash, as in a JSON body) runs
// to the next such quote instead, both quotes kept. Text inside a skipped value is not
// searched again. Never fails; clean text without markers comes back unchanged.
std::string redact_secrets(std::string_view text);

// The same, with every occurrence of each of `secrets` replaced by "<redacted>" before the
// markers are searched. A secret is found in the cleaned text as a reader reads it: the
// characters of visible_text(secret) but its white space and replacement marks, in order, with
// any run of characters a display draws as nothing, white space (a line break became one) and
// replacement marks (an invalid byte became one) between them. Occurrences that overlap, of
// one secret or of two, are replaced together by one "<redacted>". A "<redacted>" already in
// the text is never searched again, so a second pass changes nothing. Secrets with nothing to
// read are left out. Its time grows with the text's length times the secrets' lengths, not with
// how often they stand in it: a megabyte refusal that quotes a key thirty thousand times takes
// milliseconds.
std::string redact_secrets(std::string_view text, std::span<const std::string> secrets);

}  // namespace orvane
