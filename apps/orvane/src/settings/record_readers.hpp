// The rules every JSON record reader shares (optional values, date-times, lists) on top of the
// core's strict JSON reader, and the enrollment error report. The ServiceNodes key table lives with
// its record in orvane/api/service_nodes.hpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment_error.hpp"

namespace orvane {

// An instant in UTC with nanosecond precision (years 1678 to 2261).
using UtcInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Optional forms: null gives none, anything else must read as the form's value.
Result<std::optional<std::string>, json::Error> read_optional_text(json::Node node);
// A non-negative integer that fits in 64 bits.
Result<std::optional<std::uint64_t>, json::Error> read_optional_u64(json::Node node);
// An integer that fits in signed 64 bits.
Result<std::optional<std::int64_t>, json::Error> read_optional_i64(json::Node node);
// A string holding an RFC 3339 date-time with an offset ("Z" or +hh:mm / -hh:mm up to 23:59),
// converted to UTC.
Result<UtcInstant, json::Error> read_date_time(json::Node node);
Result<std::optional<UtcInstant>, json::Error> read_optional_date_time(json::Node node);

// An RFC 3339 date-time text converted to UTC, or none when it is not one.
std::optional<UtcInstant> parse_rfc3339_instant(std::string_view text);

// A list of texts: an array of strings.
Result<std::vector<std::string>, json::Error> read_text_list(json::Node node);

// A list of records: an array whose every element reads with `read_element`; the first bad
// element fails the whole list and the record that holds it.
template <class Read>
Result<std::vector<json::ReadValue<Read>>, json::Error> read_record_list(json::Node node, Read&& read_element) {
    return node.list(std::forward<Read>(read_element));
}

// A whole document that must be one JSON array of records, with nothing but white space after
// it (the audio host's process list), at most `max_bytes` long. A key that a record does not
// know is skipped whatever it holds, also when it repeats; a known key given twice fails with
// "duplicate field `KEY`".
template <class Read>
Result<std::vector<json::ReadValue<Read>>, json::Error> read_record_list_document(
    std::string_view bytes, Read&& read_element, std::size_t max_bytes = json::kDefaultMaxBytes) {
    const json::Document document = ORVANE_TRY(json::parse(
        bytes, {.max_bytes = max_bytes, .duplicate_keys = json::DuplicateKeys::FailOnRead}));
    return read_record_list(document.root(), std::forward<Read>(read_element));
}


// What the voice-creation flow hands to the UI for a failed enrollment call.
struct EnrollmentErrorReport {
    std::string message;       // the error's display text
    std::uint8_t status = 10;  // 9 when the outcome is unknown, else 10
    bool result_unknown = false;

    friend bool operator==(const EnrollmentErrorReport&, const EnrollmentErrorReport&) = default;
};
EnrollmentErrorReport enrollment_error_report(VoiceEnrollmentError error);

}  // namespace orvane
