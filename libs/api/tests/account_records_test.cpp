// The account service's answer records: every reading rule as a row of one table per record.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "orvane/api/account_records.hpp"

namespace orvane {
namespace {

// A reader run over a body: the error text, or empty on success.
using Check = std::function<std::string(std::string_view)>;

// Drops the value a reader returns, so readers of different record types can share one table
// runner. The "error: " prefix keeps a failure from looking like success even if its own text were
// empty.
template <class Reader>
Check reads_with(Reader reader) {
    return [reader](std::string_view body) -> std::string {
        auto result = reader(body);
        return result ? std::string() : "error: " + result.error().display();
    };
}

struct RecordRow {
    std::string name;
    std::string body;
    bool reads;
    std::string error_part = {};  // part of the error text, when it fails
};

void run_rows(const Check& check, const std::vector<RecordRow>& rows) {
    for (const RecordRow& row : rows) {
        // The trace names the row in a failure message; cutting the body at 200 bytes keeps the
        // deeply nested rows readable.
        SCOPED_TRACE(row.name + ": " + row.body.substr(0, 200));
        const std::string outcome = check(row.body);
        // The checks are EXPECT and not ASSERT, so a failing row does not hide the rows after it.
        if (row.reads) {
            EXPECT_EQ(outcome, "");
        } else {
            EXPECT_NE(outcome, "");
            // An empty error_part is found at position 0 of any text, so a row without one asks
            // only that the reader fails.
            EXPECT_NE(outcome.find(row.error_part), std::string::npos) << outcome;
        }
    }
}

// Depth 2 gives "[[]]". Depth 0 would give an empty text, which is not a JSON value.
std::string nested_array(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The lifetime is an unsigned 64-bit integer written in plain digits. 18446744073709551615 is 2^64
// - 1 and reads, one more does not, and 3600.0 and 1e3 are refused although both are whole
// numbers. A repeated key is an error only if the record knows it, and nothing but white space may
// follow the object.
TEST(TokenResponseReader, ReadsByTheRules) {
    run_rows(reads_with(read_token_response_json),
             {
                 {"complete", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":3600})", true},
                 {"zero lifetime", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":0})", true},
                 {"largest lifetime",
                  R"({"access_token":"a","refresh_token":"r","expires_in_seconds":18446744073709551615})", true},
                 {"missing lifetime", R"({"access_token":"a","refresh_token":"r"})", false,
                  "missing field `expires_in_seconds`"},
                 {"negative", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":-1})", false},
                 {"fraction", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":3600.0})", false},
                 {"exponent", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":1e3})", false},
                 {"beyond 64 bits",
                  R"({"access_token":"a","refresh_token":"r","expires_in_seconds":18446744073709551616})", false},
                 {"repeated known key",
                  R"({"access_token":"a","access_token":"b","refresh_token":"r","expires_in_seconds":1})", false,
                  "duplicate field `access_token`"},
                 {"repeated unknown key",
                  R"({"x":1,"x":2,"access_token":"a","refresh_token":"r","expires_in_seconds":1})", true},
                 {"null token", R"({"access_token":null,"refresh_token":"r","expires_in_seconds":1})", false},
                 {"white space after", " {\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in_seconds\":1}\r\n\t ",
                  true},
                 {"second value after", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":1} {})",
                  false},
                 {"junk after", R"({"access_token":"a","refresh_token":"r","expires_in_seconds":1}x)", false},
                 {"empty body", "", false},
                 {"array", "[]", false, "expected struct TokenResponse"},
             });
    // The rows above only show whether a body reads. Three different values show that each one
    // lands in its own field.
    const auto tokens = read_token_response_json(R"({"access_token":"a","refresh_token":"r","expires_in_seconds":7})");
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, (TokenResponse{"a", "r", 7}));
}

// Only the challenge id and the masked phone are required. The other keys may be left out, but a
// null is not the same as leaving them out and is refused.
TEST(SmsSendResponseReader, ReadsByTheRules) {
    run_rows(reads_with(read_sms_send_response_json),
             {
                 {"only required", R"({"challenge_id":"c","phone_masked":"138****0000"})", true},
                 {"no phone", R"({"challenge_id":"c"})", false, "missing field `phone_masked`"},
                 {"null send state", R"({"challenge_id":"c","phone_masked":"p","send_state":null})", false},
                 {"null duration", R"({"challenge_id":"c","phone_masked":"p","expires_in_seconds":null})", false},
             });
    const auto sms = read_sms_send_response_json(R"({"challenge_id":"c","phone_masked":"p"})");
    ASSERT_TRUE(sms);
    // Missing durations read as 0 and a missing send state as the empty text, so a caller cannot
    // tell these from a sent 0 or "".
    EXPECT_EQ(*sms, (SmsSendResponse{"c", "p", 0, 0, ""}));
    // The keys come in another order than the struct's fields, and 300 and 60 differ, so a reader
    // that went by position or swapped the two durations would fail here.
    const auto full = read_sms_send_response_json(
        R"({"send_state":"unknown","resend_after_seconds":60,"expires_in_seconds":300,"challenge_id":"c","phone_masked":"p"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (SmsSendResponse{"c", "p", 300, 60, "unknown"}));
    // The key lookup minds letter case: a key that differs only in its capital is Other, the
    // answer for unknown keys, and not an error.
    EXPECT_EQ(sms_send_response_field_from_str("send_state"), SmsSendResponseField::SendState);
    EXPECT_EQ(sms_send_response_field_from_str("Send_state"), SmsSendResponseField::Other);
}

// These records differ in what a missing key means: a capability flag falls back to false and an
// expiry to 0, while `bound`, the login address and the error message must be there.
TEST(SmallRecordReaders, ReadByTheRules) {
    run_rows(reads_with(read_auth_capabilities_json),
             {
                 {"empty object", "{}", true},
                 {"string true", R"({"google":"true"})", false},
                 {"null", R"({"google":null})", false},
                 {"capital G is unknown", R"({"Google":true})", true},
             });
    EXPECT_EQ(*read_auth_capabilities_json("{}"), (AuthCapabilities{false, false}));
    // The misspelt key leaves the first flag at its default while the known one beside it is still
    // read, so an unknown key does not stop the reading.
    EXPECT_EQ(*read_auth_capabilities_json(R"({"Google":true,"sms":true})"), (AuthCapabilities{false, true}));

    run_rows(reads_with(read_bound_response_json), {
                                                       {"empty object", "{}", false, "missing field `bound`"},
                                                       {"false", R"({"bound":false})", true},
                                                   });
    // Reading successfully and holding true are separate things: the result is good here, and the
    // value inside it is false.
    EXPECT_FALSE(read_bound_response_json(R"({"bound":false})")->bound);

    run_rows(reads_with(read_login_start_json), {
                                                    {"url", R"({"authorization_url":"https://a"})", true},
                                                    {"missing", "{}", false},
                                                });

    // The expiry is a signed number and optional, but null does not count as missing.
    run_rows(reads_with(read_recharge_intent_json), {
                                                        {"no expiry", R"({"url":"https://pay"})", true},
                                                        {"negative", R"({"url":"u","expires_at_ms":-5})", true},
                                                        {"null expiry", R"({"url":"u","expires_at_ms":null})", false},
                                                    });
    EXPECT_EQ(read_recharge_intent_json(R"({"url":"u"})")->expires_at_ms, 0);
    // A negative expiry comes through unchanged, neither refused nor raised to 0, so code that
    // uses it cannot assume it is at least 0.
    EXPECT_EQ(read_recharge_intent_json(R"({"url":"u","expires_at_ms":-5})")->expires_at_ms, -5);

    // A body that is not JSON at all, such as a gateway's HTML page, has to come back as an
    // ordinary error.
    run_rows(reads_with(read_server_error_json), {
                                                     {"complete", R"({"code":"E","message":"m"})", true},
                                                     {"no message", R"({"code":"E"})", false},
                                                     {"html", "<html>bad gateway</html>", false},
                                                 });
}

// A profile with every required key, `extra` spliced in first (so it can repeat or add keys),
// and `without` left out.
std::string profile_json(std::string_view extra = "", std::string_view without = "") {
    // The values are raw JSON, pasted in unescaped, so a text carries its own quotes. To replace a
    // member, pass the new one in `extra` and its key in `without`; with `extra` alone the key
    // would appear twice.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"api_version", "1"},
        {"minimum_client_version", R"("0.1.0")"},
        {"reserve_window_ms", "60000"},
        {"user", R"({"id":"u-1","display_name":"Ada","login_methods":["google","sms"]})"},
        {"device_session_id", R"("ds-1")"},
        {"wallet",
         R"({"currency":"CNY","balance_micro":5000000,"reserved_micro":1000000,"debt_micro":0,"available_micro":4000000})"},
        {"service_price", R"({"version":"p1","currency":"CNY","micro_per_minute_per_stream":100000})"},
    };
    std::string out = "{";
    out += extra;
    for (const auto& [key, value] : members) {
        if (key == without) continue;
        // `extra` must end with its own comma, and the check for a trailing comma then avoids a
        // second one. The size check covers an empty `extra`: while only "{" is written, the first
        // member gets no comma, even if members before it were left out.
        if (out.size() > 1 && out.back() != ',') out += ",";
        out += fmt::format(R"("{}":{})", key, value);
    }
    return out + "}";
}

// The version "v" tells this price apart from the "second" one in the test of repeated model
// prices.
const char kPrice[] = R"({"version":"v","currency":"CNY","micro_per_minute_per_stream":1})";

// The limits sit just past the integer types: 4294967296 is 2^32, one too many for an unsigned
// 32-bit version, and 9223372036854775808 is 2^63, one too many for a signed 64-bit amount.
// Negative debt and available amounts are read. Null depends on the field: an email may be null,
// while login methods, billing unit and model prices may not.
TEST(ProfileReader, ReadsByTheRules) {
    std::vector<RecordRow> rows = {
        {"minimal", profile_json(), true},
        {"null billing unit", profile_json(R"("billing_unit":null,)"), false},
        {"empty model prices", profile_json(R"("model_prices":{},)"), true},
        {"null model prices", profile_json(R"("model_prices":null,)"), false},
        {"api version too large", profile_json(R"("api_version":4294967296,)", "api_version"), false},
        {"api version negative", profile_json(R"("api_version":-1,)", "api_version"), false},
        {"api version fraction", profile_json(R"("api_version":1.0,)", "api_version"), false},
        {"wallet amount past i64",
         profile_json(
             R"("wallet":{"currency":"CNY","balance_micro":9223372036854775808,"reserved_micro":0,"debt_micro":0,"available_micro":0},)",
             "wallet"),
         false},
        {"negative debt and available",
         profile_json(
             R"("wallet":{"currency":"CNY","balance_micro":0,"reserved_micro":0,"debt_micro":-3,"available_micro":-9},)",
             "wallet"),
         true},
        {"null email",
         profile_json(R"("user":{"id":"u","display_name":"d","email":null},)", "user"), true},
        {"null login methods",
         profile_json(R"("user":{"id":"u","display_name":"d","login_methods":null},)", "user"), false},
        {"price without version",
         profile_json(R"("service_price":{"currency":"CNY","micro_per_minute_per_stream":1},)", "service_price"),
         false},
        {"model price without version",
         profile_json(R"("model_prices":{"qwen":{"currency":"CNY","micro_per_minute_per_stream":1}},)"), false},
        {"second wallet", profile_json(R"("wallet":{},)"), false, "duplicate field `wallet`"},
        {"Wallet is unknown, wallet missing", profile_json(R"("Wallet":{},)", "wallet"), false,
         "missing field `wallet`"},
        {"unknown value 200 deep", profile_json(R"("future":)" + nested_array(200) + ","), true},
        // The profile object takes one of the 255 levels an answer may nest.
        {"unknown value 254 deep", profile_json(R"("future":)" + nested_array(254) + ","), true},
        {"unknown value 255 deep", profile_json(R"("future":)" + nested_array(255) + ","), false,
         "recursion limit exceeded"},
        {"unknown key twice, a key twice inside it", profile_json(R"("future":{"a":1,"a":2},"future":3,)"), true},
        {"white space after", profile_json() + " \n\t\r", true},
        {"junk after", profile_json() + "]", false},
    };
    // One row for each member profile_json writes. The error must name the key left out, which
    // shows that the row fails for that reason and not for another. A new required key belongs
    // both here and in the members of profile_json, or the other rows stop reading.
    for (const char* key : {"api_version", "minimum_client_version", "reserve_window_ms", "user",
                            "device_session_id", "wallet", "service_price"}) {
        rows.push_back({fmt::format("without {}", key), profile_json("", key), false,
                        fmt::format("missing field `{}`", key)});
    }
    run_rows(reads_with(read_profile_json), rows);
}

// Two kinds of absence are kept apart: the billing unit, the reserved amount and the model prices
// get an empty or zero default, while the email and the optional price fields stay unset, so a
// caller can see that they were not sent.
TEST(ProfileReader, KeepsValuesAsSentWithDefaultsForMissingKeys) {
    const auto profile = read_profile_json(profile_json());
    // The assertion ends the test before a failed result is dereferenced. The streamed part runs
    // only on failure, so error() is not called on a good result.
    ASSERT_TRUE(profile) << profile.error().display();
    EXPECT_EQ(profile->billing_unit, "");
    EXPECT_EQ(profile->session_reserved_micro, 0);
    EXPECT_TRUE(profile->model_prices.empty());
    EXPECT_EQ(profile->api_version, 1u);
    EXPECT_EQ(profile->user.id, "u-1");
    EXPECT_EQ(profile->user.login_methods, (std::vector<std::string>{"google", "sms"}));
    EXPECT_FALSE(profile->user.email);
    EXPECT_EQ(profile->wallet.available_micro, 4000000);
    EXPECT_FALSE(profile->service_price.fx_version);
    EXPECT_FALSE(profile->service_price.cny_micro_per_minute_per_stream);
    EXPECT_FALSE(profile->service_price.usd_cny_rate_micro);

    // Login methods are kept as plain texts in the order sent, so a longer list arrives whole.
    const auto methods = read_profile_json(
        profile_json(R"("user":{"id":"u","display_name":"d","login_methods":["google","sms","passkey"]},)", "user"));
    ASSERT_TRUE(methods);
    EXPECT_EQ(methods->user.login_methods, (std::vector<std::string>{"google", "sms", "passkey"}));
}

TEST(ProfileReader, ARepeatedModelPriceKeepsTheLaterEntryAndKeysKeepTheirCase) {
    // In a format string doubled braces stand for single ones, and each lone pair takes a price.
    // The object therefore holds "qwen" with version "v", "qwen" again with "second", and "Qwen"
    // with "v".
    const std::string extra = fmt::format(
        R"("model_prices":{{"qwen":{},"qwen":{{"version":"second","currency":"CNY","micro_per_minute_per_stream":2}},"Qwen":{}}},)",
        kPrice, kPrice);
    const auto profile = read_profile_json(profile_json(extra));
    ASSERT_TRUE(profile) << profile.error().display();
    // Three entries make two: the later "qwen" replaces the earlier one, and "Qwen" is a key of
    // its own. Keys in this map are data, so repeating one is no error, unlike a repeated field of
    // the profile itself.
    ASSERT_EQ(profile->model_prices.size(), 2u);
    EXPECT_EQ(profile->model_prices.at("qwen").version, "second");
    EXPECT_EQ(profile->model_prices.at("Qwen").version, "v");
}

// A profile whose name holds NUL, BEL, ESC, a line break, a right-to-left override and U+2028
// was kept and drawn as sent.
TEST(ProfileReader, TheShownTextsArriveWithoutControlCharactersOrDirectionOverrides) {
    // The raw strings pass the backslash escapes on to the JSON reader, so the control characters
    // come into being only when it decodes them.
    const auto profile = read_profile_json(profile_json(
        R"("user":{"id":"u\u0007","display_name":"Fa\u0000ke\u0007 \u001bUs\ner \u202eevil\u2028x",)"
        R"("email":"a\u202e@b.c\r\n","phone_masked":"+86\t138****0000\u2066"},)",
        "user"));
    ASSERT_TRUE(profile) << profile.error().display();
    // NUL, BEL, ESC and the override vanish without a gap, so "Fa" and "ke" join. The line break
    // and U+2028 each become a space, which gives "Us er" and "evil x".
    EXPECT_EQ(profile->user.display_name, "Fake Us er evil x");
    // The CR LF pair turns into one space, not two, and that space is kept at the end of the text.
    EXPECT_EQ(profile->user.email, "a@b.c ");
    EXPECT_EQ(profile->user.phone_masked, "+86 138****0000");
    // The account key is compared, never shown: it stays as sent.
    EXPECT_EQ(profile->user.id, "u\a");
}

}  // namespace
}  // namespace orvane
