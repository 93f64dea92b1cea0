// Binary Doubao replies through the codec's readers, and a run of replies (the input cut into
// pieces by a length byte) through the session reader's steps, which keep state between them.
// A reply over the WebSocket client's size cap ends the session as the socket's read fails.
#include "doubao_tasks.hpp"
#include "fuzz_support.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/providers/doubao_codec.hpp"
#include "session_tasks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    if (size > net::WsOptions{}.read_message_max) {
        net::NetError too_large;
        too_large.stage = net::NetStage::Read;
        too_large.kind = net::NetErrorKind::TooLarge;
        fuzz::check(detail::socket_end_event(too_large, false).ends_session(),
                    "a reply over the size cap ends the session");
        return 0;
    }
    const ByteView whole(data, size);
    (void)read_doubao_reply(whole, "secret");
    (void)doubao_reply_event(whole);
    (void)doubao_damaged_reply_event(whole);
    (void)doubao_reply_status(whole);
    (void)parse_doubao_usage(whole);
    (void)parse_doubao_subtitle(whole);
    (void)doubao_session_failed_text(whole, "secret");
    (void)protobuf_read_varint(whole);
    (void)protobuf_find_varint_field(whole, 1);
    (void)protobuf_find_bytes_field(whole, 2);
    const bool well_formed = protobuf_message_is_well_formed(whole);
    const auto fields = protobuf_decode_fields(whole);
    fuzz::check(fields.has_value() == well_formed, "decoding succeeds exactly for a well-formed message");

    detail::DoubaoReaderState state;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const ByteView reply(data + at + 1, length);
        if (auto event = detail::doubao_reader_step(state, reply, "secret")) {
            if (const auto* audio = std::get_if<ProviderEvent::Audio>(&event->value)) {
                const std::size_t bytes = audio->chunk.size_bytes();
                fuzz::check(bytes > 0 && bytes % 2 == 0, "speech comes in whole samples, never empty");
            }
        }
        at += 1 + length;
    }
    (void)detail::doubao_tts_diagnostics(state);
    return 0;
}
