/*
 * Turns a tree of Values into TOML text, and holds the string quoting and UTF-8 check this needs.
 * write_document hands the root to Writer::body, which writes plain entries and then calls section
 * for each nested table; section writes a header where one is needed and calls body again with the
 * longer path. All of these calls append to the one buffer out_, so the order of calls is the
 * order of the text.
 */
#include "settings/toml_writer.hpp"

#include <limits>

#include <fmt/format.h>

namespace orvane::toml_out {
namespace {

bool is_table(const Value& value) { return std::holds_alternative<Table>(value.data); }

// A non-empty array whose every element is a table is written as an array of tables.
bool is_array_of_tables(const Value& value) {
    const Array* array = std::get_if<Array>(&value.data);
    // An empty array has no element to carry a [[path]] header, so treated as a section its key
    // would vanish from the output.
    if (array == nullptr || array->items.empty()) return false;
    for (const Value& item : array->items) {
        if (!is_table(item)) return false;
    }
    return true;
}

bool is_section(const Value& value) { return is_table(value) || is_array_of_tables(value); }

bool bare_key_ok(std::string_view key) {
    // An empty key is legal in TOML only in quotes. A key such as a.b needs them too, since a bare
    // dot would split it into two nested keys.
    if (key.empty()) return false;
    for (const char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string key_text(std::string_view key) { return bare_key_ok(key) ? std::string(key) : quote_string(key); }

std::string join_path(std::string_view path, std::string_view key) {
    // `path` is already in written form, so only the new key is quoted: venue and a.b give
    // venue."a.b".
    return path.empty() ? key_text(key) : std::string(path) + "." + key_text(key);
}

class Writer {
public:
    Status<WriteError> body(std::string_view path, const Table& table) {
        // Plain entries need a pass of their own before any section: once a sub-table's header is
        // out, a following `key = value` line would belong to that sub-table.
        for (const Entry& entry : table.entries) {
            if (is_section(entry.value)) continue;
            out_ += key_text(entry.key);
            out_ += " = ";
            ORVANE_TRY(inline_value(entry.value));
            out_ += '\n';
        }
        for (const Entry& entry : table.entries) {
            const std::string sub_path = join_path(path, entry.key);
            if (const Table* sub = std::get_if<Table>(&entry.value.data)) {
                ORVANE_TRY(section(sub_path, *sub, false));
            } else if (is_array_of_tables(entry.value)) {
                for (const Value& item : std::get<Array>(entry.value.data).items) {
                    ORVANE_TRY(section(sub_path, std::get<Table>(item.data), true));
                }
            }
        }
        return {};
    }

    std::string take() { return std::move(out_); }

private:
    Status<WriteError> section(const std::string& path, const Table& table, bool array_element) {
        // An empty table counts as having plain content, so it gets its header; without one,
        // nothing in the text would show that it exists.
        bool has_plain = table.entries.empty();
        for (const Entry& entry : table.entries) {
            if (!is_section(entry.value)) has_plain = true;
        }
        // Each array element needs its own [[path]], as that header starts a new element. A table
        // a holding only table b is skipped, because [a.b] already implies a.
        if (array_element || has_plain) {
            if (!out_.empty()) out_ += '\n';
            out_ += array_element ? "[[" + path + "]]\n" : "[" + path + "]\n";
        }
        return body(path, table);
    }

    Status<WriteError> inline_value(const Value& value) {
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            if (!valid_utf8(*text)) return fail(WriteError{"text is not valid UTF-8"});
            out_ += quote_string(*text);
        } else if (const auto* number = std::get_if<std::int64_t>(&value.data)) {
            out_ += fmt::format("{}", *number);
        } else if (const auto* flag = std::get_if<bool>(&value.data)) {
            out_ += *flag ? "true" : "false";
        } else if (const auto* array = std::get_if<Array>(&value.data)) {
            out_ += '[';
            for (std::size_t i = 0; i < array->items.size(); ++i) {
                if (i > 0) out_ += ", ";
                ORVANE_TRY(inline_value(array->items[i]));
            }
            out_ += ']';
        } else {
            // Tables get here only from inside an array that is not purely tables, since body
            // sends the others to section: 1 and a table of a = 2 give `[1, { a = 2 }]`.
            const Table& table = std::get<Table>(value.data);
            out_ += '{';
            for (std::size_t i = 0; i < table.entries.size(); ++i) {
                out_ += i > 0 ? ", " : " ";
                out_ += key_text(table.entries[i].key);
                out_ += " = ";
                ORVANE_TRY(inline_value(table.entries[i].value));
            }
            out_ += table.entries.empty() ? "}" : " }";
        }
        return {};
    }

    std::string out_;
};

}  // namespace

Result<Value, WriteError> unsigned_value(std::uint64_t number) {
    // Compared as unsigned before the cast, so a number too large for the signed type is refused
    // rather than turned negative.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(WriteError{"out-of-range value for u64"});
    }
    return Value(static_cast<std::int64_t>(number));
}

Result<std::string, WriteError> write_document(const Table& root) {
    Writer writer;
    ORVANE_TRY(writer.body("", root));
    return writer.take();
}

std::string quote_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed; without this cast, bytes from 0x80 up could look smaller than 0x20
        // and be escaped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += fmt::format("\\u{:04X}", byte);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::optional<std::size_t> invalid_utf8_offset(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xe0) == 0xc0) {
            length = 2;
            code = b0 & 0x1f;
        } else if ((b0 & 0xf0) == 0xe0) {
            length = 3;
            code = b0 & 0x0f;
        } else if ((b0 & 0xf8) == 0xf0) {
            length = 4;
            code = b0 & 0x07;
        } else {
            return i;
        }
        // Must come before the loop below, which would otherwise read past the end of a cut-off
        // sequence.
        if (i + length > text.size()) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) return i;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            code = (code << 6) | (b & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // C0 80 decodes to 0, below the two-byte minimum 0x80, and ED A0 80 to the surrogate
        // 0xD800; both report the offset of their first byte.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return i;
        i += length;
    }
    return std::nullopt;
}

}  // namespace orvane::toml_out
