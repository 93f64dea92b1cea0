/*
 * Reads optional values, date-times and text lists from JSON nodes, and turns an enrollment error
 * into the report for the UI. The node readers pass a failed read on as the node's own
 * json::Error, while null in an optional form is a success holding none. Date-times go through
 * parse_rfc3339_instant, which works on plain text and answers none for any fault; read_date_time
 * turns that none into an error at the node.
 */
#include "settings/record_readers.hpp"

#include <limits>

namespace orvane {
namespace {

// Checks the bounds itself, so callers may pass a position past the end. After a failure `value`
// may hold a partial number and must not be used.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

Result<std::optional<std::string>, json::Error> read_optional_text(json::Node node) {
    if (node.is_null()) return std::optional<std::string>{};
    return std::optional<std::string>(ORVANE_TRY(node.text()));
}

Result<std::optional<std::uint64_t>, json::Error> read_optional_u64(json::Node node) {
    if (node.is_null()) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>(ORVANE_TRY(node.u64()));
}

Result<std::optional<std::int64_t>, json::Error> read_optional_i64(json::Node node) {
    if (node.is_null()) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(ORVANE_TRY(node.i64()));
}

std::optional<UtcInstant> parse_rfc3339_instant(std::string_view text) {
    using namespace std::chrono;
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|-hh:mm)
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The shortest valid text, such as "2025-03-14T10:15:00Z", has 20 characters. Checking that
    // here is what makes the fixed positions up to text[16] valid to read below.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day)) {
        return std::nullopt;
    }
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
    if (!digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t fraction_ns = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        // The first digit counts 100,000,000 ns, so ".25" gives 200,000,000 + 50,000,000. After
        // nine digits the scale is 0: further digits are read but add nothing, so long fractions
        // are cut off and cannot overflow.
        std::int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction_ns += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) return std::nullopt;
    }
    if (at >= text.size()) return std::nullopt;
    int offset_seconds = 0;
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int offset_hour = 0, offset_minute = 0;
        // The order matters: the length test comes before text[at + 3] is read, and `digits`
        // checks the bounds of the two pairs.
        if (!digits(text, at + 1, 2, offset_hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, offset_minute) || offset_hour > 23 || offset_minute > 59) {
            return std::nullopt;
        }
        // "+08:00" gives 28800 and "-05:30" gives -19800. The sign is read before `at` moves on.
        // The offset is subtracted at the end, so 10:15+08:00 becomes 02:15 UTC.
        offset_seconds = (offset_hour * 60 + offset_minute) * 60 * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // A leap second (60) is accepted as RFC 3339 allows and counts as the next second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // Only the years a nanosecond count can hold.
    if (year < 1678 || year > 2261) return std::nullopt;
    // Whole seconds are used until the offset is applied. The year limits leave months of room at
    // both ends of the 64-bit nanosecond range, so an offset of up to 23:59 cannot push the result
    // out of it.
    const sys_seconds local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return time_point_cast<nanoseconds>(local - seconds(offset_seconds)) + nanoseconds(fraction_ns);
}

Result<UtcInstant, json::Error> read_date_time(json::Node node) {
    const std::string_view text = ORVANE_TRY(node.text_view());
    const std::optional<UtcInstant> instant = parse_rfc3339_instant(text);
    if (!instant) return fail(node.invalid_value("an RFC 3339 date-time with an offset"));
    return *instant;
}

Result<std::optional<UtcInstant>, json::Error> read_optional_date_time(json::Node node) {
    if (node.is_null()) return std::optional<UtcInstant>{};
    return std::optional<UtcInstant>(ORVANE_TRY(read_date_time(node)));
}

Result<std::vector<std::string>, json::Error> read_text_list(json::Node node) { return node.list(&json::Node::text); }

EnrollmentErrorReport enrollment_error_report(VoiceEnrollmentError error) {
    const bool result_unknown = error.result_unknown();
    // Status and flag come from the same answer, so 9 goes with true and 10 with false.
    return EnrollmentErrorReport{error.display(), static_cast<std::uint8_t>(result_unknown ? 9 : 10), result_unknown};
}

}  // namespace orvane
