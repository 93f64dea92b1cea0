// Token counts a translation service reports for a stream, their running sum, and their JSON form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// Eight optional counters, held as doubles also for sums. A plain value: copy freely.
// The member order is the key order of the JSON form.
struct TokenUsage {
    std::optional<double> total_tokens;
    std::optional<double> input_tokens;
    std::optional<double> output_tokens;
    std::optional<double> input_audio_tokens;
    std::optional<double> input_text_tokens;
    std::optional<double> input_image_tokens;
    std::optional<double> output_audio_tokens;
    std::optional<double> output_text_tokens;

    // Adds `other` counter by counter: a counter present in `other` becomes present here (an
    // absent one counting as 0); counters absent in `other` stay as they are. Plain double
    // addition, no checks.
    void accumulate(const TokenUsage& other);

    // total_tokens if present; else input_tokens + output_tokens when both are present; else the
    // sum of the present detail counters (input audio, text, image, output audio, text, in that
    // order); none when there are none of those.
    std::optional<double> total() const;

    // The counter whose JSON key is `name` ("total_tokens", ...), or null for any other name.
    std::optional<double>* counter_named(std::string_view name) noexcept;

    friend bool operator==(const TokenUsage&, const TokenUsage&) = default;
};

// Appends the record as a pretty-printed JSON object (two spaces per level) whose members sit at
// `indent_level` + 1 and whose closing brace sits at `indent_level`; the opening brace goes where
// the output currently ends, so the object can follow a key of an enclosing object. All eight
// keys appear, in order: a present finite counter as the shortest decimal that reads back the
// same, with a fraction or exponent (12.0); an absent, infinite or NaN counter as null.
void write_token_usage_json(std::string& out, const TokenUsage& usage, std::size_t indent_level = 0);

// The same object on one line without spaces: {"total_tokens":12.0,"input_tokens":null,...}
std::string token_usage_json_compact(const TokenUsage& usage);

// Reads one JSON object: each of the eight keys may be absent or null (absent counter) or any
// number; any other value fails. Unknown keys are skipped; a key given twice fails with
// "duplicate field `KEY`".
Result<TokenUsage, json::Error> read_token_usage(const json::Node& node);

// Parses `bytes` (stored-record limits) and reads the object with read_token_usage.
Result<TokenUsage, json::Error> read_token_usage_json(std::string_view bytes);

}  // namespace orvane
