// The reading half of the settings.toml form over a parsed document, for the store, which also
// looks at which keys the file holds. Brings in toml++: include it only where needed.
#pragma once

#include <string_view>

#include <toml++/toml.h>

#include "orvane/core/result.hpp"
#include "settings/settings.hpp"
#include "settings/toml_read_error.hpp"

namespace orvane {

// Parses TOML text, catching the parser's exception (the shared library is built with them).
Result<toml::table, toml_in::ReadError> parse_toml(std::string_view text);

// settings_from_toml_text over an already parsed document.
Result<Settings, toml_in::ReadError> settings_from_toml(const toml::table& document);

// The readers of the two Doubao voice enumerations, shared by the clone records and the
// voice-creation receipts. A state is its name as a string (or a one-key table of the name);
// a slot is a one-key table naming its kind, read strictly because both kinds carry a text.
Result<DoubaoVoiceState, toml_in::ReadError> doubao_voice_state_from_toml(const toml::node& node);
Result<DoubaoVoiceSlot, toml_in::ReadError> doubao_voice_slot_from_toml(const toml::node& node);

}  // namespace orvane
