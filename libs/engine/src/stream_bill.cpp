/*
 * Writes and reads the JSON members of a StreamBill. The member writer and the field reader work
 * on an object that their caller has opened, so the same members can stand alone through
 * write_stream_bill_json or share a larger object with other keys. Both sides spell out the key
 * names and must change together.
 */
#include "orvane/engine/stream_bill.hpp"

#include <iterator>

#include <fmt/format.h>

#include "json_write.hpp"

namespace orvane {

void write_stream_bill_members(std::string& out, const StreamBill& bill, std::size_t indent_level) {
    using json_write::append_key;
    using json_write::append_string;
    // The caller gives the level of the enclosing object's braces; members sit one deeper, so 0
    // puts them at level 1.
    const std::size_t level = indent_level + 1;
    append_key(out, level, "id");
    append_string(out, bill.id);
    out += ",\n";
    append_key(out, level, "direction");
    append_string(out, bill.direction);
    out += ",\n";
    append_key(out, level, "model");
    append_string(out, bill.model);
    out += ",\n";
    append_key(out, level, "started_at_ms");
    fmt::format_to(std::back_inserter(out), "{},\n", bill.started_at_ms);
    append_key(out, level, "ended_at_ms");
    fmt::format_to(std::back_inserter(out), "{},\n", bill.ended_at_ms);
    append_key(out, level, "connected_ms");
    fmt::format_to(std::back_inserter(out), "{},\n", bill.connected_ms);
    append_key(out, level, "tokens");
    // Absent tokens are written as null, as is an absent error below, so the set of keys stays the
    // same.
    if (bill.tokens) {
        write_token_usage_json(out, *bill.tokens, level);
    } else {
        out += "null";
    }
    out += ",\n";
    append_key(out, level, "finalized");
    out += bill.finalized ? "true" : "false";
    out += ",\n";
    // No comma or newline follows this last member: the caller adds a newline before its closing
    // brace or a comma before another key.
    append_key(out, level, "error");
    if (bill.error) {
        append_string(out, *bill.error);
    } else {
        out += "null";
    }
}

void write_stream_bill_json(std::string& out, const StreamBill& bill, std::size_t indent_level) {
    out += "{\n";
    write_stream_bill_members(out, bill, indent_level);
    out += '\n';
    json_write::append_indent(out, indent_level);
    out += '}';
}

Result<StreamBill, json::Error> read_stream_bill_fields(const json::Object& object) {
    StreamBill bill;
    bill.id = ORVANE_TRY(object.required_text("id"));
    bill.direction = ORVANE_TRY(object.required_text("direction"));
    bill.model = ORVANE_TRY(object.required_text("model"));
    bill.started_at_ms = ORVANE_TRY(object.required_u64("started_at_ms"));
    bill.ended_at_ms = ORVANE_TRY(object.required_u64("ended_at_ms"));
    bill.connected_ms = ORVANE_TRY(object.required_u64("connected_ms"));
    bill.tokens = ORVANE_TRY(object.optional("tokens", &read_token_usage));
    bill.finalized = ORVANE_TRY(object.required_bool("finalized"));
    bill.error = ORVANE_TRY(object.optional_text("error"));
    return bill;
}

}  // namespace orvane
