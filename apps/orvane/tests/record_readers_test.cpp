/*
 * Exercises the JSON readers for optional values, instants and lists, and the mapping of voice
 * enrollment errors to reports. The node readers get the root of a document built by parse_ok,
 * while the whole-document list reader and the instant parser take raw text. Results of the
 * optional readers have two layers: the outer one says whether reading succeeded, the inner one
 * whether a value was present. Tables of cases run under SCOPED_TRACE, so a failure names the
 * input that caused it.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "settings/record_readers.hpp"

// Named apart from the other tests: the unity build joins units into one, and some of them name
// nlohmann's document type json in an unnamed namespace of orvane.
namespace orvane::record_readers_test {
namespace {

namespace json = ::orvane::json;
using namespace std::chrono;

// Pass only valid JSON here: the expectation is non-fatal and the result is dereferenced right
// after it. Input that must fail to parse goes directly to read_record_list_document instead.
json::Document parse_ok(std::string_view text) {
    auto document = json::parse(text);
    EXPECT_TRUE(document) << text;
    return std::move(*document);
}

// Builds the expected instant from UTC calendar fields, starting at midnight of the day and adding
// the time parts. No offset is applied, so a case with an offset must state its already converted
// time.
UtcInstant utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, std::int64_t ns = 0) {
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) + nanoseconds(ns);
}

TEST(OptionalForms, NullIsAbsentForEveryForm) {
    const json::Document document = parse_ok("null");
    EXPECT_EQ(*read_optional_text(document.root()), std::nullopt);
    EXPECT_EQ(*read_optional_u64(document.root()), std::nullopt);
    EXPECT_EQ(*read_optional_i64(document.root()), std::nullopt);
    EXPECT_EQ(*read_optional_date_time(document.root()), std::nullopt);
}

TEST(OptionalForms, AnEmptyStringIsATextAndAnErrorForTheOtherForms) {
    const json::Document document = parse_ok("\"\"");
    // Comparing with an engaged optional keeps a present but empty text distinct from the absent
    // value that null yields.
    EXPECT_EQ(*read_optional_text(document.root()), std::optional<std::string>(""));
    EXPECT_FALSE(read_optional_u64(document.root()));
    EXPECT_FALSE(read_optional_i64(document.root()));
    EXPECT_FALSE(read_optional_date_time(document.root()));
}

TEST(OptionalForms, IntegersMustFitTheirRangeWithoutRounding) {
    struct Case {
        const char* json;
        bool u64_ok;
        bool i64_ok;
    };
    // The limits are 2^64-1 for u64 and -2^63 to 2^63-1 for i64, so 9223372036854775808 fits only
    // u64. 1.0 and 1e3 are whole in value, yet their spelling makes both readers refuse them.
    const Case cases[] = {
        {"0", true, true},
        {"18446744073709551615", true, false},
        {"9223372036854775807", true, true},
        {"9223372036854775808", true, false},
        {"-1", false, true},
        {"-9223372036854775808", false, true},
        {"1.0", false, false},
        {"1e3", false, false},
        {"true", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const json::Document document = parse_ok(c.json);
        EXPECT_EQ(static_cast<bool>(read_optional_u64(document.root())), c.u64_ok);
        EXPECT_EQ(static_cast<bool>(read_optional_i64(document.root())), c.i64_ok);
    }
}

TEST(DateTimes, AreConvertedToUtc) {
    struct Case {
        const char* text;
        std::optional<UtcInstant> instant;
    };
    // UTC is the local time minus the offset: 18:00 at +08:00 gives 10:00, and 00:30 on January 1
    // at -23:59 gives 00:29 on January 2. February 29 passes in 2024 but not in 2025, and a time
    // without an offset is refused.
    const Case cases[] = {
        {"2025-03-14T18:00:00+08:00", utc(2025, 3, 14, 10, 0, 0)},
        {"2025-03-14T10:00:00Z", utc(2025, 3, 14, 10, 0, 0)},
        {"2025-03-14t10:00:00z", utc(2025, 3, 14, 10, 0, 0)},
        {"2025-03-14T10:00:00.5Z", utc(2025, 3, 14, 10, 0, 0, 500'000'000)},
        {"2025-03-14T10:00:00.123456789Z", utc(2025, 3, 14, 10, 0, 0, 123'456'789)},
        {"2025-01-01T00:30:00-23:59", utc(2025, 1, 2, 0, 29, 0)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
        {"2025-03-14T10:00:00+24:00", std::nullopt},
        {"2025-03-14T10:00:00+08:60", std::nullopt},
        {"2025-03-14T10:00:00", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-14T24:00:00Z", std::nullopt},
        {"2025-03-14T10:00:00.Z", std::nullopt},
        {"2025-03-14T10:00:00Zjunk", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rfc3339_instant(c.text), c.instant);
        // The text is put between quotes unescaped, so a case must not contain a quote or a
        // backslash. Only success is compared here, since the line above already checks the value.
        const json::Document document = parse_ok("\"" + std::string(c.text) + "\"");
        EXPECT_EQ(static_cast<bool>(read_date_time(document.root())), c.instant.has_value());
    }
}

TEST(ListRule, OneBadElementAmongManyFailsTheWholeList) {
    const json::Document good = parse_ok("[\"a\", \"b\", \"c\"]");
    EXPECT_EQ(*read_text_list(good.root()), (std::vector<std::string>{"a", "b", "c"}));
    const json::Document empty = parse_ok(" [ ] ");
    EXPECT_TRUE(read_text_list(empty.root())->empty());
    // The number sits between valid strings, so returning the leading part or skipping the bad
    // element would both be caught.
    const json::Document bad = parse_ok("[\"a\", \"b\", 3, \"d\", \"e\"]");
    EXPECT_FALSE(read_text_list(bad.root()));
    EXPECT_FALSE(read_record_list(bad.root(), &json::Node::text));
}

// Text after the closing bracket fails the read even when it is itself a valid list, as with [3].
TEST(ListRule, AWholeDocumentListAllowsOnlyWhiteSpaceAfterIt) {
    EXPECT_TRUE(read_record_list_document(" [1, 2]\n\t ", &json::Node::u64));
    EXPECT_FALSE(read_record_list_document("[1, 2] x", &json::Node::u64));
    EXPECT_FALSE(read_record_list_document("[1, 2][3]", &json::Node::u64));
    EXPECT_FALSE(read_record_list_document("[1, nul]", &json::Node::u64));
}

TEST(EnrollmentErrorReports, CarryStatusNineOnlyWhenTheOutcomeIsUnknown) {
    struct Case {
        VoiceEnrollmentError error;
        EnrollmentErrorReport report;
    };
    // The status follows result_unknown and not the kind of error or the HTTP code: a rejection
    // with HTTP 500 and a known outcome gives 10, while an invalid response with an unknown
    // outcome gives 9.
    const Case cases[] = {
        {{VoiceEnrollmentError::Request{.timeout = false, .result_unknown = true}},
         {"voice enrollment request failed (timeout=false, result_unknown=true)", 9, true}},
        {{VoiceEnrollmentError::MissingApiKey{}}, {"voice enrollment api key is missing", 10, false}},
        {VoiceEnrollmentError::invalid("invalid qwen scope"), {"invalid qwen scope", 10, false}},
        {{VoiceEnrollmentError::Rejected{.status = 500, .code = std::nullopt, .result_unknown = false}},
         {"voice enrollment rejected (HTTP 500, code=None, result_unknown=false)", 10, false}},
        {{VoiceEnrollmentError::InvalidResponse{.result_unknown = true}},
         {"invalid voice enrollment response (result_unknown=true)", 9, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.message);
        EXPECT_EQ(enrollment_error_report(c.error), c.report);
    }
}

}  // namespace
}  // namespace orvane::record_readers_test
