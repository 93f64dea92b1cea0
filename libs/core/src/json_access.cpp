// Typed access to a parsed document, with decoding errors worded the way the rest of the
// program's records report them.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "json_document.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane::json {

// The node only points at the value, which must outlive it. With no document attached,
// Object::find() cannot detect repeated keys below this node.
Node Node::borrow(const Value& value) { return Node(&value, nullptr); }

// Gives the "found" half of an error message. Asking for text where the document holds true yields
// "invalid type: boolean `true`, expected a string".
std::string Node::describe() const {
    switch (value_->type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return value_->get<bool>() ? "boolean `true`" : "boolean `false`";
        case Value::value_t::string: return "string " + quoted_text(value_->get_ref<const std::string&>());
        case Value::value_t::number_integer: return fmt::format("integer `{}`", value_->get<std::int64_t>());
        case Value::value_t::number_unsigned: return fmt::format("integer `{}`", value_->get<std::uint64_t>());
        case Value::value_t::number_float: return fmt::format("floating point `{}`", format_f64(value_->get<double>()));
        case Value::value_t::array: return "sequence";
        case Value::value_t::object: return "map";
        case Value::value_t::binary: return "byte array";
        case Value::value_t::discarded: break;
    }
    return "discarded value";
}

Error Node::invalid_type(std::string_view expected) const {
    return Error{ErrorKind::InvalidType, fmt::format("invalid type: {}, expected {}", describe(), expected)};
}

// Used when the kind is right but the number does not fit; invalid_type() is for the wrong kind
// altogether.
Error Node::invalid_value(std::string_view expected) const {
    return Error{ErrorKind::InvalidValue, fmt::format("invalid value: {}, expected {}", describe(), expected)};
}

Result<std::string, Error> Node::text() const {
    if (!value_->is_string()) return fail(invalid_type("a string"));
    return value_->get_ref<const std::string&>();
}

// The view points into the stored string, so it is valid only while that value lives unchanged;
// text() returns a copy instead.
Result<std::string_view, Error> Node::text_view() const {
    if (!value_->is_string()) return fail(invalid_type("a string"));
    return std::string_view(value_->get_ref<const std::string&>());
}

Result<bool, Error> Node::boolean() const {
    if (!value_->is_boolean()) return fail(invalid_type("a boolean"));
    return value_->get<bool>();
}

// Integers are accepted too. Beyond 2^53 a double cannot hold each one exactly: 9007199254740993
// becomes 9007199254740992.
Result<double, Error> Node::number() const {
    if (!value_->is_number()) return fail(invalid_type("f64"));
    return value_->get<double>();
}

Result<std::int64_t, Error> Node::i64() const {
    // Unsigned must be tested first, because is_number_integer() is true for both integer kinds.
    // Otherwise 9223372036854775808, one past the largest i64, would skip the range check.
    if (value_->is_number_unsigned()) {
        const auto value = value_->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return fail(invalid_value("i64"));
        }
        return static_cast<std::int64_t>(value);
    }
    if (value_->is_number_integer()) return value_->get<std::int64_t>();
    // Floating-point values end here, even whole ones such as 1.0, because nothing is rounded or
    // converted.
    return fail(invalid_type("i64"));
}

Result<std::uint64_t, Error> Node::u64() const {
    // The full unsigned range passes, so 18446744073709551615 is valid here although i64() refuses
    // it.
    if (value_->is_number_unsigned()) return value_->get<std::uint64_t>();
    if (value_->is_number_integer()) {
        // Signed integers are negative here, except a zero written as "-0".
        const auto value = value_->get<std::int64_t>();
        if (value < 0) return fail(invalid_value("u64"));
        return static_cast<std::uint64_t>(value);
    }
    return fail(invalid_type("u64"));
}

Result<std::uint32_t, Error> Node::u32() const {
    // This lets both integer kinds through and stops the rest, so the errors below concern range
    // only: 4294967295 is accepted, while 4294967296 and -1 are invalid values.
    if (!value_->is_number_integer()) return fail(invalid_type("u32"));
    if (value_->is_number_unsigned()) {
        const auto value = value_->get<std::uint64_t>();
        if (value > std::numeric_limits<std::uint32_t>::max()) return fail(invalid_value("u32"));
        return static_cast<std::uint32_t>(value);
    }
    const auto value = value_->get<std::int64_t>();
    if (value < 0) return fail(invalid_value("u32"));
    return static_cast<std::uint32_t>(value);
}

// The caller supplies the expected wording, so the error can name the structure being decoded. The
// document pointer is passed on so that lookups in the object can still detect repeated keys.
Result<Object, Error> Node::object(std::string_view expected) const {
    if (!value_->is_object()) return fail(invalid_type(expected));
    return Object(value_, document_);
}

Result<std::size_t, Error> Node::array_size() const {
    if (!value_->is_array()) return fail(invalid_type("a sequence"));
    return value_->size();
}

// Call this only after array_size() has succeeded, with an index below that size; the index is not
// checked here.
Node Node::element(std::size_t index) const {
    return Node(&value_->get_ref<const Value::array_t&>()[index], document_);
}

// A missing key is a success holding an empty optional, so the caller decides whether absence is
// an error. A key present with a null value is found and gives a node.
Result<std::optional<Node>, Error> Object::find(std::string_view key) const {
    const auto& members = object_->get_ref<const Value::object_t&>();
    const auto found = members.find(key);
    if (found == members.end()) return std::optional<Node>{};
    // The member map holds one value per key, so repetition has to be asked of the document. The
    // error appears only when the repeated key is looked up, not for keys nobody reads.
    if (document_ != nullptr && document_->is_repeated(members, key)) return fail(duplicate_field(key));
    return std::optional<Node>(Node(&found->second, document_));
}

// This getter and those below pass a Node method as the converter, which keeps type checks, range
// checks and their wording in Node.
Result<std::string, Error> Object::required_text(std::string_view key) const { return required(key, &Node::text); }

Result<std::optional<std::string>, Error> Object::optional_text(std::string_view key) const {
    return optional(key, &Node::text);
}

Result<std::string, Error> Object::text_or(std::string_view key, std::string fallback) const {
    return value_or(key, std::move(fallback), &Node::text);
}

Result<bool, Error> Object::required_bool(std::string_view key) const { return required(key, &Node::boolean); }

Result<bool, Error> Object::bool_or(std::string_view key, bool fallback) const {
    return value_or(key, fallback, &Node::boolean);
}

// Conversion goes through Node::number, so a field written as 3 is accepted as well as 3.0.
Result<std::optional<double>, Error> Object::optional_number(std::string_view key) const {
    return optional(key, &Node::number);
}

Result<std::int64_t, Error> Object::required_i64(std::string_view key) const { return required(key, &Node::i64); }

Result<std::optional<std::int64_t>, Error> Object::optional_i64(std::string_view key) const {
    return optional(key, &Node::i64);
}

Result<std::uint64_t, Error> Object::required_u64(std::string_view key) const { return required(key, &Node::u64); }

// Uses the unsigned conversion, so a negative field is an invalid value here, while optional_i64()
// accepts it.
Result<std::optional<std::uint64_t>, Error> Object::optional_u64(std::string_view key) const {
    return optional(key, &Node::u64);
}

}  // namespace orvane::json
