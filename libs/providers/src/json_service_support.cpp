/*
 * Turns the text of service messages into looked-up members and events, and answers an unsuitable
 * message with an empty optional. parse_json_message makes the object view that json_member and
 * json_text_member search; json_pointer takes its object steps through json_member, so a repeated
 * key ends a path just as an absent one does. Nothing is kept between calls: the handshake state
 * belongs to the caller, which passes the same variable for all frames of one connection.
 */
#include "json_service_support.hpp"

#include <charconv>

#include "session_tasks.hpp"
#include "orvane/core/base64.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane::detail {

std::optional<JsonMessage> parse_json_message(std::string_view text) {
    auto document = json_parse_value(text);
    // The kind is looked at first wherever a mismatch only means "none": the accessors' errors
    // are texts for a reader that reports them, and nobody reads them here.
    if (!document || !document->value().is_object()) return std::nullopt;
    auto object = document->root().object();
    if (!object) return std::nullopt;
    // Braces evaluate left to right, so the document has already moved when the view is copied;
    // the view must not depend on where the document object itself stood.
    return JsonMessage{std::move(*document), *object};
}

std::optional<json::Node> json_member(const json::Object& object, std::string_view key) {
    auto member = object.find(key);
    if (!member) return std::nullopt;
    return *member;
}

std::optional<std::string_view> json_text_member(const json::Object& object, std::string_view key) {
    const auto member = json_member(object, key);
    if (!member || !member->value().is_string()) return std::nullopt;
    auto text = member->text_view();
    if (!text) return std::nullopt;
    return *text;
}

std::optional<ProviderEvent> transcript_delta_event(const json::Object& message, bool translation) {
    const auto delta = json_text_member(message, "delta");
    if (!delta || delta->empty()) return std::nullopt;
    return ProviderEvent::transcript(std::string(*delta), translation, TranscriptPhase::Increment);
}

std::optional<json::Node> json_pointer(json::Node root, std::initializer_list<std::string_view> tokens) {
    json::Node node = root;
    for (const std::string_view token : tokens) {
        if (node.value().is_array()) {
            std::size_t index = 0;
            const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
            // from_chars stops at the first character that is no digit, so the end test refuses
            // "1a", which would otherwise count as 1. "-1" fails because the index is unsigned,
            // and a number too large for size_t fails with an error code.
            if (token.empty() || ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
            // "01" names no element: only the shortest spelling of an index does.
            if (token.size() > 1 && token.front() == '0') return std::nullopt;
            if (index >= node.value().size()) return std::nullopt;
            node = node.element(index);
            continue;
        }
        // A text, number or null has no members, so a path that goes on past one ends here.
        if (!node.value().is_object()) return std::nullopt;
        const auto object = node.object();
        if (!object) return std::nullopt;
        const auto member = json_member(*object, token);
        if (!member) return std::nullopt;
        node = *member;
    }
    return node;
}

std::string frame_text(net::WsMessage message) {
    if (message.is_text()) return std::move(message.data);
    return utf8::to_lossy(message.data);
}

std::string base64_between(std::string_view head, std::span<const std::uint8_t> pcm, std::string_view tail) {
    std::string text;
    text.reserve(head.size() + base64_encoded_size(pcm.size()) + tail.size());
    text.append(head);
    base64_encode_append(text, pcm);
    text.append(tail);
    return text;
}

std::optional<std::string> session_update_handshake_step(std::uint8_t& state, std::string_view text) {
    const auto type = json_type_field(text);
    if (!type) return std::nullopt;
    // Looked at before the state, so a refusal ends the handshake at whatever step it comes, and
    // the caller gets the whole message.
    if (*type == "error") return std::string(text);
    // A type counts only in its own state: "session.updated" while the state is 0 changes nothing,
    // and the caller goes on reading.
    if (state == 0 && *type == "session.created") state = 1;
    else if (state == 1 && *type == "session.updated") state = 2;
    return std::nullopt;
}

}  // namespace orvane::detail
