// The records of the session archive (one Session per file) with their JSON form: the writer
// fixes the key order and layout, the readers accept any key order and skip unknown keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/stream_bill.hpp"
#include "orvane/engine/utc_time.hpp"

namespace orvane {

// One caption row of a record; members in key order.
struct Caption {
    bool mine = false;  // the user's own speech (Speak direction, and every venue row)
    std::string original;
    std::string translation;
    std::uint64_t elapsed_ms = 0;  // from the opening of the record to the row's first storing
    // Which output of a venue record of several outputs said it: its place in the record's
    // target list, from 0 (key "output", written only when set, so a record without it, and
    // every reader that knows no such key, reads as before). None in meeting records, venue
    // records of one output, and those stored before outputs were numbered.
    std::optional<std::uint64_t> output = std::nullopt;

    friend bool operator==(const Caption&, const Caption&) = default;
};

// A StreamBill as the archive keeps it.
struct ArchivedBill {
    StreamBill bill;
    bool personal_api = false;  // the stream ran on the user's own API key

    friend bool operator==(const ArchivedBill&, const ArchivedBill&) = default;
};

inline constexpr std::string_view kMeetingMode = "meeting";
inline constexpr std::string_view kVenueMode = "venue";

// One archived session; members in key order.
struct Session {
    std::string mode;  // "meeting" or "venue"; empty when the file had none
    std::string source_code;
    std::string target_code;
    std::string listen_source_code;  // empty without a separate listen pair
    std::string listen_target_code;
    std::string id;  // also the file name without ".json"
    UtcTime started_at;
    std::optional<UtcTime> ended_at;  // none while open, or when never closed
    std::string provider;   // display text of the service
    std::string direction;  // display text of the language direction
    std::vector<Caption> captions;
    std::vector<ArchivedBill> bills;  // one per service stream, in order of first recording

    friend bool operator==(const Session&, const Session&) = default;
};

// The file form: UTF-8, pretty-printed with two spaces per level, ": " after keys, "[]" for an
// empty list, no newline after the final "}".
std::string session_json(const Session& session);

// Parse options for archive files: at most `kMaxSessionFileBytes`, 127 nesting levels, and a
// repeated key failing only when a reader asks for it.
inline constexpr std::size_t kMaxSessionFileBytes = 64u * 1024u * 1024u;
json::ParseOptions session_parse_options();

// Reads one archive file. All or nothing: the error is the JSON reader's message ("missing field
// `id`", "duplicate field `mine`", "invalid type: null, expected a string", ...).
Result<Session, json::Error> read_session_json(std::string_view bytes);

// The element readers inside it.
Result<Caption, json::Error> read_caption_json(const json::Node& node);
Result<ArchivedBill, json::Error> read_archived_bill_json(const json::Node& node);
Result<Session, json::Error> read_session(const json::Node& node);

}  // namespace orvane
