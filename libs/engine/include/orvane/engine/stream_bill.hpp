// The bill of one service stream, as the usage accounting emits it and the session archive
// stores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "orvane/api/token_usage.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// Members in the order of the archive's keys. A plain value: copy freely.
struct StreamBill {
    std::string id;         // the stream's key: a version-4 UUID made per stream
    std::string direction;  // "speak" or "listen"
    std::string model;      // display name of the service's model
    std::uint64_t started_at_ms = 0;  // Unix milliseconds
    std::uint64_t ended_at_ms = 0;    // Unix milliseconds
    std::uint64_t connected_ms = 0;
    std::optional<TokenUsage> tokens;  // none when the service reported no usable usage
    bool finalized = false;            // the service closed the session in order
    std::optional<std::string> error;  // an error code or a redacted error text
    // A running stream's bill so far, as it would read if the stream ended now; the final bill
    // replaces it. Not part of the archive's file form.
    bool interim = false;

    friend bool operator==(const StreamBill&, const StreamBill&) = default;
};

// A bill with nothing to account for yet: no connected time and no tokens. A stream whose start
// failed before the service answered leaves one (its error says why); so does a running stream
// whose first figures were saved at once.
inline bool bill_is_empty(const StreamBill& bill) { return bill.connected_ms == 0 && !bill.tokens; }

// Appends the bill's nine members, pretty-printed at `indent_level` + 1 (two spaces per level),
// separated by ",\n" and with nothing after the last one, so the caller can add members of its
// own or close the object. "tokens" goes through write_token_usage_json, or null.
void write_stream_bill_members(std::string& out, const StreamBill& bill, std::size_t indent_level);

// The bill alone as one object whose closing brace sits at `indent_level`.
void write_stream_bill_json(std::string& out, const StreamBill& bill, std::size_t indent_level = 0);

// Reads the bill's keys from `object`, ignoring keys it does not know (so an archived bill's
// "personal_api" passes): the texts and the three times are required, "finalized" is required,
// "tokens" and "error" may be absent or null. A known key given twice fails with
// "duplicate field `KEY`" (the document must be parsed with DuplicateKeys::FailOnRead).
Result<StreamBill, json::Error> read_stream_bill_fields(const json::Object& object);

}  // namespace orvane
