// Texts that come from outside the program (a service, the account, a device, a file) as the
// window and the log lines may show them.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The text with what could disturb a line that shows it taken out, and every printable
// character kept in its place:
// - ill-formed UTF-8 becomes U+FFFD (as utf8::to_lossy);
// - a line or paragraph break or a tab (U+0009..U+000D, U+0085, U+2028, U+2029) becomes one
//   space, a CR LF pair one space too, so the words it separated stay apart;
// - every other control character (U+0000..U+001F, U+007F, U+0080..U+009F) is removed;
// - the bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069) are
//   removed, so a name cannot turn the rest of the line around. The directional marks (U+200E,
//   U+200F, U+061C) stay: they change no text but their neighbours.
// Idempotent. Not real-time safe (allocates).
std::string display_clean(std::string_view text);

// The text with each character that display_clean would change written as a backslash, "u{",
// its code point in hex and "}" (an ill-formed byte as a backslash, "x{", the byte, "}"), so a
// diagnostic shows what a text held without carrying it.
std::string display_escaped(std::string_view text);

// Whether display_clean would leave the text as it is.
bool is_display_clean(std::string_view text) noexcept;

// Whether a display draws the character as nothing, though display_clean keeps it for what it
// does to its neighbours (Unicode's default-ignorable characters: the soft hyphen U+00AD, the
// zero-width space, joiners and marks U+200B..U+200F, the word joiner and the invisible
// operators U+2060..U+206F, the variation selectors, U+FEFF, the Hangul fillers, the tags, ...).
// The bidirectional controls display_clean removes are among them.
bool draws_as_nothing(char32_t c) noexcept;

// What a reader of the shown text reads: display_clean(text) without the characters a display
// draws as nothing.
std::string visible_text(std::string_view text);

}  // namespace orvane
