/*
 * Turns parsed TOML nodes into checked values, or into a ReadError saying what was found, what was
 * expected and where. The sized integer readers narrow the result of integer after a range check.
 * Record puts keyed tables and positional arrays behind one lookup, find, which the field readers
 * in the header build on. tagged matches an enumeration against the caller's variant names, and
 * unit_variant turns that match into an index.
 */
#include "settings/toml_reading.hpp"

#include <limits>

#include <fmt/format.h>

namespace orvane::toml_in {
namespace {

std::string_view kind_name(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "string";
        case toml::node_type::integer: return "integer";
        case toml::node_type::floating_point: return "floating point";
        case toml::node_type::boolean: return "boolean";
        case toml::node_type::date: return "date";
        case toml::node_type::time: return "time";
        case toml::node_type::date_time: return "date-time";
        case toml::node_type::table: return "table";
        case toml::node_type::array: return "array";
        case toml::node_type::none: break;
    }
    return "nothing";
}

std::string at(const toml::node& node) {
    const std::string where = position(node);
    return where.empty() ? std::string() : " at " + where;
}

std::string join(std::initializer_list<std::string_view> names, std::string_view separator, bool backticks) {
    std::string out;
    for (const std::string_view name : names) {
        if (!out.empty()) out += separator;
        out += backticks ? fmt::format("`{}`", name) : std::string(name);
    }
    return out;
}

}  // namespace

std::string position(const toml::node& node) {
    const toml::source_position begin = node.source().begin;
    if (begin.line == 0) return {};
    return fmt::format("line {}, column {}", begin.line, begin.column);
}

ReadError invalid_type(const toml::node& node, std::string_view expected) {
    return ReadError{fmt::format("invalid type: {}, expected {}{}", kind_name(node), expected, at(node))};
}

ReadError invalid_value(const toml::node& node, std::string_view expected) {
    return ReadError{fmt::format("invalid value: {}, expected {}{}", kind_name(node), expected, at(node))};
}

Read<std::string> text(const toml::node& node) {
    if (const auto* value = node.as_string()) return value->get();
    return fail(invalid_type(node, "a string"));
}

Read<bool> boolean(const toml::node& node) {
    if (const auto* value = node.as_boolean()) return value->get();
    return fail(invalid_type(node, "a boolean"));
}

Read<std::int64_t> integer(const toml::node& node) {
    if (const auto* value = node.as_integer()) return value->get();
    return fail(invalid_type(node, "an integer"));
}

Read<std::uint8_t> u8(const toml::node& node) {
    const std::int64_t value = ORVANE_TRY(integer(node));
    // Checked on the signed 64-bit value before narrowing, as the cast alone would turn 256 into 0
    // and -1 into 255.
    if (value < 0 || value > 255) return fail(invalid_value(node, "u8"));
    return static_cast<std::uint8_t>(value);
}

Read<std::uint32_t> u32(const toml::node& node) {
    const std::int64_t value = ORVANE_TRY(integer(node));
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return fail(invalid_value(node, "u32"));
    return static_cast<std::uint32_t>(value);
}

Read<std::uint64_t> u64(const toml::node& node) {
    const std::int64_t value = ORVANE_TRY(integer(node));
    if (value < 0) return fail(invalid_value(node, "u64"));
    return static_cast<std::uint64_t>(value);
}

bool empty_body(const toml::node& node) {
    if (const auto* table = node.as_table()) return table->empty();
    if (const auto* array = node.as_array()) return array->empty();
    return false;
}

// Sets exactly one of the table and array pointers, which find and missing depend on. The record
// keeps pointers into the document and a view of `name`, so both must outlive it.
Read<Record> Record::open(const toml::node& node, std::string_view name, std::size_t field_count) {
    if (const auto* table = node.as_table()) return Record(&node, table, nullptr, name, field_count);
    if (const auto* array = node.as_array()) return Record(&node, nullptr, array, name, field_count);
    return fail(invalid_type(node, name));
}

Read<Record> Record::open_strict(const toml::node& node, std::string_view name,
                                 std::initializer_list<std::string_view> keys) {
    Record record = ORVANE_TRY(open(node, name, keys.size()));
    // Array elements have no names to compare, so the key check applies to tables alone.
    if (record.table_ == nullptr) return record;
    // Gathered over the whole table before failing: with a and b allowed, a table of a, x and y
    // reports "x, y" together. An absent allowed key is left to the field readers.
    std::string extra;
    for (const auto& [key, value] : *record.table_) {
        bool known = false;
        for (const std::string_view allowed : keys) known = known || key.str() == allowed;
        if (known) continue;
        if (!extra.empty()) extra += ", ";
        extra += key.str();
    }
    if (!extra.empty()) {
        return fail(ReadError{fmt::format("unexpected keys in table: {}, available keys: {}{}", extra,
                                          join(keys, ", ", false), at(node))});
    }
    return record;
}

// An array ignores the key and a table ignores the index, so callers must pass a pair that means
// the same field.
const toml::node* Record::find(std::size_t index, std::string_view key) const {
    if (table_ != nullptr) return table_->get(key);
    return index < array_->size() ? array_->get(index) : nullptr;
}

ReadError Record::missing(std::string_view key) const {
    // find gave nullptr, so the array is too short: asking for index 3 of 3 elements gives
    // "invalid length 3".
    if (array_ != nullptr) {
        return ReadError{fmt::format("invalid length {}, expected {} with {} element{}{}", array_->size(), name_,
                                     field_count_, field_count_ == 1 ? "" : "s", at(*node_))};
    }
    return ReadError{fmt::format("missing field `{}` in {}{}", key, name_, at(*node_))};
}

Read<Tagged> tagged(const toml::node& node, std::string_view enum_name,
                    std::initializer_list<std::string_view> variants) {
    const auto known = [&](std::string_view name) -> std::optional<std::string_view> {
        for (const std::string_view variant : variants) {
            // Gives back the caller's entry, not the document's text, so Tagged::name lives as
            // long as the characters behind `variants`.
            if (variant == name) return variant;
        }
        return std::nullopt;
    };
    const auto unknown = [&] {
        return ReadError{fmt::format("unknown variant of {}, expected one of {}{}", enum_name,
                                     join(variants, ", ", true), at(node))};
    };
    if (const auto* name = node.as_string()) {
        const auto variant = known(name->get());
        if (!variant) return fail(unknown());
        return Tagged{*variant, nullptr};
    }
    if (const auto* table = node.as_table()) {
        // One key must name the variant: two would be ambiguous, and an empty table fails here as
        // 0 keys.
        if (table->size() != 1) {
            return fail(
                ReadError{fmt::format("invalid value: a table of {} keys, expected enum {} as a table of one "
                                      "key{}",
                                      table->size(), enum_name, at(node))});
        }
        // The size is 1 by now, so the first pass returns; the loop just reaches that entry.
        for (auto&& [key, body] : *table) {
            const auto variant = known(key.str());
            if (!variant) return fail(unknown());
            return Tagged{*variant, &body};
        }
    }
    return fail(invalid_type(node, fmt::format("enum {}", enum_name)));
}

Read<std::size_t> unit_variant(const toml::node& node, std::string_view enum_name,
                               std::initializer_list<std::string_view> names) {
    const Tagged tag = ORVANE_TRY(tagged(node, enum_name, names));
    // The string form has no body and skips this test. `{ Name = {} }` passes; `{ Name = 1 }`
    // fails with the position of the body, not of the whole node.
    if (tag.body != nullptr && !empty_body(*tag.body)) {
        return fail(invalid_type(*tag.body, fmt::format("unit variant {}::{}", enum_name, tag.name)));
    }
    // tagged took the name from this same list, so the loop finds it: "B" among A, B, C gives 1.
    std::size_t index = 0;
    for (const std::string_view name : names) {
        if (name == tag.name) break;
        ++index;
    }
    return index;
}

}  // namespace orvane::toml_in
