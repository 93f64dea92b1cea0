// A small ordered TOML document model and its writer. Our files fix the order of their keys,
// which a map-ordered TOML library cannot keep, so they are built here and laid out like this:
// in every table the plain values come first, in key order, then the sub-tables and arrays of
// tables, in key order, each section header after one empty line. A table holding nothing but
// sub-tables gets no header of its own; an empty array is a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::toml_out {

struct Entry;
struct Value;

struct Table {
    std::vector<Entry> entries;

    Table& add(std::string key, Value value);
};

struct Array {
    std::vector<Value> items;
};

struct Value {
    std::variant<std::string, std::int64_t, bool, Table, Array> data;

    // Defined below Entry: building the variant instantiates a table's destructor, which
    // needs Entry complete.
    Value(std::string text);
    Value(std::string_view text);
    Value(const char* text);
    Value(std::int64_t number);
    Value(bool flag);
    Value(Table table);
    Value(Array array);
};

struct Entry {
    std::string key;
    Value value;
};

inline Value::Value(std::string text) : data(std::move(text)) {}
inline Value::Value(std::string_view text) : data(std::string(text)) {}
inline Value::Value(const char* text) : data(std::string(text)) {}
inline Value::Value(std::int64_t number) : data(number) {}
inline Value::Value(bool flag) : data(flag) {}
inline Value::Value(Table table) : data(std::move(table)) {}
inline Value::Value(Array array) : data(std::move(array)) {}

inline Table& Table::add(std::string key, Value value) {
    entries.push_back(Entry{std::move(key), std::move(value)});
    return *this;
}

struct WriteError {
    std::string message;
    std::string display() const { return message; }
};

// TOML integers are signed 64-bit: values of 2^63 or more fail with
// "out-of-range value for u64".
Result<Value, WriteError> unsigned_value(std::uint64_t number);

// The document text of `root`. Fails only for a text that is not valid UTF-8, which no TOML
// reader would accept back.
Result<std::string, WriteError> write_document(const Table& root);

// A TOML basic string with its quotes, escaping what TOML requires.
std::string quote_string(std::string_view text);

// The byte offset of the first byte that is not part of valid UTF-8, or none.
std::optional<std::size_t> invalid_utf8_offset(std::string_view text);
inline bool valid_utf8(std::string_view text) { return !invalid_utf8_offset(text); }

}  // namespace orvane::toml_out
