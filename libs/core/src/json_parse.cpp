// The checked parse: UTF-8 validation, then nlohmann's SAX parser feeding a DOM builder that
// enforces the depth allowance and the duplicate-key rule as the values arrive.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "json_document.hpp"
#include "orvane/core/json_reader.hpp"

namespace orvane::json {
namespace {

// The message of every failure when the caller asked for no description.
constexpr std::string_view kUndescribed = "invalid JSON";

bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and values above
// U+10FFFF included), or none.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char min_second = 0x80;
        unsigned char max_second = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) min_second = 0xA0;  // overlong
            if (lead == 0xED) max_second = 0x9F;  // UTF-16 surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) min_second = 0x90;  // overlong
            if (lead == 0xF4) max_second = 0x8F;  // above U+10FFFF
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= size) return i + k;
            const unsigned char next = data[i + k];
            const unsigned char low = k == 1 ? min_second : 0x80;
            const unsigned char high = k == 1 ? max_second : 0xBF;
            if (next < low || next > high) return i + k;
        }
        i += length;
    }
    return std::nullopt;
}

std::size_t skip_whitespace(std::string_view text, std::size_t at) {
    while (at < text.size() && is_json_whitespace(text[at])) ++at;
    return at;
}

bool is_digit(std::string_view text, std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

// End of the JSON number starting at `at`, which the parser has already accepted as one:
// -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
std::size_t number_end(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '-') ++at;
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else {
        while (is_digit(text, at)) ++at;
    }
    if (at < text.size() && text[at] == '.' && is_digit(text, at + 1)) {
        ++at;
        while (is_digit(text, at)) ++at;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (is_digit(text, exponent)) {
            at = exponent;
            while (is_digit(text, at)) ++at;
        }
    }
    return at;
}

// nlohmann reads its input through an iterator pair; this iterator also publishes how far the
// parser has read, so errors raised by our own checks can name a byte offset.
class ProgressIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ProgressIterator() = default;
    ProgressIterator(const char* position, const char** progress) : position_(position), progress_(progress) {}

    reference operator*() const { return *position_; }
    ProgressIterator& operator++() {
        ++position_;
        *progress_ = position_;
        return *this;
    }
    ProgressIterator operator++(int) {
        ProgressIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const ProgressIterator& a, const ProgressIterator& b) {
        return a.position_ == b.position_;
    }

private:
    const char* position_ = nullptr;
    const char** progress_ = nullptr;
};

// The literal ("null", "true" or "false") that `text` ends inside, when its last bytes are a
// proper beginning of one: the lexer calls input cut there an invalid literal, though nothing
// wrong has been read yet.
std::optional<std::string_view> literal_cut_at_end(std::string_view text) {
    for (const std::string_view literal : {std::string_view("null"), std::string_view("true"), std::string_view("false")}) {
        for (std::size_t length = literal.size() - 1; length > 0; --length) {
            if (text.ends_with(literal.substr(0, length))) return literal;
        }
    }
    return std::nullopt;
}

// nlohmann's message minus its prefix ("[json.exception...] parse error at line 1, column 4: ")
// and minus the echoed token, which can be long; the "expected ..." tail is kept.
std::string describe_parse_error(std::string_view what) {
    if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    const auto last_read = what.find("; last read: '");
    if (last_read == std::string_view::npos) return std::string(what);
    std::string text(what.substr(0, last_read));
    constexpr std::string_view kExpected = "'; expected ";
    if (const auto expected = what.rfind(kExpected); expected != std::string_view::npos && expected > last_read) {
        text += "; expected ";
        text += what.substr(expected + kExpected.size());
    }
    return text;
}

class DomBuilder {
public:
    DomBuilder(DocumentState& state, const ParseOptions& options, std::string_view input, const char* const* progress)
        : state_(state), options_(options), input_(input), progress_(progress) {}

    bool null() { return scalar(Value(nullptr)); }
    bool boolean(bool value) { return scalar(Value(value)); }
    bool number_integer(Value::number_integer_t value) { return scalar(Value(value), true); }
    bool number_unsigned(Value::number_unsigned_t value) { return scalar(Value(value), true); }
    bool number_float(Value::number_float_t value, const Value::string_t&) { return scalar(Value(value), true); }
    bool string(Value::string_t& value) { return scalar(Value(std::move(value))); }
    bool binary(Value::binary_t&) {
        // JSON text has no binary values; only the binary input formats produce them.
        error_ = Error{ErrorKind::Syntax, "invalid JSON: binary value"};
        return false;
    }

    bool start_object(std::size_t) { return open(Value::object()); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Value::string_t& key) {
        auto& object = stack_.back()->get_ref<Value::object_t&>();
        auto [slot, inserted] = object.try_emplace(key);
        if (!inserted) {
            if (options_.duplicate_keys == DuplicateKeys::Reject) {
                error_ = options_.describe_errors ? duplicate_field(key)
                                                  : Error{ErrorKind::DuplicateField, std::string(kUndescribed)};
                return false;
            }
            state_.note_repeated_key(object, key);
            slot->second = Value();
        }
        member_ = &slot->second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        if (!options_.describe_errors) {
            error_ = Error{failure.id == 406 ? ErrorKind::NumberOutOfRange
                           : root_end_       ? ErrorKind::TrailingCharacters
                                             : ErrorKind::Syntax,
                           std::string(kUndescribed)};
            return false;
        }
        // position counts the bytes read, the offending one included.
        const std::size_t offset = std::min(position == 0 ? 0 : position - 1, input_.size());
        if (failure.id == 406) {
            error_ = Error{ErrorKind::NumberOutOfRange, fmt::format("number out of range at byte {}", offset)};
        } else if (root_end_) {
            error_ = trailing_characters();
        } else if (const auto literal = cut_literal(offset, failure)) {
            error_ = Error{ErrorKind::Syntax,
                           fmt::format("invalid JSON at byte {}: syntax error while parsing value - unexpected end of "
                                       "input; expected {} literal",
                                       offset, *literal)};
        } else {
            error_ = Error{ErrorKind::Syntax,
                           fmt::format("invalid JSON at byte {}: {}", offset, describe_parse_error(failure.what()))};
        }
        return false;
    }

    // nlohmann's lexer takes a NUL byte for the end of the input, so the parse can succeed with
    // bytes still unread: only white space may follow the value.
    std::optional<Error> check_trailing_bytes() const {
        if (!root_end_) {
            return Error{ErrorKind::Syntax, std::string(options_.describe_errors ? "invalid JSON: no value" : kUndescribed)};
        }
        if (skip_whitespace(input_, *root_end_) < input_.size()) return trailing_characters();
        return std::nullopt;
    }

    Error take_error() {
        if (error_) return std::move(*error_);
        return Error{ErrorKind::Syntax, std::string(kUndescribed)};
    }

private:
    std::size_t bytes_read() const { return static_cast<std::size_t>(*progress_ - input_.data()); }

    // The literal the input ends inside, when the lexer gave up on a literal at the end of the
    // input.
    std::optional<std::string_view> cut_literal(std::size_t offset, const nlohmann::detail::exception& failure) const {
        if (offset != input_.size() || std::string_view(failure.what()).find("invalid literal") == std::string_view::npos) {
            return std::nullopt;
        }
        return literal_cut_at_end(input_);
    }

    Value* place(Value&& value) {
        if (stack_.empty()) {
            state_.root = std::move(value);
            return &state_.root;
        }
        Value& container = *stack_.back();
        if (container.is_array()) {
            auto& elements = container.get_ref<Value::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    Error trailing_characters() const {
        if (!options_.describe_errors) return Error{ErrorKind::TrailingCharacters, std::string(kUndescribed)};
        return Error{ErrorKind::TrailingCharacters,
                     fmt::format("trailing characters at byte {}", skip_whitespace(input_, *root_end_))};
    }

    bool scalar(Value&& value, bool is_number = false) {
        place(std::move(value));
        if (stack_.empty()) {
            // The lexer reads one byte past a number to see where it ends, so the bytes read do
            // not tell where a number at the top level ends; its own text does.
            root_end_ = is_number ? number_end(input_, skip_whitespace(input_, 0)) : bytes_read();
        }
        return true;
    }

    bool open(Value&& container) {
        if (stack_.size() + 1 >= options_.depth_allowance) {
            error_ = Error{ErrorKind::DepthLimit, options_.describe_errors
                                                      ? fmt::format("recursion limit exceeded at byte {}", bytes_read() - 1)
                                                      : std::string(kUndescribed)};
            return false;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        if (stack_.empty()) root_end_ = bytes_read();
        return true;
    }

    DocumentState& state_;
    const ParseOptions& options_;
    std::string_view input_;
    const char* const* progress_;
    // Containers being filled, innermost last. Elements of an array being filled never move
    // while one of their own children is open, so the pointers stay valid.
    std::vector<Value*> stack_;
    Value* member_ = nullptr;
    std::optional<std::size_t> root_end_;
    std::optional<Error> error_;
};

}  // namespace

void DocumentState::note_repeated_key(const Value::object_t& object, std::string_view key) {
    if (!is_repeated(object, key)) repeated_keys.emplace_back(&object, std::string(key));
}

bool DocumentState::is_repeated(const Value::object_t& object, std::string_view key) const {
    for (const auto& [owner, repeated] : repeated_keys) {
        if (owner == &object && repeated == key) return true;
    }
    return false;
}

std::string format_f64(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

Error duplicate_field(std::string_view key) {
    return Error{ErrorKind::DuplicateField, fmt::format("duplicate field `{}`", key)};
}

Error missing_field(std::string_view key) {
    return Error{ErrorKind::MissingField, fmt::format("missing field `{}`", key)};
}

Error custom_error(std::string message) { return Error{ErrorKind::Custom, std::move(message)}; }

Document::Document(std::unique_ptr<DocumentState> state) : state_(std::move(state)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const Value& Document::value() const { return state_->root; }

Node Document::root() const { return Node(&state_->root, state_.get()); }

Result<Document, Error> parse(std::string_view bytes, const ParseOptions& options) {
    const auto refuse = [&](ErrorKind kind, auto describe) {
        return fail(Error{kind, options.describe_errors ? std::string(describe()) : std::string(kUndescribed)});
    };
    if (bytes.size() > options.max_bytes) {
        return refuse(ErrorKind::InputTooLarge, [&] {
            return fmt::format("input too large: {} bytes, limit {}", bytes.size(), options.max_bytes);
        });
    }
    if (const auto bad = find_invalid_utf8(bytes)) {
        return refuse(ErrorKind::InvalidUtf8, [&] { return fmt::format("invalid UTF-8 at byte {}", *bad); });
    }
    // nlohmann skips a leading byte order mark; a JSON text must not start with one.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return refuse(ErrorKind::Syntax, [] { return "invalid JSON at byte 0: unexpected byte order mark"; });
    }

    auto state = std::make_unique<DocumentState>();
    const char* progress = bytes.data();
    DomBuilder builder(*state, options, bytes, &progress);
    const ProgressIterator first(bytes.data(), &progress);
    const ProgressIterator last(bytes.data() + bytes.size(), &progress);
    const bool parsed = Value::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                         /*strict=*/true, /*ignore_comments=*/false);
    if (!parsed) return fail(builder.take_error());
    if (auto trailing = builder.check_trailing_bytes()) return fail(std::move(*trailing));
    return Document(std::move(state));
}

}  // namespace orvane::json
