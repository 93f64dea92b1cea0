/*
 * Checks how token usage records are added up, totalled, written as JSON and read back. Each of
 * the eight counters is optional, and much of what is tested is the difference between an absent
 * counter and one that is zero. The writer puts absent counters out as null and the reader turns
 * null back into absent, so a record of finite numbers survives the round trip unchanged. The
 * compact JSON form also serves as the readable form in failure messages and in the table of
 * expected read results.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orvane/api/token_usage.hpp"

namespace orvane {

// Kept outside the unnamed namespace so that GoogleTest can find it by argument-dependent lookup
// on TokenUsage. Failures then show the record as compact JSON.
void PrintTo(const TokenUsage& usage, std::ostream* os) { *os << token_usage_json_compact(usage); }

namespace {

// The other seven counters stay absent, not zero.
TokenUsage input_only(double value) {
    TokenUsage usage;
    usage.input_tokens = value;
    return usage;
}

TEST(TokenUsageAccumulate, AddsPresentCountersAndLeavesTheRest) {
    TokenUsage sum;
    sum.accumulate(input_only(5));
    TokenUsage expected;
    expected.input_tokens = 5.0;
    // Adding 5 to an absent counter makes it 5. The comparison covers the whole record, so it also
    // fails if accumulate turns an untouched counter into zero.
    EXPECT_EQ(sum, expected);
    sum.accumulate(input_only(5));
    expected.input_tokens = 10.0;
    EXPECT_EQ(sum, expected);
}

TEST(TokenUsageAccumulate, AnEmptyRecordChangesNothing) {
    // Each counter gets a different value, so a sum that lands in the wrong field changes the
    // result.
    TokenUsage full;
    full.total_tokens = 1;
    full.input_tokens = 2;
    full.output_tokens = 3;
    full.input_audio_tokens = 4;
    full.input_text_tokens = 5;
    full.input_image_tokens = 6;
    full.output_audio_tokens = 7;
    full.output_text_tokens = 8;
    // Starts once from an empty record, which has to stay empty rather than fill with zeros, and
    // once from a record with every counter set.
    for (const TokenUsage& start : {TokenUsage{}, full}) {
        TokenUsage changed = start;
        changed.accumulate(TokenUsage{});
        EXPECT_EQ(changed, start);
    }
    // Every counter is added on its own, none into another.
    TokenUsage doubled = full;
    // Adding the record to an equal one doubles each value, giving 2, 4, 6 up to 16. These are
    // still all different, so the JSON shows where each sum went.
    doubled.accumulate(full);
    EXPECT_EQ(token_usage_json_compact(doubled),
              R"({"total_tokens":2.0,"input_tokens":4.0,"output_tokens":6.0,"input_audio_tokens":8.0,)"
              R"("input_text_tokens":10.0,"input_image_tokens":12.0,"output_audio_tokens":14.0,)"
              R"("output_text_tokens":16.0})");
}

TEST(TokenUsageAccumulate, KeepsFractionsAndGoesPastTwoToThe53) {
    TokenUsage sum;
    TokenUsage half;
    half.output_text_tokens = 0.5;
    sum.accumulate(half);
    sum.accumulate(half);
    sum.accumulate(half);
    EXPECT_EQ(sum.output_text_tokens, 1.5);
    TokenUsage big;
    big.total_tokens = 9007199254740992.0;  // 2^53
    TokenUsage one;
    one.total_tokens = 1.0;
    // The exact sum, 9007199254740993, has no double of its own. It lies halfway between two
    // neighbours and rounds to the even one, so the counter stays where it was. Large totals lose
    // single tokens this way without any error.
    big.accumulate(one);
    EXPECT_EQ(big.total_tokens, 9007199254740992.0);  // as doubles do
}

TEST(TokenUsageTotal, PrefersTheServicesTotalThenInputPlusOutputThenDetails) {
    struct Case {
        std::string_view name;
        TokenUsage usage;
        std::optional<double> total;
    };
    // Builds a record inside the table by running the given lambda on an empty one, so a row names
    // just the counters it sets.
    const auto make = [](auto fill) {
        TokenUsage usage;
        fill(usage);
        return usage;
    };
    // The service's total wins even when it disagrees with the rest: 7 stands against counters of
    // 100. Next comes input plus output, and only if both are present. After that the details are
    // summed, provided at least one is there. Presence decides, not size: a single detail of 0
    // gives a total of 0.0, while an empty record gives none.
    const Case cases[] = {
        {"total with everything else", make([](TokenUsage& u) {
             u.total_tokens = 7;
             u.input_tokens = 100;
             u.output_tokens = 100;
             u.input_audio_tokens = 100;
         }),
         7.0},
        {"input and output", make([](TokenUsage& u) {
             u.input_tokens = 2;
             u.output_tokens = 3;
         }),
         5.0},
        {"input alone", make([](TokenUsage& u) { u.input_tokens = 2; }), std::nullopt},
        {"output alone", make([](TokenUsage& u) { u.output_tokens = 2; }), std::nullopt},
        {"input with details", make([](TokenUsage& u) {
             // Without output_tokens the first sum is not possible, so input_tokens is dropped and
             // not mixed with the details. The result is 1 + 3 = 4, not 6.
             u.input_tokens = 2;
             u.input_audio_tokens = 1;
             u.output_text_tokens = 3;
         }),
         4.0},
        {"all five details", make([](TokenUsage& u) {
             // Powers of two make each detail's share visible: the sum is 31 only if each of the
             // five is added exactly once.
             u.input_audio_tokens = 1;
             u.input_text_tokens = 2;
             u.input_image_tokens = 4;
             u.output_audio_tokens = 8;
             u.output_text_tokens = 16;
         }),
         31.0},
        {"a zero detail", make([](TokenUsage& u) { u.input_image_tokens = 0; }), 0.0},
        {"empty", TokenUsage{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.usage.total(), c.total);
    }
}

// The layout at indent level 0: two spaces per step and no newline at the end. It is also used as
// reader input further down, as a record with eight nulls.
constexpr std::string_view kEmptyPretty = R"({
  "total_tokens": null,
  "input_tokens": null,
  "output_tokens": null,
  "input_audio_tokens": null,
  "input_text_tokens": null,
  "input_image_tokens": null,
  "output_audio_tokens": null,
  "output_text_tokens": null
})";

TEST(WriteTokenUsageJson, WritesAllEightKeysInOrder) {
    std::string out;
    write_token_usage_json(out, TokenUsage{});
    // Absent counters are written as null rather than left out, so the eight keys are always there
    // and in a fixed order.
    EXPECT_EQ(out, kEmptyPretty);
    EXPECT_EQ(read_token_usage_json(out).value(), TokenUsage{});
}

TEST(WriteTokenUsageJson, NumbersAlwaysCarryAFractionOrExponent) {
    TokenUsage usage;
    // A whole number gets ".0" added, so 12 is written as 12.0, but 1e+20 already has an exponent
    // and gets nothing more. JSON has no form for infinity or NaN, so both are written as null and
    // would read back as absent. Negative zero keeps its sign. The test compares text because NaN
    // is unequal even to itself.
    usage.total_tokens = 12;
    usage.input_tokens = 0.1;
    usage.output_tokens = 1e20;
    usage.input_audio_tokens = std::numeric_limits<double>::infinity();
    usage.input_text_tokens = std::numeric_limits<double>::quiet_NaN();
    usage.input_image_tokens = -0.0;
    usage.output_audio_tokens = 123456789;
    EXPECT_EQ(token_usage_json_compact(usage),
              R"({"total_tokens":12.0,"input_tokens":0.1,"output_tokens":1e+20,"input_audio_tokens":null,)"
              R"("input_text_tokens":null,"input_image_tokens":-0.0,"output_audio_tokens":123456789.0,)"
              R"("output_text_tokens":null})");
}

TEST(WriteTokenUsageJson, NestsAtTheGivenIndentLevel) {
    TokenUsage usage;
    usage.output_tokens = 9;
    // The writer appends to what is already in the string. The caller has written the key and its
    // space, so the opening brace follows on the same line without indent.
    std::string out = "{\n  \"bill\": {\n    \"tokens\": ";
    // Level 2 stands for four spaces: the closing brace is placed there and the keys one step
    // further in, at six. The caller adds the newline after the closing brace.
    write_token_usage_json(out, usage, 2);
    out += "\n  }\n}";
    EXPECT_EQ(out, R"({
  "bill": {
    "tokens": {
      "total_tokens": null,
      "input_tokens": null,
      "output_tokens": 9.0,
      "input_audio_tokens": null,
      "input_text_tokens": null,
      "input_image_tokens": null,
      "output_audio_tokens": null,
      "output_text_tokens": null
    }
  }
})");
}

TEST(WriteTokenUsageJson, ValuesReadBackExactly) {
    TokenUsage usage;
    // These values need exact number printing. 0.1 + 0.2 is 0.30000000000000004 and differs from
    // 0.3 in the last bit, 4503599627370497 is 2^52 + 1, 5e-324 is the smallest positive double
    // and 1.7976931348623157e308 the largest finite one. Printing too few digits would change at
    // least one of them. The counters left unset must also come back unset.
    usage.total_tokens = 0.1 + 0.2;
    usage.input_tokens = 1.0 / 3.0;
    usage.output_tokens = 4503599627370497.0;
    usage.input_audio_tokens = 5e-324;
    usage.output_text_tokens = 1.7976931348623157e308;
    std::string pretty;
    write_token_usage_json(pretty, usage, 1);
    EXPECT_EQ(read_token_usage_json(pretty).value(), usage);
    EXPECT_EQ(read_token_usage_json(token_usage_json_compact(usage)).value(), usage);
}

TEST(ReadTokenUsage, AcceptsNullOrAnyNumberPerKey) {
    struct Case {
        std::string_view name;
        std::string_view json;
        // Holds either the record or the message in one string, and ok says which of the two is
        // meant.
        std::string expected;  // compact form of the result, or the error message
        bool ok;
    };
    const std::string empty = token_usage_json_compact(TokenUsage{});
    TokenUsage nine;
    nine.output_tokens = 9.0;
    TokenUsage negative;
    negative.input_tokens = -3.0;
    TokenUsage fraction;
    fraction.input_tokens = 2.5;
    TokenUsage exponent;
    exponent.input_tokens = 1200.0;
    TokenUsage huge;
    // The literal is 2^64 - 1, which a double cannot hold, so it rounds to 2^64. The JSON number
    // has to round the same way and not overflow or be refused.
    huge.total_tokens = 18446744073709551615.0;
    // Known keys take null or a number; a string such as "5" is not converted. Unknown keys are
    // skipped with whatever they hold, even when repeated or containing repeats, and a key in
    // another case counts as unknown. For a known key the repeat itself is the error, so two nulls
    // fail as well. In the last row byte 3 is counted from zero and is the second opening brace.
    const Case cases[] = {
        {"empty object", "{}", empty, true},
        {"eight nulls", kEmptyPretty, empty, true},
        {"unknown key and output tokens", R"({"cached_tokens": 4, "output_tokens": 9})",
         token_usage_json_compact(nine), true},
        {"unknown keys of every kind", R"({"a": {"b": [1, {"c": null}]}, "d": "x", "e": true, "output_tokens": 9})",
         token_usage_json_compact(nine), true},
        {"unknown key twice", R"({"cached_tokens": 4, "cached_tokens": {"x": 1, "x": 2}, "output_tokens": 9})",
         token_usage_json_compact(nine), true},
        {"key differing in case is unknown", R"({"Output_Tokens": "x", "output_tokens": 9})",
         token_usage_json_compact(nine), true},
        {"negative number", R"({"input_tokens": -3})", token_usage_json_compact(negative), true},
        {"fraction", R"({"input_tokens": 2.5})", token_usage_json_compact(fraction), true},
        {"exponent", R"({"input_tokens": 1.2e3})", token_usage_json_compact(exponent), true},
        {"largest unsigned", R"({"total_tokens": 18446744073709551615})", token_usage_json_compact(huge), true},
        {"string value", R"({"input_tokens": "5"})", R"(invalid type: string "5", expected f64)", false},
        {"bool value", R"({"input_tokens": true})", "invalid type: boolean `true`, expected f64", false},
        {"array value", R"({"input_tokens": [5]})", "invalid type: sequence, expected f64", false},
        {"object value", R"({"input_tokens": {}})", "invalid type: map, expected f64", false},
        {"repeated key", R"({"input_tokens": 1, "input_tokens": 2})", "duplicate field `input_tokens`", false},
        {"repeated null key", R"({"total_tokens": null, "total_tokens": null})", "duplicate field `total_tokens`",
         false},
        {"not an object", "[1, 2]", "invalid type: sequence, expected struct TokenUsage", false},
        {"null record", "null", "invalid type: null, expected struct TokenUsage", false},
        {"trailing text", "{} {}", "trailing characters at byte 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto usage = read_token_usage_json(c.json);
        // Past this line the outcome matches ok, so the line below cannot mistake an error message
        // for a record. A mismatch ends the whole test, not just this row.
        ASSERT_EQ(usage.has_value(), c.ok) << (usage ? token_usage_json_compact(*usage) : usage.error().message);
        EXPECT_EQ(usage ? token_usage_json_compact(*usage) : usage.error().message, c.expected);
    }
}

TEST(ReadTokenUsage, ReadsFromANodeOfAnEnclosingRecord) {
    // With FailOnRead a repeated key does not fail the parse. It is reported when that key is
    // read, so the second "x" here does no harm, because the usage reader does not ask for it.
    const auto document = json::parse(R"({"tokens": {"total_tokens": 3, "x": 1, "x": 2}, "other": {"total_tokens": 1}})",
                                      {.duplicate_keys = json::DuplicateKeys::FailOnRead});
    ASSERT_TRUE(document.has_value()) << document.error().message;
    const auto bill = document->root().object().value();
    // required looks up the key and hands its node to read_token_usage, the same reader without
    // the parsing step. The total_tokens of 1 under "other" must not leak into the result.
    const auto usage = bill.required("tokens", read_token_usage);
    ASSERT_TRUE(usage.has_value()) << usage.error().message;
    EXPECT_EQ(usage->total_tokens, 3.0);

    const auto repeated = json::parse(R"({"tokens": {"total_tokens": 3, "total_tokens": 4}})",
                                      {.duplicate_keys = json::DuplicateKeys::FailOnRead});
    // The parse succeeds despite the repeated total_tokens; the error comes only from the read
    // below, which passes the inner reader's message on unchanged.
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->root().object().value().required("tokens", read_token_usage).error().message,
              "duplicate field `total_tokens`");
}

}  // namespace
}  // namespace orvane
