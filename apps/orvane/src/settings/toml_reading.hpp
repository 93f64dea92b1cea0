// Strict reading of TOML values into our records: typed value readers, records given as a table
// (read by key) or as an array (read by position), and the one-key tagged form of enumerations.
// Error texts name the expected kind, the key and the position, never a text value read from
// the file.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <toml++/toml.h>

#include "orvane/core/result.hpp"
#include "settings/toml_read_error.hpp"

namespace orvane::toml_in {

template <class T>
using Read = Result<T, ReadError>;

template <class F>
using ReadValue = typename std::invoke_result_t<F, const toml::node&>::value_type;

// "line 3, column 5" where the node came from a parse; empty otherwise.
std::string position(const toml::node& node);

ReadError invalid_type(const toml::node& node, std::string_view expected);
ReadError invalid_value(const toml::node& node, std::string_view expected);

Read<std::string> text(const toml::node& node);
Read<bool> boolean(const toml::node& node);
Read<std::int64_t> integer(const toml::node& node);
Read<std::uint8_t> u8(const toml::node& node);
Read<std::uint32_t> u32(const toml::node& node);
// 0 to 2^63 - 1: every non-negative TOML integer.
Read<std::uint64_t> u64(const toml::node& node);

// True for an empty table or an empty array: the body of a variant without data.
bool empty_body(const toml::node& node);

// A record given as a table, read by key, or as an array of its fields in order.
class Record {
public:
    // Fails for any other kind of value with "invalid type: ..., expected <name>", e.g.
    // "struct QwenClonedVoice". `field_count` only shapes the positional length error.
    static Read<Record> open(const toml::node& node, std::string_view name, std::size_t field_count);
    // As open, but a table may hold only `keys`; another key fails with
    // "unexpected keys in table: <extra keys>, available keys: <keys>".
    static Read<Record> open_strict(const toml::node& node, std::string_view name,
                                    std::initializer_list<std::string_view> keys);

    bool positional() const { return array_ != nullptr; }
    const toml::node& node() const { return *node_; }

    // The field's node, or nullptr when absent (past the end of an array).
    const toml::node* find(std::size_t index, std::string_view key) const;

    // Absent fails: "missing field `key`", or for an array that ends too soon
    // "invalid length N, expected <name> with <field_count> elements".
    template <class F>
    Read<ReadValue<F>> required(std::size_t index, std::string_view key, F&& read) const {
        const toml::node* field = find(index, key);
        if (field == nullptr) return fail(missing(key));
        return std::invoke(read, *field);
    }

    // A table may leave the key out (none); an array must still hold the element.
    template <class F>
    Read<std::optional<ReadValue<F>>> optional(std::size_t index, std::string_view key, F&& read) const {
        const toml::node* field = find(index, key);
        if (field == nullptr) {
            if (positional()) return fail(missing(key));
            return std::optional<ReadValue<F>>{};
        }
        return std::optional<ReadValue<F>>(ORVANE_TRY(std::invoke(read, *field)));
    }

    // Absent in either form gives `fallback`.
    template <class F>
    Read<ReadValue<F>> value_or(std::size_t index, std::string_view key, ReadValue<F> fallback, F&& read) const {
        const toml::node* field = find(index, key);
        if (field == nullptr) return fallback;
        return std::invoke(read, *field);
    }

private:
    Record(const toml::node* node, const toml::table* table, const toml::array* array, std::string_view name,
           std::size_t field_count)
        : node_(node), table_(table), array_(array), name_(name), field_count_(field_count) {}
    ReadError missing(std::string_view key) const;

    const toml::node* node_;
    const toml::table* table_;
    const toml::array* array_;
    std::string_view name_;
    std::size_t field_count_;
};

// A list: an array (inline or of tables) whose every element reads; the first failure fails it.
template <class F>
Read<std::vector<ReadValue<F>>> list(const toml::node& node, F&& read_element) {
    const toml::array* array = node.as_array();
    if (array == nullptr) return fail(invalid_type(node, "a sequence"));
    std::vector<ReadValue<F>> items;
    items.reserve(array->size());
    for (const toml::node& element : *array) items.push_back(ORVANE_TRY(std::invoke(read_element, element)));
    return items;
}

// The one-key form of an enumeration: a string naming the variant (body none), or a table with
// exactly one key, the variant's name, holding the variant's body.
struct Tagged {
    std::string_view name;
    const toml::node* body = nullptr;
};
Read<Tagged> tagged(const toml::node& node, std::string_view enum_name,
                    std::initializer_list<std::string_view> variants);

// A variant without data: named by a string, or tagged with an empty table or array as body.
// `names` are the variant names in declaration order; the result is the index.
Read<std::size_t> unit_variant(const toml::node& node, std::string_view enum_name,
                               std::initializer_list<std::string_view> names);

}  // namespace orvane::toml_in
