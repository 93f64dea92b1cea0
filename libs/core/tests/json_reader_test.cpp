/*
 * Checks how JSON text becomes a Document, how Node and Object accessors turn it into typed
 * values, and which exact message each failure carries. Text goes through parse, then root()
 * yields a Node, object() turns that into an Object, and reader functions such as read_caption
 * pull out fields, passing the first error up through ORVANE_TRY. Most tests walk a table of cases
 * under SCOPED_TRACE, so a failure names its case. Messages are compared as whole strings almost
 * everywhere, so rewording an error in the reader means changing the tables here as well.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/json_reader.hpp"

namespace orvane::json {
namespace {

// All opening brackets come first, so the bracket that reaches level n sits at byte n - 1; the
// depth tests rely on this for their positions. A depth of 2 gives "[[]]", and 0 gives an empty
// string, which is not valid JSON.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// For inputs that a test expects to be valid. The failure is recorded with ADD_FAILURE because the
// fatal gtest macros return without a value and so cannot be used in a function that returns a
// Document.
Document parse_ok(std::string_view text, const ParseOptions& options = {}) {
    auto parsed = parse(text, options);
    if (!parsed) ADD_FAILURE() << "parse failed: " << parsed.error().message;
    return std::move(parsed).value();
}

// The spelling decides the kind, not the numeric value: 7, 7.0 and 7e0 are equal as numbers, yet
// only the first stays an integer. The accessors depend on this when they refuse 1.0 as an i64.
TEST(JsonParse, KeepsIntegerAndFloatKindsAsWritten) {
    const Document document =
        parse_ok(R"({"u": 7, "i": -7, "z": -0, "f": 7.0, "e": 7e0, "big": 18446744073709551616, "s": "x"})");
    const Value& v = document.value();
    EXPECT_TRUE(v["u"].is_number_unsigned());
    EXPECT_TRUE(v["i"].is_number_integer());
    // A minus sign rules out the unsigned kind, which is how u64 can tell -7 from 7.
    EXPECT_FALSE(v["i"].is_number_unsigned());
    EXPECT_TRUE(v["z"].is_number_integer());
    EXPECT_TRUE(v["f"].is_number_float());
    EXPECT_TRUE(v["e"].is_number_float());
    // Beyond 64 bits an integer can only be held as a double, so it no longer reads as one.
    EXPECT_TRUE(v["big"].is_number_float());
    EXPECT_EQ(v["s"], "x");
}

// Blanks may stand before and after the value, and the value itself may be a bare number, string
// or null rather than an object or array. Only success is checked here, not what was read.
TEST(JsonParse, AcceptsWhiteSpaceAroundTheValue) {
    for (const std::string_view text : {" \t\r\n{}", "{} \t\r\n", "  12  ", "12", "-0.5e-3", "\"a\"\n", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parse(text).has_value());
    }
}

// Each input must fail with its kind and position. Positions are zero-based byte offsets, and
// input that ends too soon is reported at its length: {"a":1 has six bytes and fails at byte 6.
// The same table is then run again with descriptions switched off.
TEST(JsonParse, RejectsBadInputWithItsPosition) {
    struct Case {
        std::string_view name;
        // A std::string so that a case can hold a NUL byte: built with an explicit length, as in
        // std::string("{}\0", 3), it keeps all three bytes, while building it from the bare
        // literal would stop after the braces.
        std::string input;
        ErrorKind kind;
        std::string message;  // exact, or a prefix when prefix_only
        bool prefix_only = false;
    };
    const Case cases[] = {
        {"empty input", "", ErrorKind::Syntax, "invalid JSON at byte 0: ", true},
        {"only blanks", "   ", ErrorKind::Syntax, "invalid JSON at byte 3: ", true},
        {"dangling comma", "[1,]", ErrorKind::Syntax, "invalid JSON at byte 3: ", true},
        {"missing colon", R"({"a" 1})", ErrorKind::Syntax, "invalid JSON at byte 5: ", true},
        {"unknown literal", "[tru]", ErrorKind::Syntax, "invalid JSON at byte 4: ", true},
        {"unterminated object", R"({"a":1)", ErrorKind::Syntax, "invalid JSON at byte 6: ", true},
        // Input cut inside a literal ends early; a literal that goes wrong before the end does not.
        {"cut inside null", "nul", ErrorKind::Syntax,
         "invalid JSON at byte 3: syntax error while parsing value - unexpected end of input; expected null literal"},
        {"cut after the n of null in an array", "[1,n", ErrorKind::Syntax,
         "invalid JSON at byte 4: syntax error while parsing value - unexpected end of input; expected null literal"},
        {"cut inside true in an object", R"({"a":tr)", ErrorKind::Syntax,
         "invalid JSON at byte 7: syntax error while parsing value - unexpected end of input; expected true literal"},
        {"cut inside false", "fals", ErrorKind::Syntax,
         "invalid JSON at byte 4: syntax error while parsing value - unexpected end of input; expected false literal"},
        {"a word that starts like null", "[nulx]", ErrorKind::Syntax,
         "invalid JSON at byte 4: syntax error while parsing value - invalid literal"},
        {"null broken by a nul byte", std::string("nu\0l", 4), ErrorKind::Syntax,
         "invalid JSON at byte 2: syntax error while parsing value - invalid literal"},
        {"string cut after an n", "\"n", ErrorKind::Syntax,
         "invalid JSON at byte 2: syntax error while parsing value - invalid string: missing closing quote"},
        {"comment", "// note\n{}", ErrorKind::Syntax, "invalid JSON at byte 0: ", true},
        {"single quotes", "{'a':1}", ErrorKind::Syntax, "invalid JSON at byte 1: ", true},
        {"leading zero", "[01]", ErrorKind::Syntax, "invalid JSON at byte 2: ", true},
        {"raw control character in a string", "\"a\x01\"", ErrorKind::Syntax, "invalid JSON at byte 2: ", true},
        {"lone surrogate escape", R"(["\ud800"])", ErrorKind::Syntax, "invalid JSON at byte ", true},
        {"byte order mark", "\xEF\xBB\xBF{}", ErrorKind::Syntax, "invalid JSON at byte 0: unexpected byte order mark"},
        {"number beyond double", "[1e400]", ErrorKind::NumberOutOfRange, "number out of range at byte 5"},
        {"second object", "{}{}", ErrorKind::TrailingCharacters, "trailing characters at byte 2"},
        {"word after object", "{} x", ErrorKind::TrailingCharacters, "trailing characters at byte 3"},
        {"second number", "12 3", ErrorKind::TrailingCharacters, "trailing characters at byte 3"},
        {"digit after a leading zero", "01", ErrorKind::TrailingCharacters, "trailing characters at byte 1"},
        {"sign after a fraction", "-1.5e+3-", ErrorKind::TrailingCharacters, "trailing characters at byte 7"},
        {"letter glued to number", "12x", ErrorKind::TrailingCharacters, "trailing characters at byte 2"},
        {"value after string", "\"a\"\n1", ErrorKind::TrailingCharacters, "trailing characters at byte 4"},
        {"value after literal", "true false", ErrorKind::TrailingCharacters, "trailing characters at byte 5"},
        {"stray bracket", "[1]]", ErrorKind::TrailingCharacters, "trailing characters at byte 3"},
        // The underlying lexer stops at a NUL byte as if the input ended there.
        {"nul byte after value", std::string("{}\0", 3), ErrorKind::TrailingCharacters, "trailing characters at byte 2"},
        {"value hidden after a nul byte", std::string("{} \0 {}", 7), ErrorKind::TrailingCharacters,
         "trailing characters at byte 3"},
        {"nul byte after a number", std::string("12\0", 3), ErrorKind::TrailingCharacters,
         "trailing characters at byte 2"},
        {"truncated sequence in string", "\"\xC3\"", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 2"},
        {"stray continuation byte", "[\"ok\", \"\x80\"]", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 8"},
        {"overlong slash", "\"\xC0\xAF\"", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 1"},
        {"encoded surrogate", "\"\xED\xA0\x80\"", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 2"},
        {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 2"},
        {"cut at the end", "\"\xE4\xB8", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 3"},
        {"invalid byte outside strings", "{}\xFF", ErrorKind::InvalidUtf8, "invalid UTF-8 at byte 2"},
        {"repeated key", R"({"a":1,"a":2})", ErrorKind::DuplicateField, "duplicate field `a`"},
        {"repeated key in a nested object", R"({"x":[{"b":null,"c":1,"b":true}]})", ErrorKind::DuplicateField,
         "duplicate field `b`"},
        {"repeated key spelled with an escape", R"({"id":1,"\u0069d":2})", ErrorKind::DuplicateField,
         "duplicate field `id`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse(c.input);
        // Fatal, because the checks below read error(), which needs a failed result. It also ends
        // the whole test, so cases after a wrongly accepted input are not run.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().kind, c.kind);
        if (c.prefix_only) {
            // Only the position is pinned for these cases; the wording after it is left open.
            EXPECT_TRUE(parsed.error().message.starts_with(c.message)) << parsed.error().message;
            // The prefix alone would also match a message that stops after the colon, so the
            // length shows that some description follows.
            EXPECT_GT(parsed.error().message.size(), c.message.size()) << "no description after the position";
        } else {
            EXPECT_EQ(parsed.error().message, c.message);
        }
        // display() adds nothing to the message for parse errors, so callers may log either.
        EXPECT_EQ(parsed.error().display(), parsed.error().message);
        // A reader that drops the error gets the same kind of failure without its description.
        const auto plain = parse(c.input, {.describe_errors = false});
        ASSERT_FALSE(plain.has_value());
        EXPECT_EQ(plain.error().kind, c.kind);
        // The text is the same for every kind in the table, including duplicates and trailing
        // characters, so without descriptions only the kind tells failures apart.
        EXPECT_EQ(plain.error().message, "invalid JSON");
    }
}

// Duplicate keys are rejected by default, so the successful parse already shows that the two
// spellings are not taken as one key; the size confirms that neither replaced the other.
TEST(JsonParse, KeysDifferingOnlyInCaseAreDistinct) {
    const Document document = parse_ok(R"({"wallet": 1, "Wallet": 2})");
    EXPECT_EQ(document.value().size(), 2u);
}

// The allowance is exclusive: a value reads only while its nesting stays below it. With the
// default allowance, brackets at bytes 0 to 126 make 127 levels and pass, and the 128th bracket,
// at byte 127, is the one reported.
TEST(JsonParse, DepthAllowanceOf128ReadsAt127LevelsAndFailsAt128) {
    EXPECT_TRUE(parse(nested_arrays(127)).has_value());
    const auto too_deep = parse(nested_arrays(128));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().kind, ErrorKind::DepthLimit);
    EXPECT_EQ(too_deep.error().message, "recursion limit exceeded at byte 127");
}

// Depth is the longest chain of open containers, whichever kinds they are, and not the number of
// containers in the text.
TEST(JsonParse, DepthAllowanceCountsArraysAndObjectsTogether) {
    struct Case {
        std::string_view input;
        std::size_t allowance;
        bool ok;
    };
    // A scalar has depth 0, so "7" passes with an allowance of 1 while "[]" already needs 2. The
    // last case holds five containers but nests only three deep, so it fits an allowance of 4:
    // closing a container gives its level back.
    const Case cases[] = {
        {R"({"a":[1]})", 3, true},
        {R"({"a":[{}]})", 3, false},
        {R"([{"a":{}}])", 3, false},
        {"[]", 1, false},
        {"7", 1, true},
        {R"({"a":[{}], "b": [[]]})", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = parse(c.input, {.depth_allowance = c.allowance});
        EXPECT_EQ(parsed.has_value(), c.ok);
        // Guarded because error() may only be read on a failed result; the expectation above does
        // not stop the test.
        if (!parsed) {
            EXPECT_EQ(parsed.error().kind, ErrorKind::DepthLimit);
        }
    }
}

// The object around the 200 arrays makes 201 levels. The second parse shows that the default limit
// also applies below a key that no reader asks for, since depth is judged while parsing.
TEST(JsonParse, DeepValuesReadWithALargerAllowance) {
    EXPECT_TRUE(parse(R"({"skip":)" + nested_arrays(200) + "}", {.depth_allowance = 1024}).has_value());
    EXPECT_FALSE(parse(R"({"skip":)" + nested_arrays(200) + "}").has_value());
}

// The limit is inclusive: "[1, 2]" is exactly 6 bytes and passes. One more byte fails on size,
// although that byte would otherwise be reported as invalid UTF-8.
TEST(JsonParse, RefusesOversizedInputBeforeParsing) {
    EXPECT_TRUE(parse("[1, 2]", {.max_bytes = 6}).has_value());
    // The content after the limit is malformed: the size alone decides.
    const auto parsed = parse("[1, 2]\xFF", {.max_bytes = 6});
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().kind, ErrorKind::InputTooLarge);
    EXPECT_EQ(parsed.error().message, "input too large: 7 bytes, limit 6");
}

// Handles may be taken before a Document is moved and used afterwards, so what they refer to must
// not change its place when the Document does. Storing the parsed value directly inside Document
// would break this.
TEST(JsonParse, ANodeSurvivesMovingItsDocument) {
    Document first = parse_ok(R"({"a": {"b": "deep"}})");
    const Object outer = first.root().object().value();
    const Node inner = outer.find("a").value().value();
    // The handle is read only after this move; reading it earlier would prove nothing.
    Document moved = std::move(first);
    const Object inner_object = inner.object().value();
    EXPECT_EQ(inner_object.required_text("b").value(), "deep");
    EXPECT_EQ(moved.root().value().size(), 1u);
}

// One row of the accessor table: parse json, call the accessor on its root, and compare both the
// printed outcome and whether it succeeded.
struct AccessCase {
    std::string_view name;
    std::string_view json;
    // Must be one of the names run_accessor compares against; another name records a test failure.
    std::string_view accessor;
    std::string expected;  // the value printed, or the error message
    bool ok;
};

// Calls the accessor with the given name and flattens its result into text, so that accessors with
// different return types can share one table. Success goes out through ok, because a printed value
// and an error message are both plain strings.
std::string run_accessor(const Node& node, std::string_view accessor, bool& ok) {
    // Generic over the result type. The branches use if constexpr so that only the one matching
    // the type is compiled: std::to_string does not accept a std::string, for instance.
    auto report = [&ok](const auto& result) -> std::string {
        ok = result.has_value();
        if (!ok) return result.error().message;
        // format_f64 keeps a fraction, so the integer 12 read as a number prints "12.0" and shows
        // that a double came back.
        if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, double>) return format_f64(*result);
        else if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, bool>) return *result ? "true" : "false";
        else if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, std::string>) return *result;
        else return std::to_string(*result);
    };
    if (accessor == "text") return report(node.text());
    if (accessor == "boolean") return report(node.boolean());
    if (accessor == "number") return report(node.number());
    if (accessor == "i64") return report(node.i64());
    if (accessor == "u64") return report(node.u64());
    if (accessor == "u32") return report(node.u32());
    // An Object has no printed form, so success is shown by a fixed word. The name passed to
    // object() is what follows "expected" in the message when the node is of another kind.
    if (accessor == "object") {
        const auto object = node.object("struct Caption");
        ok = object.has_value();
        return ok ? "object" : object.error().message;
    }
    if (accessor == "array") return report(node.array_size());
    ADD_FAILURE() << "unknown accessor " << accessor;
    return {};
}

// Accessors convert very little: number() takes integers as well, but the integer accessors refuse
// floats even when they are whole, and text is not read as a boolean.
TEST(JsonNode, ReadsTheKindItIsAskedForAndNamesWhatItGotOtherwise) {
    // An integer outside the target range is an "invalid value", another kind is an "invalid
    // type". So 9223372036854775808 as i64 is an invalid value, since it still fits 64 unsigned
    // bits, but 18446744073709551616 as u64 is an invalid type, because parsing already turned it
    // into a double. Strings are escaped again when quoted in a message, so a decoded line break
    // shows as \n.
    const AccessCase cases[] = {
        {"string as text", R"("x")", "text", "x", true},
        {"integer as text", "1", "text", "invalid type: integer `1`, expected a string", false},
        {"null as text", "null", "text", "invalid type: null, expected a string", false},
        {"array as text", "[]", "text", "invalid type: sequence, expected a string", false},
        {"escapes shown", R"("a\"b\\c\nd")", "u64", R"(invalid type: string "a\"b\\c\nd", expected u64)", false},
        {"bool", "true", "boolean", "true", true},
        {"text spelling true", R"("true")", "boolean", R"(invalid type: string "true", expected a boolean)", false},
        {"null as bool", "null", "boolean", "invalid type: null, expected a boolean", false},
        {"integer as number", "12", "number", "12.0", true},
        {"negative as number", "-3", "number", "-3.0", true},
        {"fraction as number", "2.5", "number", "2.5", true},
        {"exponent as number", "1e3", "number", "1000.0", true},
        {"string as number", R"("x")", "number", R"(invalid type: string "x", expected f64)", false},
        {"bool as number", "false", "number", "invalid type: boolean `false`, expected f64", false},
        {"object as number", "{}", "number", "invalid type: map, expected f64", false},
        {"i64 min", "-9223372036854775808", "i64", "-9223372036854775808", true},
        {"i64 max", "9223372036854775807", "i64", "9223372036854775807", true},
        {"i64 max plus one", "9223372036854775808", "i64",
         "invalid value: integer `9223372036854775808`, expected i64", false},
        {"whole float as i64", "1.0", "i64", "invalid type: floating point `1.0`, expected i64", false},
        {"exponent as i64", "1e3", "i64", "invalid type: floating point `1000.0`, expected i64", false},
        {"u64 zero", "0", "u64", "0", true},
        {"u64 max", "18446744073709551615", "u64", "18446744073709551615", true},
        {"u64 max plus one", "18446744073709551616", "u64",
         "invalid type: floating point `1.8446744073709552e+19`, expected u64", false},
        {"negative as u64", "-1", "u64", "invalid value: integer `-1`, expected u64", false},
        {"fraction as u64", "1.5", "u64", "invalid type: floating point `1.5`, expected u64", false},
        {"u32 max", "4294967295", "u32", "4294967295", true},
        {"u32 max plus one", "4294967296", "u32", "invalid value: integer `4294967296`, expected u32", false},
        {"negative as u32", "-1", "u32", "invalid value: integer `-1`, expected u32", false},
        {"float as u32", "1.0", "u32", "invalid type: floating point `1.0`, expected u32", false},
        {"object", "{}", "object", "object", true},
        {"array as record", "[]", "object", "invalid type: sequence, expected struct Caption", false},
        {"null as record", "null", "object", "invalid type: null, expected struct Caption", false},
        {"array size", "[1, 2, 3]", "array", "3", true},
        {"object as array", "{}", "array", "invalid type: map, expected a sequence", false},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = parse_ok(c.json);
        bool ok = false;
        // This call sets ok by reference, so it must stay in a statement of its own before ok is
        // compared.
        EXPECT_EQ(run_accessor(document.root(), c.accessor, ok), c.expected);
        EXPECT_EQ(ok, c.ok);
    }
}

// Element type of the lists in Record, filled by read_caption.
struct Caption {
    bool mine;
    std::string original;
    std::uint64_t elapsed_ms;
};

// Reads one list element. ORVANE_TRY leaves at the first error, so the order of these reads
// decides which message is given when several fields are bad. It is passed as the reader to the
// list accessors, which hand it one element node at a time.
Result<Caption, Error> read_caption(const Node& node) {
    const Object object = ORVANE_TRY(node.object("struct Caption"));
    // The braces zero the bool and the integer, so no field is indeterminate while the reads are
    // under way.
    Caption caption{};
    caption.mine = ORVANE_TRY(object.required_bool("mine"));
    caption.original = ORVANE_TRY(object.required_text("original"));
    // Unsigned, so an element with -1 here fails with an invalid value instead of wrapping to a
    // huge number.
    caption.elapsed_ms = ORVANE_TRY(object.required_u64("elapsed_ms"));
    return caption;
}

// Its fields cover the different presence rules: required, defaulted when absent, and optional.
// The strings are owned, so a Record does not depend on the Document it was read from.
struct Record {
    std::string id;
    std::string mode;
    std::optional<std::string> ended_at;
    std::optional<double> tokens;
    std::optional<std::int64_t> expires_at_ms;
    bool personal = false;
    std::vector<Caption> captions;
    std::vector<Caption> extra;
};

// Parses and reads in one step, so syntax errors, duplicate keys and field errors all come back as
// the same Error type. The duplicates argument selects whether a repeated key fails the parse or
// only the read of that key.
Result<Record, Error> read_record(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::Reject) {
    const Document document = ORVANE_TRY(parse(text, {.duplicate_keys = duplicates}));
    const Object object = ORVANE_TRY(document.root().object("struct Record"));
    Record record;
    record.id = ORVANE_TRY(object.required_text("id"));
    // The default stands in only for an absent key; an explicit null is still passed to the text
    // reader and fails.
    record.mode = ORVANE_TRY(object.text_or("mode", ""));
    // The optional accessors treat an absent key and an explicit null alike: both give an empty
    // optional. A value of another kind is an error and is not dropped.
    record.ended_at = ORVANE_TRY(object.optional_text("ended_at"));
    record.tokens = ORVANE_TRY(object.optional_number("tokens"));
    record.expires_at_ms = ORVANE_TRY(object.optional_i64("expires_at_ms"));
    record.personal = ORVANE_TRY(object.bool_or("personal", false));
    // A missing list is an error here, while list_or_empty below takes it as empty. Both refuse
    // null, and one bad element fails the whole list.
    record.captions = ORVANE_TRY(object.required_list("captions", read_caption));
    record.extra = ORVANE_TRY(object.list_or_empty("extra", &read_caption));
    return record;
}

// Unknown keys are ignored at the top level and inside list elements, whatever they hold. "Id"
// counts as unknown too, so its number does not disturb the text read from "id".
TEST(JsonObject, FillsARecordAndSkipsUnknownKeys) {
    const auto record = read_record(R"({
        "unknown": {"deep": [1, {"x": null}], "more": "text"},
        "id": "s1", "mode": "meeting", "ended_at": null, "tokens": 12, "expires_at_ms": -5,
        "captions": [{"mine": true, "original": "hi", "elapsed_ms": 0, "ignored": [1]}],
        "Id": 5
    })");
    ASSERT_TRUE(record.has_value()) << record.error().message;
    EXPECT_EQ(record->id, "s1");
    EXPECT_EQ(record->mode, "meeting");
    EXPECT_EQ(record->ended_at, std::nullopt);
    // The text holds the integer 12, which the number reader widens to a double.
    EXPECT_EQ(record->tokens, 12.0);
    EXPECT_EQ(record->expires_at_ms, -5);
    EXPECT_FALSE(record->personal);
    ASSERT_EQ(record->captions.size(), 1u);
    EXPECT_TRUE(record->captions[0].mine);
    EXPECT_EQ(record->captions[0].original, "hi");
    // The key "extra" does not occur in the text, so this is the default of list_or_empty.
    EXPECT_TRUE(record->extra.empty());
}

// Every case goes through read_record, so the expected error is the first one met in its field
// order. The cases keep to one fault each, so that changing that order does not change the
// messages.
TEST(JsonObject, PresenceRulesOfEachAccessor) {
    struct Case {
        std::string_view name;
        std::string json;
        std::string error;  // empty: reads
    };
    // Null separates the accessors: it is accepted for "tokens", which is optional, but refused
    // for "mode", "personal" and "extra", which have defaults. Errors inside an element come out
    // unchanged, without the list's name or an index: a caption lacking "original" yields just
    // "missing field `original`".
    const Case cases[] = {
        {"minimal record", R"({"id":"a","captions":[]})", ""},
        {"required text missing", R"({"captions":[]})", "missing field `id`"},
        {"required text null", R"({"id":null,"captions":[]})", "invalid type: null, expected a string"},
        {"defaulted text null", R"({"id":"a","mode":null,"captions":[]})", "invalid type: null, expected a string"},
        {"optional text wrong kind", R"({"id":"a","ended_at":5,"captions":[]})",
         "invalid type: integer `5`, expected a string"},
        {"optional number as text", R"({"id":"a","tokens":"x","captions":[]})",
         R"(invalid type: string "x", expected f64)"},
        {"optional number null", R"({"id":"a","tokens":null,"captions":[]})", ""},
        {"optional i64 fraction", R"({"id":"a","expires_at_ms":1.5,"captions":[]})",
         "invalid type: floating point `1.5`, expected i64"},
        {"defaulted bool null", R"({"id":"a","personal":null,"captions":[]})",
         "invalid type: null, expected a boolean"},
        {"required list missing", R"({"id":"a"})", "missing field `captions`"},
        {"required list null", R"({"id":"a","captions":null})", "invalid type: null, expected a sequence"},
        {"defaulted list null", R"({"id":"a","captions":[],"extra":null})", "invalid type: null, expected a sequence"},
        {"one bad element fails the list", R"({"id":"a","captions":[
            {"mine":true,"original":"a","elapsed_ms":1},{"mine":true,"original":"b","elapsed_ms":-1}]})",
         "invalid value: integer `-1`, expected u64"},
        {"element of the wrong kind", R"({"id":"a","captions":[7]})",
         "invalid type: integer `7`, expected struct Caption"},
        {"missing key inside an element", R"({"id":"a","captions":[{"mine":true,"elapsed_ms":1}]})",
         "missing field `original`"},
        {"record not an object", R"(["a", []])", "invalid type: sequence, expected struct Record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = read_record(c.json);
        // An empty expected error means the record must read; the message is then streamed only if
        // that expectation fails.
        if (c.error.empty()) {
            EXPECT_TRUE(record.has_value()) << record.error().message;
        } else {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error().message, c.error);
        }
    }
}

// The general forms take any reader that can be called with a Node, be it a member function
// pointer or a lambda. They carry the same presence rules as the named accessors.
TEST(JsonObject, ValueOrAndOptionalWithAnyReader) {
    const Document document = parse_ok(R"({"count": 3, "none": null})");
    const Object object = document.root().object().value();
    EXPECT_EQ(object.value_or("count", std::uint32_t{9}, &Node::u32).value(), 3u);
    EXPECT_EQ(object.value_or("absent", std::uint32_t{9}, &Node::u32).value(), 9u);
    // The key is present, so the fallback of 9 is not used and the null reaches the reader, which
    // refuses it.
    EXPECT_EQ(object.value_or("none", std::uint32_t{9}, &Node::u32).error().message,
              "invalid type: null, expected u32");
    // Here null is settled before the reader would see it; u32 on its own would fail.
    EXPECT_EQ(object.optional("none", &Node::u32).value(), std::nullopt);
    EXPECT_EQ(object.optional("count", [](const Node& n) { return n.u32(); }).value(), 3u);
    EXPECT_EQ(object.required("absent", &Node::u32).error().kind, ErrorKind::MissingField);
}

// Covers both duplicate policies. Under FailOnRead the parse succeeds and remembers which keys
// were repeated, and the error comes only when such a key is read by name.
TEST(JsonObject, LaterValueWinsButReadingARepeatedKeyFailsWhenDuplicatesAreChecked) {
    // Both "id" and "junk" are repeated. The default policy names "id", whose repetition comes
    // first in the text; FailOnRead names it because read_record asks for it and not for "junk".
    const std::string text =
        R"({"id":"first","id":"second","captions":[],"junk":1,"junk":[2]})";
    // Rejected outright by default.
    EXPECT_EQ(read_record(text).error().message, "duplicate field `id`");
    EXPECT_EQ(read_record(text, DuplicateKeys::FailOnRead).error().message, "duplicate field `id`");
    // A repeated key that nobody reads does not matter.
    EXPECT_TRUE(read_record(R"({"id":"a","junk":1,"junk":[2],"captions":[]})", DuplicateKeys::FailOnRead));

    const Document document = parse_ok(R"({"prices": {"qwen": 1, "qwen": 2, "Qwen": 3}, "other": {"qwen": 4}})",
                                       {.duplicate_keys = DuplicateKeys::FailOnRead});
    const Object root = document.root().object().value();
    // A lambda, since object() is called both with and without a name in these tests, and a plain
    // member pointer carries neither an overload choice nor a default argument.
    const Object prices = root.required("prices", [](const Node& n) { return n.object(); }).value();
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    // Visiting does not fail on a repeated key. It passes each key once, with the later value.
    const auto visited = prices.for_each_member([&](std::string_view key, const Node& value) -> Status<Error> {
        // The key is copied into a std::string, so the collected pairs do not depend on how long
        // the view stays valid.
        seen.emplace_back(std::string(key), ORVANE_TRY(value.u64()));
        return {};
    });
    ASSERT_TRUE(visited.has_value());
    // Members come in key order rather than text order: 'Q' sorts before 'q' by byte value, so
    // "Qwen" is first although it was written last. The repeated "qwen" keeps 2, its later value.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {{"Qwen", 3}, {"qwen", 2}};
    EXPECT_EQ(seen, expected);
    // The same key that was just visited fails when asked for by name.
    EXPECT_EQ(prices.required_u64("qwen").error().message, "duplicate field `qwen`");
    // The same key in another object was not repeated there.
    const Object other = root.required("other", [](const Node& n) { return n.object(); }).value();
    // Repetition is recorded per object, not per key name across the document.
    EXPECT_EQ(other.required_u64("qwen").value(), 4u);
}

// The callback's error ends the visit and is returned as it is, so "c" is not reached.
TEST(JsonObject, VisitingMembersStopsAtTheFirstFailure) {
    const Document document = parse_ok(R"({"a": 1, "b": "x", "c": 3})");
    const Object object = document.root().object().value();
    int visits = 0;
    const auto visited = object.for_each_member([&](std::string_view, const Node& value) -> Status<Error> {
        // Counted before the read, so the failing member is included: "a" and "b" make 2.
        ++visits;
        ORVANE_TRY(value.u64());
        return {};
    });
    ASSERT_FALSE(visited.has_value());
    EXPECT_EQ(visited.error().message, R"(invalid type: string "x", expected u64)");
    EXPECT_EQ(visits, 2);
}

// The output must be short, read back to the same double, and still look like a float. The error
// messages quote floats in this form, as in `1.0`.
TEST(JsonFormat, ShortestRoundTripWithAFractionOrExponent) {
    struct Case {
        double value;
        std::string_view text;
    };
    // Whole values gain ".0" unless an exponent already marks them as floats, so 1e300 becomes
    // "1e+300" without a fraction. Negative zero keeps its sign.
    const Case cases[] = {
        {12.0, "12.0"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {0.1, "0.1"}, {1.5, "1.5"}, {-3.0, "-3.0"},
        {123456789.0, "123456789.0"}, {1e300, "1e+300"}, {5e-324, "5e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_f64(c.value), c.text);
    }
    // Values that need many digits or lie at the edge of the range: 0.1 + 0.2 is not the double
    // nearest 0.3, and 9007199254740993 is 2^53 + 1, which no double can hold, so the literal is
    // already rounded before it is formatted.
    for (const double value : {0.1 + 0.2, 1.0 / 3.0, DBL_MAX, DBL_MIN, 9007199254740993.0, 1234.5678e-20}) {
        const std::string text = format_f64(value);
        // Exact equality is intended: a single missing digit would read back as a neighbouring
        // double.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Without a point or an exponent the text would parse as an integer and change its kind on
        // the way back.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace orvane::json
