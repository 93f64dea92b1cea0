// Strict JSON reading for stored files and service answers: a checked parse into a document,
// then typed accessors whose error texts read like the rest of the program's decoding errors.
//
// A reader typically looks like this:
//
//     Result<Price, json::Error> read_price(json::Node node) {
//         const json::Object object = ORVANE_TRY(node.object("struct Price"));
//         Price price;
//         price.version = ORVANE_TRY(object.required_text("version"));
//         price.fx_version = ORVANE_TRY(object.optional_text("fx_version"));
//         price.amount_micro = ORVANE_TRY(object.required("amount_micro", &json::Node::i64));
//         return price;
//     }
//
//     auto document = ORVANE_TRY(json::parse(bytes, {.max_bytes = 1 << 20}));
//     return read_price(document.root());
//
// Keys that a reader never asks for are skipped whatever their values are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/core/result.hpp"

namespace orvane::json {

using Value = nlohmann::json;

enum class ErrorKind : std::uint8_t {
    InputTooLarge,
    InvalidUtf8,
    Syntax,              // malformed JSON, including a byte order mark and comments
    TrailingCharacters,  // something other than white space after the value
    DepthLimit,
    NumberOutOfRange,    // a number too large for a double, such as 1e400
    DuplicateField,      // "duplicate field `NAME`"
    MissingField,        // "missing field `NAME`"
    InvalidType,         // "invalid type: string \"x\", expected f64"
    InvalidValue,        // "invalid value: integer `-1`, expected u64"
    Custom,              // made by a record reader for its own checks
};

struct Error {
    ErrorKind kind = ErrorKind::Custom;
    std::string message;

    std::string display() const { return message; }
    friend bool operator==(const Error&, const Error&) = default;
};

Error duplicate_field(std::string_view key);
Error missing_field(std::string_view key);
Error custom_error(std::string message);

// What to do when one object holds the same key twice.
enum class DuplicateKeys : std::uint8_t {
    // Fail the parse at the second appearance with "duplicate field `KEY`" (stored records).
    Reject,
    // Keep the later value and remember the repetition: reading that key through Object then
    // fails with "duplicate field `KEY`", while keys nobody reads may repeat freely and
    // for_each_member sees the later value (service answers, whose maps let a later entry win).
    FailOnRead,
};

inline constexpr std::size_t kDefaultMaxBytes = 8u * 1024u * 1024u;
// Stored records and service answers both start from this allowance: 127 levels of nested
// arrays and objects read, the 128th fails.
inline constexpr std::size_t kDefaultDepthAllowance = 128;

struct ParseOptions {
    // Inputs longer than this are refused before any parsing.
    std::size_t max_bytes = kDefaultMaxBytes;
    // Opening the n-th nested array or object fails once n reaches this allowance.
    std::size_t depth_allowance = kDefaultDepthAllowance;
    DuplicateKeys duplicate_keys = DuplicateKeys::Reject;
    // Whether a failure's message says where and why the input went wrong. A reader that only
    // asks whether the text parsed (and drops the error) turns it off: a failure then keeps its
    // kind with the message "invalid JSON", and no text is formatted for it.
    bool describe_errors = true;
};

class Node;
class Object;
struct DocumentState;

// The shortest decimal that reads back as the same double, always with a fraction or an
// exponent ("12.0", "0.1", "1e+300"); "inf", "-inf" or "nan" for values JSON cannot hold.
std::string format_f64(double value);

// One parsed JSON text. Nodes and Objects borrow from it and must not outlive it; moving the
// document keeps them valid.
class Document {
public:
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    Node root() const;
    const Value& value() const;

private:
    friend Result<Document, Error> parse(std::string_view bytes, const ParseOptions& options);
    explicit Document(std::unique_ptr<DocumentState> state);
    std::unique_ptr<DocumentState> state_;
};

// Parses one complete JSON text: valid UTF-8, no byte order mark, no comments, one value with
// only white space around it, numbers kept as signed, unsigned or floating kinds as written.
// Errors name the byte offset (0-based) where the input went wrong.
Result<Document, Error> parse(std::string_view bytes, const ParseOptions& options = {});

template <class Read>
using ReadValue = typename std::invoke_result_t<Read, const Node&>::value_type;

// A borrowed view of one value inside a Document.
class Node {
public:
    // A node over a value that did not come from parse(): no repeated keys are known for it.
    static Node borrow(const Value& value);

    const Value& value() const { return *value_; }
    bool is_null() const { return value_->is_null(); }

    // How the value is named in error texts: string "x", integer `5`, floating point `1.5`,
    // boolean `true`, null, sequence, map.
    std::string describe() const;
    Error invalid_type(std::string_view expected) const;
    Error invalid_value(std::string_view expected) const;

    // Each fails with "invalid type: ..." naming the expected kind ("a string", "a boolean",
    // "f64", "i64", "u64", "u32") or "invalid value: ..." for an integer out of range.
    Result<std::string, Error> text() const;
    Result<std::string_view, Error> text_view() const;
    Result<bool, Error> boolean() const;
    // Any JSON number, integer or not.
    Result<double, Error> number() const;
    // Integers only: a number written with a fraction or an exponent fails even when whole.
    Result<std::int64_t, Error> i64() const;
    Result<std::uint64_t, Error> u64() const;
    Result<std::uint32_t, Error> u32() const;

    // `expected` names the record in the error, e.g. "struct Session".
    Result<Object, Error> object(std::string_view expected = "a map") const;

    // Number of elements of an array; fails with "invalid type: ..., expected a sequence".
    Result<std::size_t, Error> array_size() const;
    // The i-th element of an array whose size array_size() gave.
    Node element(std::size_t index) const;

    // Reads every element of an array with `read_element` (a callable taking a Node and returning
    // Result<T, Error>); the first element that fails fails the whole list.
    template <class Read>
    Result<std::vector<ReadValue<Read>>, Error> list(Read&& read_element) const {
        const std::size_t size = ORVANE_TRY(array_size());
        std::vector<ReadValue<Read>> items;
        items.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            items.push_back(ORVANE_TRY(std::invoke(read_element, element(i))));
        }
        return items;
    }

private:
    friend class Document;
    friend class Object;
    Node(const Value* value, const DocumentState* document) : value_(value), document_(document) {}

    const Value* value_;
    const DocumentState* document_;
};

// A borrowed view of one JSON object. Keys are matched exactly, letter case included.
class Object {
public:
    // The member named `key`, or none when absent. Fails with "duplicate field `KEY`" when the
    // input held the key twice in this object.
    Result<std::optional<Node>, Error> find(std::string_view key) const;

    // Present and read by `read` (any callable taking a Node, returning Result<T, Error>, such as
    // &Node::text); absent fails with "missing field `KEY`".
    template <class Read>
    Result<ReadValue<Read>, Error> required(std::string_view key, Read&& read) const {
        const std::optional<Node> node = ORVANE_TRY(find(key));
        if (!node) return fail(missing_field(key));
        return std::invoke(read, *node);
    }

    // Absent or null gives none; any other value must read.
    template <class Read>
    Result<std::optional<ReadValue<Read>>, Error> optional(std::string_view key, Read&& read) const {
        const std::optional<Node> node = ORVANE_TRY(find(key));
        if (!node || node->is_null()) return std::optional<ReadValue<Read>>{};
        return std::optional<ReadValue<Read>>(ORVANE_TRY(std::invoke(read, *node)));
    }

    // Absent gives `fallback`; a present value, null included, must read.
    template <class Read>
    Result<ReadValue<Read>, Error> value_or(std::string_view key, ReadValue<Read> fallback,
                                            Read&& read) const {
        const std::optional<Node> node = ORVANE_TRY(find(key));
        if (!node) return fallback;
        return std::invoke(read, *node);
    }

    Result<std::string, Error> required_text(std::string_view key) const;
    Result<std::optional<std::string>, Error> optional_text(std::string_view key) const;
    // Absent gives `fallback`; null fails like any other non-string.
    Result<std::string, Error> text_or(std::string_view key, std::string fallback) const;
    Result<bool, Error> required_bool(std::string_view key) const;
    Result<bool, Error> bool_or(std::string_view key, bool fallback) const;
    Result<std::optional<double>, Error> optional_number(std::string_view key) const;
    Result<std::int64_t, Error> required_i64(std::string_view key) const;
    Result<std::optional<std::int64_t>, Error> optional_i64(std::string_view key) const;
    Result<std::uint64_t, Error> required_u64(std::string_view key) const;
    Result<std::optional<std::uint64_t>, Error> optional_u64(std::string_view key) const;

    // An array read element by element; absent fails with "missing field `KEY`".
    template <class Read>
    Result<std::vector<ReadValue<Read>>, Error> required_list(std::string_view key,
                                                              Read&& read_element) const {
        const std::optional<Node> node = ORVANE_TRY(find(key));
        if (!node) return fail(missing_field(key));
        return node->list(std::forward<Read>(read_element));
    }

    // An array read element by element; absent gives an empty list, null fails.
    template <class Read>
    Result<std::vector<ReadValue<Read>>, Error> list_or_empty(std::string_view key,
                                                              Read&& read_element) const {
        const std::optional<Node> node = ORVANE_TRY(find(key));
        if (!node) return std::vector<ReadValue<Read>>{};
        return node->list(std::forward<Read>(read_element));
    }

    // Calls `visit(std::string_view key, Node value)` for every member in byte-wise ascending key
    // order, stopping at the first failure (visit returns Status<Error>). A key repeated in the
    // input appears once, with its later value.
    template <class Visit>
    Status<Error> for_each_member(Visit&& visit) const {
        for (const auto& [key, value] : object_->get_ref<const Value::object_t&>()) {
            ORVANE_TRY(std::invoke(visit, std::string_view(key), Node(&value, document_)));
        }
        return {};
    }

    std::size_t size() const { return object_->size(); }
    const Value& value() const { return *object_; }

private:
    friend class Node;
    Object(const Value* object, const DocumentState* document) : object_(object), document_(document) {}

    const Value* object_;
    const DocumentState* document_;
};

}  // namespace orvane::json
