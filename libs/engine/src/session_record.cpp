/*
 * Turns a Session into indented JSON text and reads it back. The writer appends to one string,
 * with helpers for captions, bills and lists that leave whatever follows an item to their caller.
 * The reader parses with fixed options, then reads the root and from there the captions and bills;
 * the first error ends the whole read. The key names are written out on both sides, so a renamed
 * key must change in both.
 */
#include "orvane/engine/session_record.hpp"

#include <iterator>

#include <fmt/format.h>

#include "json_write.hpp"

namespace orvane {
namespace {

using json_write::append_indent;
using json_write::append_key;
using json_write::append_string;

// Ends with a comma, so it suits only members that have another after them.
void append_text_member(std::string& out, std::string_view key, std::string_view value) {
    append_key(out, 1, key);
    append_string(out, value);
    out += ",\n";
}

void append_caption(std::string& out, const Caption& caption) {
    append_indent(out, 2);
    out += "{\n";
    append_key(out, 3, "mine");
    out += caption.mine ? "true,\n" : "false,\n";
    append_key(out, 3, "original");
    append_string(out, caption.original);
    out += ",\n";
    append_key(out, 3, "translation");
    append_string(out, caption.translation);
    out += ",\n";
    append_key(out, 3, "elapsed_ms");
    fmt::format_to(std::back_inserter(out), "{}", caption.elapsed_ms);
    // An absent output leaves the key out instead of writing null. Its comma is written here
    // because elapsed_ms may be the last member; the newline after the branch ends whichever came
    // last.
    if (caption.output) {
        out += ",\n";
        append_key(out, 3, "output");
        fmt::format_to(std::back_inserter(out), "{}", *caption.output);
    }
    out += '\n';
    append_indent(out, 2);
    out += '}';
}

void append_bill(std::string& out, const ArchivedBill& bill) {
    append_indent(out, 2);
    out += "{\n";
    // Puts the bill's members straight into this object beside personal_api, not in a nested one,
    // and read_archived_bill_json reads them from there. Passing 2 places them at level 3; the
    // last comes without a comma, so one is added next.
    write_stream_bill_members(out, bill.bill, 2);
    out += ",\n";
    append_key(out, 3, "personal_api");
    out += bill.personal_api ? "true\n" : "false\n";
    append_indent(out, 2);
    out += '}';
}

template <class T, class Append>
void append_list(std::string& out, const std::vector<T>& items, Append append_item) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        append_item(out, items[i]);
        // With three items, 0 and 1 get a comma and 2 gets none, as JSON allows no trailing comma.
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    append_indent(out, 1);
    out += ']';
}

Result<UtcTime, json::Error> read_date_time(const json::Node& node) {
    const std::string_view text = ORVANE_TRY(node.text_view());
    const std::optional<UtcTime> time = parse_rfc3339(text);
    // Text that does not parse as a time becomes an error made by the node, and it fails the whole
    // session's read.
    if (!time) return fail(node.invalid_value("an RFC 3339 date-time"));
    return *time;
}

// An estimate that spares the string from regrowing: two bills and no captions give 1024 + 2 * 768
// = 2560 bytes. Longer output is still correct, since the string grows as needed.
std::size_t estimated_size(const Session& session) {
    std::size_t size = 1024;
    for (const Caption& caption : session.captions) size += caption.original.size() + caption.translation.size() + 128;
    return size + session.bills.size() * 768;
}

}  // namespace

std::string session_json(const Session& session) {
    std::string out;
    out.reserve(estimated_size(session));
    out += "{\n";
    append_text_member(out, "mode", session.mode);
    append_text_member(out, "source_code", session.source_code);
    append_text_member(out, "target_code", session.target_code);
    append_text_member(out, "listen_source_code", session.listen_source_code);
    append_text_member(out, "listen_target_code", session.listen_target_code);
    append_text_member(out, "id", session.id);
    append_text_member(out, "started_at", format_rfc3339(session.started_at));
    append_key(out, 1, "ended_at");
    // Unlike a caption's output, a missing end keeps its key and is written as null.
    if (session.ended_at) {
        append_string(out, format_rfc3339(*session.ended_at));
    } else {
        out += "null";
    }
    out += ",\n";
    append_text_member(out, "provider", session.provider);
    append_text_member(out, "direction", session.direction);
    append_key(out, 1, "captions");
    append_list(out, session.captions, append_caption);
    out += ",\n";
    append_key(out, 1, "bills");
    append_list(out, session.bills, append_bill);
    out += "\n}";
    return out;
}

json::ParseOptions session_parse_options() {
    return json::ParseOptions{.max_bytes = kMaxSessionFileBytes,
                              .depth_allowance = json::kDefaultDepthAllowance,
                              .duplicate_keys = json::DuplicateKeys::FailOnRead};
}

Result<Caption, json::Error> read_caption_json(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct Caption"));
    Caption caption;
    caption.mine = ORVANE_TRY(object.required_bool("mine"));
    caption.original = ORVANE_TRY(object.required_text("original"));
    caption.translation = ORVANE_TRY(object.required_text("translation"));
    caption.elapsed_ms = ORVANE_TRY(object.required_u64("elapsed_ms"));
    caption.output = ORVANE_TRY(object.optional_u64("output"));
    return caption;
}

Result<ArchivedBill, json::Error> read_archived_bill_json(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct ArchivedBill"));
    ArchivedBill bill;
    // A bill without this key reads as false instead of failing.
    bill.personal_api = ORVANE_TRY(object.bool_or("personal_api", false));
    bill.bill = ORVANE_TRY(read_stream_bill_fields(object));
    return bill;
}

Result<Session, json::Error> read_session(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct Session"));
    Session session;
    // These five fall back to empty text when absent, and bills to an empty list. The id,
    // started_at, provider, direction and captions are required, so a session lacking one of them
    // does not load.
    session.mode = ORVANE_TRY(object.text_or("mode", {}));
    session.source_code = ORVANE_TRY(object.text_or("source_code", {}));
    session.target_code = ORVANE_TRY(object.text_or("target_code", {}));
    session.listen_source_code = ORVANE_TRY(object.text_or("listen_source_code", {}));
    session.listen_target_code = ORVANE_TRY(object.text_or("listen_target_code", {}));
    session.id = ORVANE_TRY(object.required_text("id"));
    session.started_at = ORVANE_TRY(object.required("started_at", &read_date_time));
    session.ended_at = ORVANE_TRY(object.optional("ended_at", &read_date_time));
    session.provider = ORVANE_TRY(object.required_text("provider"));
    session.direction = ORVANE_TRY(object.required_text("direction"));
    session.captions = ORVANE_TRY(object.required_list("captions", &read_caption_json));
    session.bills = ORVANE_TRY(object.list_or_empty("bills", &read_archived_bill_json));
    return session;
}

Result<Session, json::Error> read_session_json(std::string_view bytes) {
    const json::Document document = ORVANE_TRY(json::parse(bytes, session_parse_options()));
    return read_session(document.root());
}

}  // namespace orvane
