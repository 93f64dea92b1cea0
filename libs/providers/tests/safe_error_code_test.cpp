/*
 * Checks the filter that decides whether a service's error code may be shown: safe_error_code
 * returns the code as text, or nullopt when its type, length or characters do not fit or when it
 * contains the key.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/safe_error_code.hpp"

namespace orvane {
namespace {

TEST(SafeErrorCode, KeepsOnlyShortIdentifiersFreeOfTheKey) {
    struct Case {
        const char* name;
        std::optional<json::Value> code;
        std::string key;
        std::optional<std::string> expected;
    };
    // Numbers become text first and then meet the same character rules: 1.5 passes as "1.5", but
    // 1e300 is refused for its exponent form. The length limit lies between the rows of 80 and 81
    // characters. In the row with the key sk-abc, the key sits in the middle of the code, so a
    // match anywhere counts, not just at the start.
    const Case cases[] = {
        {"no code", std::nullopt, "k-1", std::nullopt},
        {"an integer", json::Value(40001), "k-1", "40001"},
        {"a negative integer", json::Value(-2), "k-1", "-2"},
        {"a fraction", json::Value(1.5), "k-1", "1.5"},
        {"a text", json::Value("InvalidParameter.Voice"), "k-1", "InvalidParameter.Voice"},
        {"exactly 80 characters", json::Value(std::string(80, 'a')), "k-1", std::string(80, 'a')},
        {"81 characters", json::Value(std::string(81, 'a')), "k-1", std::nullopt},
        {"empty", json::Value(""), "k-1", std::nullopt},
        {"a space", json::Value("Bad Code"), "k-1", std::nullopt},
        {"a colon", json::Value("Bad:Code"), "k-1", std::nullopt},
        {"a slash", json::Value("Bad/Code"), "k-1", std::nullopt},
        {"a plus sign", json::Value("Bad+Code"), "k-1", std::nullopt},
        {"a large number printed with an exponent", json::Value(1e300), "k-1", std::nullopt},
        {"non-ASCII", json::Value("Fehler\xc3\xa4"), "k-1", std::nullopt},
        {"contains the key", json::Value("Err_sk-abc_1"), "sk-abc", std::nullopt},
        {"an empty key rejects every code", json::Value("Throttled"), "", std::nullopt},
        {"null", json::Value(nullptr), "k-1", std::nullopt},
        {"a boolean", json::Value(true), "k-1", std::nullopt},
        {"an array", json::Value::array({1}), "k-1", std::nullopt},
        {"an object", json::Value::object({{"a", 1}}), "k-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes a pointer, with nullptr for an absent code. That differs from a JSON
        // null, which arrives as a real value and has its own row.
        EXPECT_EQ(safe_error_code(c.code ? &*c.code : nullptr, c.key), c.expected);
    }
}

}  // namespace
}  // namespace orvane
