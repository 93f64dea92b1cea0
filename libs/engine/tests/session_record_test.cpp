/*
 * Checks that session records and stream bills survive the way to JSON and back, and that
 * malformed records are refused with an exact message. Small builders splice members into a valid
 * minimal record, so each input differs from a readable one in one respect. The reading tests go
 * through read_session_json; the writing tests compare session_json with fixed text or a stored
 * fixture and then read the result again. Since the written layout is compared byte for byte, a
 * change in key order, indentation or number format fails here.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/stream_bill.hpp"

namespace orvane {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Session and outside the unnamed one below. A failed comparison then prints the record as JSON
// instead of raw bytes.
void PrintTo(const Session& session, std::ostream* os) { *os << session_json(session); }

namespace {

using testing::kTestData;
using testing::read_bytes;
using testing::utc;

// Relative to kTestData, which it is joined to when the fixture is read.
constexpr std::string_view kCanonicalFile = "sessions/20250102T030405.123Z-0123456789abcdef0123456789abcdef.json";

// A session object with the required keys, plus `extra` members spliced in before them.
std::string session_with(std::string_view extra, std::string_view captions = R"("captions": [])") {
    std::string text = "{";
    text += extra;
    if (!extra.empty()) text += ", ";
    text += R"("id": "r", "started_at": "2025-01-02T03:04:05Z", "provider": "p", "direction": "d", )";
    text += captions;
    text += "}";
    return text;
}

// Holds neither `finalized`, which is required, nor `personal_api`, which is optional, so the
// cases can leave out or repeat each of them.
constexpr std::string_view kBillKeys =
    R"("id": "s", "direction": "speak", "model": "m", "started_at_ms": 1, "ended_at_ms": 2, "connected_ms": 3)";

std::string session_with_bill(std::string_view bill_members) {
    return session_with(std::string(R"("bills": [{)") + std::string(bill_members) + "}]");
}

// A bill of the required keys followed by `more_members`.
std::string session_with_bill_keys(std::string_view more_members) {
    std::string members(kBillKeys);
    members += more_members;
    return session_with_bill(members);
}

std::string session_with_caption(std::string_view caption_members) {
    return session_with({}, std::string(R"("captions": [{)") + std::string(caption_members) + "}]");
}

TEST(ReadSessionJson, OnlyTheRequiredKeysGiveEmptyTextsNoEndAndNoBills) {
    // The keys left out here get defaults: empty strings for the texts, none for the end time and
    // an empty list for the bills. Records without these keys therefore stay readable.
    const auto session = read_session_json(session_with({}));
    ASSERT_TRUE(session.has_value()) << session.error().display();
    EXPECT_EQ(session->mode, "");
    EXPECT_EQ(session->source_code, "");
    EXPECT_EQ(session->target_code, "");
    EXPECT_EQ(session->listen_source_code, "");
    EXPECT_EQ(session->listen_target_code, "");
    EXPECT_EQ(session->id, "r");
    EXPECT_EQ(session->started_at, utc("2025-01-02T03:04:05Z"));
    EXPECT_EQ(session->ended_at, std::nullopt);
    EXPECT_TRUE(session->captions.empty());
    EXPECT_TRUE(session->bills.empty());
}

TEST(ReadSessionJson, AcceptsAndRefusesAsTheStoredRecordRulesSay) {
    struct Case {
        std::string_view name;
        std::string input;
        std::optional<std::string_view> error;  // none: reads
    };
    // The record's own object is one level, so 126 arrays make 127 levels and still read. With 127
    // arrays the last bracket opens level 128 and is refused. The first bracket stands at offset
    // 9, after `{"deep": `, which puts the refused one at 9 + 126 = 135.
    const std::string deep_ok = session_with(R"("deep": )" + std::string(126, '[') + std::string(126, ']'));
    const std::string too_deep = session_with(R"("deep": )" + std::string(127, '[') + std::string(127, ']'));
    // Null is not the same as a missing key: `mode` and `bills` may be absent but not null, while
    // `ended_at`, `output`, `tokens` and `error` accept both. Unknown keys are skipped even when
    // repeated, but a known key may occur once only. Integers must be written as integers, so 1e3
    // is refused as 1000.0 although its value is whole. Byte positions count from zero: after the
    // 100-byte record and a space, the stray x is at 101.
    const Case cases[] = {
        {"no captions", R"({"id": "r", "started_at": "2025-01-02T03:04:05Z", "provider": "p", "direction": "d"})",
         "missing field `captions`"},
        {"captions null", session_with({}, R"("captions": null)"), "invalid type: null, expected a sequence"},
        {"bills null", session_with(R"("bills": null)"), "invalid type: null, expected a sequence"},
        {"ended_at null", session_with(R"("ended_at": null)"), std::nullopt},
        {"mode null", session_with(R"("mode": null)"), "invalid type: null, expected a string"},
        {"listen code null", session_with(R"("listen_target_code": null)"), "invalid type: null, expected a string"},
        {"no id", R"({"started_at": "2025-01-02T03:04:05Z", "provider": "p", "direction": "d", "captions": []})",
         "missing field `id`"},
        {"no started_at", R"({"id": "r", "provider": "p", "direction": "d", "captions": []})",
         "missing field `started_at`"},
        {"no provider", R"({"id": "r", "started_at": "2025-01-02T03:04:05Z", "direction": "d", "captions": []})",
         "missing field `provider`"},
        {"no direction", R"({"id": "r", "started_at": "2025-01-02T03:04:05Z", "provider": "p", "captions": []})",
         "missing field `direction`"},
        {"started_at not a date",
         R"({"id": "r", "started_at": "yesterday", "provider": "p", "direction": "d", "captions": []})",
         "invalid value: string \"yesterday\", expected an RFC 3339 date-time"},
        {"ended_at not a date", session_with(R"("ended_at": "2025-01-02")"),
         "invalid value: string \"2025-01-02\", expected an RFC 3339 date-time"},
        {"unknown key with nested object", session_with(R"("extra": {"a": [1, {"b": null}], "c": "d"})"),
         std::nullopt},
        {"unknown key twice", session_with(R"("extra": 1, "extra": 2)"), std::nullopt},
        {"id twice", session_with(R"("id": "other")"), "duplicate field `id`"},
        {"126 nested levels inside", deep_ok, std::nullopt},
        {"127 nested levels inside", too_deep, "recursion limit exceeded at byte 135"},
        {"trailing text", session_with({}) + " x", "trailing characters at byte 101"},
        {"array instead of object", R"(["r"])", "invalid type: sequence, expected struct Session"},
        {"caption elapsed_ms -1", session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": -1)"),
         "invalid value: integer `-1`, expected u64"},
        {"caption elapsed_ms 1.5",
         session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": 1.5)"),
         "invalid type: floating point `1.5`, expected u64"},
        {"caption elapsed_ms 1e3",
         session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": 1e3)"),
         "invalid type: floating point `1000.0`, expected u64"},
        {"caption elapsed_ms 0", session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": 0)"),
         std::nullopt},
        {"caption without mine", session_with_caption(R"("original": "", "translation": "", "elapsed_ms": 0)"),
         "missing field `mine`"},
        {"caption output null",
         session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": 0, "output": null)"),
         std::nullopt},
        {"caption output as text",
         session_with_caption(R"("mine": true, "original": "", "translation": "", "elapsed_ms": 0, "output": "1")"),
         "invalid type: string \"1\", expected u64"},
        {"caption mine as text",
         session_with_caption(R"("mine": "yes", "original": "", "translation": "", "elapsed_ms": 0)"),
         "invalid type: string \"yes\", expected a boolean"},
        {"bill without personal_api", session_with_bill_keys(R"(, "finalized": true)"),
         std::nullopt},
        {"bill without finalized", session_with_bill_keys(R"(, "personal_api": true)"),
         "missing field `finalized`"},
        {"bill with started_at_ms twice",
         session_with_bill_keys(R"(, "finalized": true, "started_at_ms": 5)"),
         "duplicate field `started_at_ms`"},
        {"bill with personal_api twice",
         session_with_bill_keys(R"(, "finalized": true, "personal_api": true, "personal_api": false)"),
         "duplicate field `personal_api`"},
        {"bill with tokens as text", session_with_bill_keys(R"(, "finalized": true, "tokens": "5")"),
         "invalid type: string \"5\", expected struct TokenUsage"},
        {"bill that is not an object", session_with(R"("bills": [1])"),
         "invalid type: integer `1`, expected struct ArchivedBill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = read_session_json(c.input);
        if (c.error) {
            // An assertion, since a record that was read has no error to display on the next line.
            ASSERT_FALSE(session.has_value());
            EXPECT_EQ(session.error().display(), *c.error);
        } else {
            // The message is evaluated only when the check fails, so error() is not touched for a
            // record that was read.
            EXPECT_TRUE(session.has_value()) << session.error().display();
        }
    }
}

TEST(ReadSessionJson, BillDefaultsAndNullsGiveNone) {
    // Null tokens and a null error mean the same as absent ones, and the unknown array is passed
    // over without disturbing the keys around it.
    const auto session =
        read_session_json(session_with_bill_keys(R"(, "finalized": true, "tokens": null, "error": null, "unknown": [1])"));
    ASSERT_TRUE(session.has_value()) << session.error().display();
    ASSERT_EQ(session->bills.size(), 1u);
    const ArchivedBill& bill = session->bills[0];
    // An absent `personal_api` reads as false.
    EXPECT_FALSE(bill.personal_api);
    EXPECT_EQ(bill.bill.tokens, std::nullopt);
    EXPECT_EQ(bill.bill.error, std::nullopt);
    // Comes from kBillKeys and shows that the required members were stored as well.
    EXPECT_EQ(bill.bill.connected_ms, 3u);
}

TEST(SessionJson, WritesTheCanonicalFixtureByteForByte) {
    // Reading and writing again must give identical bytes, so anything the reader drops or the
    // writer reformats shows up as a difference.
    const std::string fixture = read_bytes(kTestData / kCanonicalFile);
    const auto session = read_session_json(fixture);
    ASSERT_TRUE(session.has_value()) << session.error().display();
    EXPECT_EQ(session_json(*session), fixture);
    // The fixture holds what the reader must see.
    ASSERT_EQ(session->captions.size(), 2u);
    EXPECT_EQ(session->captions[1].original, "He said \"hi\" \\ then\tleft.\nBye");
    // The hex escape ends after 01 because the quotation mark that follows is no hex digit. The
    // control character must come back as a single byte.
    EXPECT_EQ(session->captions[1].translation, "他说了\x01“嗨”。");
    // A fraction of six digits has to survive, so times cannot be kept at whole milliseconds.
    EXPECT_EQ(session->ended_at, utc("2025-01-02T03:34:06.000250Z"));
    ASSERT_EQ(session->bills.size(), 2u);
    EXPECT_EQ(session->bills[0].bill.tokens->total_tokens, 1234.0);
    EXPECT_EQ(session->bills[0].bill.tokens->input_audio_tokens, 12.5);
    EXPECT_EQ(session->bills[0].bill.tokens->input_text_tokens, std::nullopt);
    EXPECT_TRUE(session->bills[0].personal_api);
    EXPECT_EQ(session->bills[1].bill.error, "session_interrupted");
}

// The output a venue caption came from follows its time, and only where the caption has one:
// every other caption, and so every meeting record, is written as before.
TEST(SessionJson, AVenueCaptionsOutputFollowsItsTimeAndReadsBack) {
    Session session;
    session.mode = "venue";
    session.id = "20250102T030405.000Z-0";
    session.target_code = "en / en";
    // The fifth value is the output; the second caption leaves it out.
    session.captions = {Caption{true, "Hello", "[en] Hello", 1200, 1}, Caption{true, "Hi", "[en] Hi", 1300}};
    const std::string written = session_json(session);
    // The searched text includes the line breaks and commas, which proves that `output` is the
    // last member and that the time takes a comma only when something follows it.
    EXPECT_NE(written.find("      \"elapsed_ms\": 1200,\n      \"output\": 1\n    },\n"), std::string::npos) << written;
    EXPECT_NE(written.find("      \"elapsed_ms\": 1300\n    }\n"), std::string::npos) << written;
    const auto read_back = read_session_json(written);
    ASSERT_TRUE(read_back.has_value()) << read_back.error().display();
    EXPECT_EQ(*read_back, session);
}

TEST(SessionJson, EmptyListsAndUnusualValuesRoundTrip) {
    Session session;
    session.mode = "venue";
    session.id = "20250102T030405.000Z-0";
    // One nanosecond, the smallest step of a nine-digit fraction, so any coarser rounding breaks
    // the round trip.
    session.started_at = utc("2025-01-02T03:04:05.000000001Z");
    session.provider = "control \x1f and DEL \x7f stay readable";
    session.direction = "auto → en / ja";
    // The largest 64-bit value is lost if it passes through a double, which would round it up to
    // 2^64.
    session.captions.push_back(Caption{true, "", "\r\n\b\f", std::numeric_limits<std::uint64_t>::max()});
    StreamBill bill;
    bill.id = "s";
    bill.tokens = TokenUsage{};
    // JSON has no notation for infinity, so this counter is written as null and cannot come back.
    bill.tokens->total_tokens = std::numeric_limits<double>::infinity();
    bill.tokens->input_tokens = 0.1;
    session.bills.push_back(ArchivedBill{bill, false});

    const std::string written = session_json(session);
    // The raw string holds a real line break, so this also pins the indentation of the list's
    // first object.
    EXPECT_NE(written.find(R"("bills": [
    {)"),
              std::string::npos);
    EXPECT_NE(written.find(R"("total_tokens": null,)"), std::string::npos);
    EXPECT_NE(written.find(R"("input_tokens": 0.1,)"), std::string::npos);
    EXPECT_NE(written.find(R"("translation": "\r\n\b\f",)"), std::string::npos);
    EXPECT_NE(written.find("\\u001f and DEL \x7f"), std::string::npos);
    // The text ends at the closing brace, with no newline after it.
    EXPECT_EQ(written.back(), '}');

    const auto read_back = read_session_json(written);
    ASSERT_TRUE(read_back.has_value()) << read_back.error().display();
    Session expected = session;
    expected.bills[0].bill.tokens->total_tokens.reset();  // written as null
    EXPECT_EQ(*read_back, expected);

    Session empty;
    empty.id = "x";
    const std::string empty_written = session_json(empty);
    // An empty list stays on one line as `[]`, unlike a filled one, which is broken over lines.
    EXPECT_NE(empty_written.find("\"captions\": [],\n  \"bills\": []\n}"), std::string::npos);
}

TEST(StreamBillJson, WritesNineMembersInOrderAndReadsThemBack) {
    // The initialisers follow the declared order of the members, so reordering them in StreamBill
    // would shift the values given here.
    StreamBill bill{"id-1", "listen", "Doubao AST 2.0", 10, 20, 5, TokenUsage{}, true, "usage_unavailable"};
    bill.tokens->output_tokens = 7;
    std::string out;
    write_stream_bill_json(out, bill);
    // All eight token counters are written even when only one is known, with null for the others.
    // Counters are doubles, so 7 appears as 7.0, while the times are integers and have no
    // fraction. The bill's interim mark is not part of the text.
    EXPECT_EQ(out, R"({
  "id": "id-1",
  "direction": "listen",
  "model": "Doubao AST 2.0",
  "started_at_ms": 10,
  "ended_at_ms": 20,
  "connected_ms": 5,
  "tokens": {
    "total_tokens": null,
    "input_tokens": null,
    "output_tokens": 7.0,
    "input_audio_tokens": null,
    "input_text_tokens": null,
    "input_image_tokens": null,
    "output_audio_tokens": null,
    "output_text_tokens": null
  },
  "finalized": true,
  "error": "usage_unavailable"
})");
    // read_stream_bill_fields takes an opened object instead of text, so the bill is parsed here
    // with the same options as a session.
    const auto document = json::parse(out, session_parse_options());
    ASSERT_TRUE(document.has_value());
    const auto object = document->root().object();
    ASSERT_TRUE(object.has_value());
    const auto read_back = read_stream_bill_fields(*object);
    ASSERT_TRUE(read_back.has_value()) << read_back.error().display();
    EXPECT_EQ(*read_back, bill);
}

}  // namespace
}  // namespace orvane
