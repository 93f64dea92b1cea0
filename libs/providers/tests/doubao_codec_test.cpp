/*
 * Checks the codec's varint and field readers, its Doubao request builders and its reply decoders
 * against hand-written bytes. Msg builds replies field by field; its varints come from
 * protobuf_append_varint, which the first varint test pins to literal bytes. Requests are compared
 * with exact byte strings and then read back through protobuf_decode_fields. The reply decoders
 * run over tables of good and odd messages, then over truncated, malformed and randomly damaged
 * frames. The sweeps rest on one rule: a frame that is not well formed as a whole yields no reply,
 * event, status, usage or subtitle, even if its first fields are intact.
 */
#include "orvane/providers/doubao_codec.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// ---- Helpers ----------------------------------------------------------------------------------

// "10 C8 01" -> {0x10, 0xC8, 0x01}.
Bytes hex(std::string_view text) {
    // Digits are paired across spaces, so "1 0" reads the same as "10". A single digit left at the
    // end is dropped without a report, so literals need an even number of digits.
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        // The input is not checked: it may hold hex digits and spaces only. Setting bit 0x20 folds
        // upper case to lower, so 'C' and 'c' both give 12.
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
        if (++digits == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

// Printed form of bytes, so a failed comparison shows the whole message.
std::string to_hex(ByteView bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        out += fmt::format("{:02X}", bytes[i]);
    }
    return out;
}

// Copies the bytes as they are, so UTF-8 text passes through too: "你好" becomes six bytes, and a
// length written for it counts bytes, not characters.
Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The view does not own the bytes. Passing a temporary, as in view(hex(...)), is fine only within
// the same full expression; a view kept in a variable needs a named Bytes that outlives it.
ByteView view(const Bytes& bytes) { return ByteView(bytes); }

// Builds the string from the whole range, so a NUL byte stays in the text instead of ending it.
std::string text_of(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// A protocol-buffers message written field by field, as the service would write its replies.
struct Msg {
    // The fields written so far, with no length in front. An outer length exists only once
    // message() nests these bytes in another Msg.
    Bytes bytes;

    // Packs the field number above the three wire type bits: field 14 with wire type 2 gives 14 *
    // 8 + 2 = 114, the byte 72. Calling it without writing a value afterwards leaves a cut
    // message.
    Msg& key(std::uint64_t field, std::uint8_t wire_type) {
        protobuf_append_varint(bytes, field << 3 | wire_type);
        return *this;
    }
    Msg& varint(std::uint64_t field, std::uint64_t value) {
        key(field, 0);
        protobuf_append_varint(bytes, value);
        return *this;
    }
    // Wire type 2: key, byte count, content. An empty content still writes the key and a zero
    // length, so the field is present but empty. The content must not be a view of this same
    // message, because appending may move its buffer.
    Msg& data(std::uint64_t field, ByteView content) {
        key(field, 2);
        protobuf_append_varint(bytes, content.size());
        bytes.insert(bytes.end(), content.begin(), content.end());
        return *this;
    }
    // The temporary from ascii() lives until data() has returned, and data() copies it, so the
    // view never outlasts its bytes.
    Msg& text(std::uint64_t field, std::string_view content) { return data(field, view(ascii(content))); }
    // Copies the inner bytes at this moment; fields added to the inner message later do not show
    // up here.
    Msg& message(std::uint64_t field, const Msg& inner) { return data(field, view(inner.bytes)); }
    Msg& fixed32(std::uint64_t field, std::uint32_t value) {
        key(field, 5);
        // Lowest byte first, whatever the byte order of the host: 0x11223344 is written as 44 33
        // 22 11.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Sends the bit pattern of the float, not a rounded integer: 7.0f is 0x40E00000 and goes out
    // as 00 00 E0 40. NaN, infinity and negative zero therefore reach the decoder unchanged.
    Msg& f32(std::uint64_t field, float value) { return fixed32(field, std::bit_cast<std::uint32_t>(value)); }
    Msg& fixed64(std::uint64_t field, std::uint64_t value) {
        key(field, 1);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Appends without key or length, which lets a test put broken bytes inside a message: 0A 05 61
    // announces five bytes of content and holds one.
    Msg& raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// The chained calls return a reference to the temporary Msg; returning by value copies it before
// the temporary is destroyed. The name goes in field 1 and the value in field 2 as a fixed32
// float.
Msg usage_entry(std::string_view name, float value) { return Msg().text(1, name).f32(2, value); }

// Nests three levels: each entry is a field 1 of the table, the table is field 5 of the meta, and
// the meta is field 1 of the reply, followed by event 154. Entries keep their order and repeated
// names are kept, so tests can check how duplicates are added up.
Bytes usage_reply(std::initializer_list<Msg> entries) {
    Msg table;
    for (const Msg& entry : entries) table.message(1, entry);
    return Msg().message(1, Msg().message(5, table)).varint(2, 154).bytes;
}

// Status and message sit inside the meta as fields 3 and 4, not at the top level. failed_reply(7,
// "m") gives 0A 05 18 07 22 01 6D 10 99 01: a five-byte meta, then event 153.
Bytes failed_reply(std::uint64_t status, std::string_view message) {
    return Msg().message(1, Msg().varint(3, status).text(4, message)).varint(2, 153).bytes;
}

// The text is field 4 of the reply itself, next to an empty meta. An empty text is still written
// as 22 00, which differs from leaving field 4 out.
Bytes subtitle_reply(std::uint64_t event, std::string_view text) {
    return Msg().message(1, Msg()).varint(2, event).text(4, text).bytes;
}

// Event 352 with the audio in top-level field 3. For the audio 01 02 the reply is 0A 00 10 E0 02
// 1A 02 01 02.
Bytes speech_reply(const Bytes& pcm) { return Msg().message(1, Msg()).varint(2, 352).data(3, view(pcm)).bytes; }

// Offsets at which a top-level field ends (0 included): the only lengths at which a prefix of
// `message` is itself a well-formed message. Found with the varint reader alone.
std::set<std::size_t> field_ends(ByteView message) {
    // Zero counts because an empty message is well formed. For subtitle_reply(655, "hello") the
    // result is 0, 2, 5 and 12: two bytes of empty meta, three of event, seven of text.
    std::set<std::size_t> ends = {0};
    std::size_t at = 0;
    while (at < message.size()) {
        const auto key = protobuf_read_varint(message.subspan(at));
        // The ASSERT macros return from the function without a value and so cannot be used in one
        // that returns a set. The failure is recorded here and the next line leaves by hand.
        if (!key) ADD_FAILURE() << "not a message: " << to_hex(message);
        if (!key) return ends;
        at += key->length;
        // Past the key, lengths and values are used without a check, so the message must already
        // be known to be well formed. The callers pass frames that were checked first or that Msg
        // has just built.
        switch (key->value & 7) {
            case 0: at += protobuf_read_varint(message.subspan(at))->length; break;
            case 1: at += 8; break;
            case 2: {
                const auto length = protobuf_read_varint(message.subspan(at));
                // Skips the bytes of the length itself as well as the content: for 22 05 and five
                // letters, the key takes one byte and this step adds 1 + 5.
                at += length->length + length->value;
                break;
            }
            case 5: at += 4; break;
            default: ADD_FAILURE() << "unexpected wire type"; return ends;
        }
        ends.insert(at);
    }
    return ends;
}

std::vector<ProtobufField> fields_of(ByteView message) {
    // A message that does not decode is reported and becomes an empty list, so callers see the
    // wrong field numbers instead of reading an empty optional. Byte values in the result are
    // views into the message, which must stay alive while they are used.
    auto fields = protobuf_decode_fields(message);
    EXPECT_TRUE(fields.has_value()) << to_hex(message);
    return fields.value_or(std::vector<ProtobufField>{});
}

// Keeps wire order and repeats, so comparing the numbers checks the order in which an encoder
// writes its fields as well as their presence.
std::vector<std::uint64_t> numbers_of(const std::vector<ProtobufField>& fields) {
    std::vector<std::uint64_t> numbers;
    for (const ProtobufField& field : fields) numbers.push_back(field.number);
    return numbers;
}

// A wrong value kind fails the test but returns 0, so the caller goes on and reports its other
// mismatches as well.
std::uint64_t varint_of(const ProtobufField& field) {
    const auto* value = std::get_if<ProtobufVarint>(&field.value);
    EXPECT_NE(value, nullptr) << "field " << field.number << " is not a varint";
    return value ? value->value : 0;
}

// Returns a view into the message the field was decoded from. A wrong value kind fails the test
// and gives an empty view.
ByteView bytes_of(const ProtobufField& field) {
    const auto* value = std::get_if<ProtobufBytes>(&field.value);
    EXPECT_NE(value, nullptr) << "field " << field.number << " is not length-delimited";
    return value ? value->value : ByteView{};
}

// A short printable name of a decoded reply, for comparisons and failure messages.
std::string describe(const std::optional<DoubaoReply>& reply) {
    // "none" stands for no reply at all. It differs from "usage unavailable", which is a usage
    // reply whose numbers could not be read; the truncation tests depend on that difference.
    if (!reply) return "none";
    // std::visit needs an overload for each alternative of the reply, so adding a new kind of
    // reply stops this from compiling until it has a printed form.
    struct Describe {
        std::string operator()(const doubao_reply::SessionStarted&) const { return "started"; }
        std::string operator()(const doubao_reply::SessionFinished&) const { return "finished"; }
        std::string operator()(const doubao_reply::SessionFailed& failed) const { return "failed: " + failed.text; }
        std::string operator()(const doubao_reply::Usage& usage) const {
            // The event was recognised but its table was missing or refused, so the optional
            // inside the reply is empty and must not be read.
            if (!usage.usage) return "usage unavailable";
            return "usage " + token_usage_json_compact(*usage.usage);
        }
        std::string operator()(const doubao_reply::TranslatedSpeech& speech) const {
            return "speech " + to_hex(speech.pcm);
        }
        std::string operator()(const DoubaoSubtitle& subtitle) const {
            return fmt::format("subtitle {} phase {} '{}'", subtitle.translation ? "translation" : "source",
                               subtitle.phase, subtitle.text);
        }
    };
    return std::visit(Describe{}, *reply);
}

// 36 characters long, which is where the length byte 24 comes from in the byte-exact start
// request.
constexpr std::string_view kSessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The audio format without audio, twelve bytes: field 4 is "pcm", field 7 is 16000 (80 7D, as 125
// * 128), field 8 is 16 and field 9 is 1. The start request carries it twice, and an audio request
// puts it in front of the audio.
const Bytes kFormat = hex("22 03 70 63 6D 38 80 7D 40 10 48 01");

// ---- Varints ----------------------------------------------------------------------------------

TEST(ProtobufVarint, EncoderWritesTheShortestForm) {
    struct Case {
        std::uint64_t value;
        const char* expected;
    };
    // Seven bits per byte, lowest group first, with the high bit set on each byte but the last.
    // 200 is C8 01: its low seven bits are 48, plus 80 for "more follows", then 1. The cases sit
    // on both sides of 127/128 and 16383/16384, where the encoding grows by a byte. Bit 63 needs a
    // tenth byte, since nine bytes hold 63 bits.
    const Case cases[] = {
        {0, "00"},         {1, "01"},       {127, "7F"},         {128, "80 01"},
        {200, "C8 01"},    {2560, "80 14"}, {16000, "80 7D"},    {16383, "FF 7F"},
        {16384, "80 80 01"},
        {std::uint64_t{1} << 63, "80 80 80 80 80 80 80 80 80 01"},
        {std::numeric_limits<std::uint64_t>::max(), "FF FF FF FF FF FF FF FF FF 01"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, as the loop body would otherwise report the same
        // place for each row.
        SCOPED_TRACE(c.value);
        Bytes out;
        protobuf_append_varint(out, c.value);
        EXPECT_EQ(to_hex(view(out)), c.expected);
        const auto read = protobuf_read_varint(view(out));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->value, c.value);
        EXPECT_EQ(read->length, out.size());
    }
}

TEST(ProtobufVarint, RoundTripsEveryBitLengthAndItsNeighbours) {
    for (int bits = 0; bits <= 64; ++bits) {
        // Shifting a 64-bit value by 64 is undefined in C++, so the full width is written as all
        // ones instead.
        const std::uint64_t top = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        // Seven bits give 127, 128 and 126, which cross from one byte to two. At the ends the
        // unsigned arithmetic wraps, as C++ defines: zero bits makes top - 1 the largest value,
        // and 64 bits makes top + 1 zero.
        for (const std::uint64_t value : {top, top + 1, top - 1}) {
            SCOPED_TRACE(value);
            Bytes out = {0xAA};  // appended, not overwritten
            protobuf_append_varint(out, value);
            out.push_back(0x99);  // bytes after the varint are not read
            const auto read = protobuf_read_varint(view(out).subspan(1));
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->value, value);
            // The two extra bytes, AA in front and 99 behind, do not belong to the varint.
            EXPECT_EQ(read->length, out.size() - 2);
        }
    }
}

// The reader accepts at most ten bytes, and the tenth may only supply bit 63. It does accept forms
// longer than needed: 80 00 reads as 0 with length 2, so a decoded length may exceed what the
// encoder would have written for that value.
TEST(ProtobufVarint, ReaderRefusesEmptyCutAndTooLongVarints) {
    struct Case {
        const char* name;
        const char* bytes;
        std::optional<std::uint64_t> value;
        std::size_t length;
    };
    const Case cases[] = {
        {"empty", "", std::nullopt, 0},
        {"lone continuation byte", "80", std::nullopt, 0},
        {"cut after nine bytes", "FF FF FF FF FF FF FF FF FF", std::nullopt, 0},
        {"tenth byte 01 supplies bit 63", "80 80 80 80 80 80 80 80 80 01", std::uint64_t{1} << 63, 10},
        {"tenth byte 00 is accepted", "FF 80 80 80 80 80 80 80 80 00", 0x7F, 10},
        {"tenth byte 02 would not fit", "80 80 80 80 80 80 80 80 80 02", std::nullopt, 0},
        {"eleven bytes", "80 80 80 80 80 80 80 80 80 81 00", std::nullopt, 0},
        {"redundant zero group", "80 00", 0, 2},
        {"stops at the first clear high bit", "05 80", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = hex(c.bytes);
        const auto read = protobuf_read_varint(view(bytes));
        // Fatal, so that a row expecting refusal but getting a value, or the reverse, stops before
        // the optionals are read. Rows where both are empty are finished at this point.
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (!read) continue;
        EXPECT_EQ(read->value, *c.value);
        EXPECT_EQ(read->length, c.length);
    }
}

// ---- Requests ---------------------------------------------------------------------------------

TEST(DoubaoRequests, AudioFormatWithoutAudioIsTheFixedTwelveBytes) {
    // No payload and an empty payload are two different messages: nullopt leaves field 14 out,
    // while an empty view writes it as 72 00.
    EXPECT_EQ(to_hex(view(doubao_audio_message(std::nullopt))), to_hex(view(kFormat)));
    // A present but empty payload is still written, with length 0.
    EXPECT_EQ(to_hex(view(doubao_audio_message(ByteView{}))), to_hex(view(cat({kFormat, hex("72 00")}))));
    const Bytes pcm = hex("01 02 03");
    EXPECT_EQ(to_hex(view(doubao_audio_message(view(pcm)))), to_hex(view(cat({kFormat, hex("72 03 01 02 03")}))));
}

TEST(DoubaoRequests, AudioRequestOfOneFrameIsByteExact) {
    Bytes pcm(2560);
    // Multiplying by an odd number makes 256 neighbouring bytes all differ, so a payload that is
    // shifted or has lost a few bytes cannot compare equal.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const Bytes request = doubao_audio_request(view(pcm));
    // 3 bytes of event, 3 bytes of key and length for field 4, then 2575 bytes inside it: 12 of
    // format, 3 of key and length for the audio, and 2560 of audio. The length 2575 is written 8F
    // 14, that is 15 + 20 * 128. The size is asserted first because the lines below index into the
    // request.
    ASSERT_EQ(request.size(), 2581u);
    const Bytes head = hex("10 C8 01 22 8F 14 22 03 70 63 6D 38 80 7D 40 10 48 01 72 80 14");
    EXPECT_EQ(to_hex(view(request).first(head.size())), to_hex(view(head)));
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), request.begin() + static_cast<std::ptrdiff_t>(head.size())));
}

TEST(DoubaoRequests, AudioRequestOfAnEmptyPayloadStillCarriesTheAudioField) {
    // The message length 0E is 14: the twelve format bytes plus the two bytes of the empty audio
    // field.
    const Bytes expected = cat({hex("10 C8 01 22 0E"), kFormat, hex("72 00")});
    EXPECT_EQ(to_hex(view(doubao_audio_request(ByteView{}))), to_hex(view(expected)));
}

// Field 2, the event, with the value 102 and nothing else.
TEST(DoubaoRequests, FinishRequestIsTwoBytes) { EXPECT_EQ(to_hex(view(doubao_finish_request())), "10 66"); }

TEST(DoubaoRequests, StartRequestWithoutVoiceIsByteExact) {
    // Each length byte has to agree with the text after it. The meta's 65 is 2 + 23 for the
    // resource id, 2 + 36 for the session id and 2 for field 7. Changing a literal such as the
    // client name means updating its own length, the length around it and the total of 129 below.
    const Bytes expected = cat({
        hex("0A 41"),                                                       // request meta, 65 bytes
        hex("22 17"), ascii("volc.service_type.10053"),                     //   resource id
        hex("32 24"), ascii(kSessionId),                                    //   session id
        hex("38 00"),                                                       //   field 7 = 0
        hex("10 64"),                                                       // event 100
        hex("1A 0F 0A 06"), ascii("orvane"), hex("1A 05"), ascii("macos"),  // client information
        hex("22 0C"), kFormat,                                              // source format
        hex("2A 0C"), kFormat,                                              // target format
        hex("32 0D 0A 03"), ascii("s2s"), hex("12 02"), ascii("zh"), hex("1A 02"), ascii("en"),
    });
    const Bytes request = doubao_start_request(kSessionId, "zh", "en", std::nullopt);
    EXPECT_EQ(request.size(), 129u);
    EXPECT_EQ(to_hex(view(request)), to_hex(view(expected)));
}

// The voice only changes the end of the parameters in field 6. Any voice adds speaker (field 4)
// and model (field 8); field 7 appears only for a clone, as 38 01, and is left out instead of
// being sent as 0 for a built-in voice.
TEST(DoubaoRequests, StartRequestVoiceFieldsFollowTheSelection) {
    struct Case {
        const char* name;
        std::optional<DoubaoVoiceSelection> voice;
        std::vector<std::uint64_t> parameter_fields;
        const char* voice_fields;  // the bytes after the target code
    };
    const Case cases[] = {
        {"no voice", std::nullopt, {1, 2, 3}, ""},
        {"built-in voice", DoubaoVoiceSelection{"zh_female_vv_uranus_bigtts", "seed-tts-2.0", false}, {1, 2, 3, 4, 8},
         "22 1A 7A 68 5F 66 65 6D 61 6C 65 5F 76 76 5F 75 72 61 6E 75 73 5F 62 69 67 74 74 73 "
         "42 0C 73 65 65 64 2D 74 74 73 2D 32 2E 30"},
        {"clone", DoubaoVoiceSelection{"S_abc", "seed-icl-2.0", true}, {1, 2, 3, 4, 7, 8},
         "22 05 53 5F 61 62 63 38 01 42 0C 73 65 65 64 2D 69 63 6C 2D 32 2E 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a named variable because the decoded fields and the parameters below are views
        // into it.
        const Bytes request = doubao_start_request(kSessionId, "zh", "en", c.voice);
        const auto top = fields_of(view(request));
        // Fatal, since top[5] is read next and exists only when all six fields are there.
        ASSERT_EQ(numbers_of(top), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
        const ByteView parameters = bytes_of(top[5]);
        EXPECT_EQ(numbers_of(fields_of(parameters)), c.parameter_fields);
        const Bytes head = cat({hex("0A 03"), ascii("s2s"), hex("12 02"), ascii("zh"), hex("1A 02"), ascii("en")});
        // Asking a view for more bytes than it has is undefined, so a short parameter message has
        // to end the test before first() and subspan() run.
        ASSERT_GE(parameters.size(), head.size());
        EXPECT_EQ(to_hex(parameters.first(head.size())), to_hex(view(head)));
        EXPECT_EQ(to_hex(parameters.subspan(head.size())), c.voice_fields);
    }
}

// What a start request carries, read back with the generic decoder.
struct StartContent {
    std::string resource_id;
    std::string session_id;
    // Starts at a value other than the expected 0, so a request that lacks the field fails the
    // comparison instead of matching by default.
    std::uint64_t meta_field_7 = 99;
    std::uint64_t event = 0;
    std::string client_name;
    std::string platform;
    Bytes source_format;
    Bytes target_format;
    std::string mode;
    std::string source;
    std::string target;
    // Optional so that a field left out and a field sent empty stay apart: with an empty but
    // present voice, the speaker must come back as an empty string, not as nothing.
    std::optional<std::string> speaker;
    std::optional<std::string> model;
    // An absent field 7 leaves this false, which matches how the encoder leaves the field out for
    // voices that are not clones.
    bool clone = false;
};

StartContent read_start(ByteView request) {
    StartContent out;
    const auto top = fields_of(request);
    EXPECT_EQ(numbers_of(top), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
    // The rest indexes fields 0 to 5, so a request with another number of fields returns early
    // with the defaults. The check above has already recorded the failure.
    if (top.size() != 6) return out;
    const auto meta = fields_of(bytes_of(top[0]));
    // All three meta fields are expected even when the session id is empty, so the encoder may not
    // leave out an empty string.
    EXPECT_EQ(numbers_of(meta), (std::vector<std::uint64_t>{4, 6, 7}));
    if (meta.size() == 3) {
        out.resource_id = text_of(bytes_of(meta[0]));
        out.session_id = text_of(bytes_of(meta[1]));
        out.meta_field_7 = varint_of(meta[2]);
    }
    out.event = varint_of(top[1]);
    const auto client = fields_of(bytes_of(top[2]));
    EXPECT_EQ(numbers_of(client), (std::vector<std::uint64_t>{1, 3}));
    if (client.size() == 2) {
        out.client_name = text_of(bytes_of(client[0]));
        out.platform = text_of(bytes_of(client[1]));
    }
    const ByteView source_format = bytes_of(top[3]);
    const ByteView target_format = bytes_of(top[4]);
    out.source_format.assign(source_format.begin(), source_format.end());
    out.target_format.assign(target_format.begin(), target_format.end());
    for (const ProtobufField& field : fields_of(bytes_of(top[5]))) {
        switch (field.number) {
            case 1: out.mode = text_of(bytes_of(field)); break;
            case 2: out.source = text_of(bytes_of(field)); break;
            case 3: out.target = text_of(bytes_of(field)); break;
            case 4: out.speaker = text_of(bytes_of(field)); break;
            case 7: out.clone = varint_of(field) == 1; break;
            case 8: out.model = text_of(bytes_of(field)); break;
            // A parameter that is not known here fails the test, so a new field in the encoder
            // needs a case in this switch.
            default: ADD_FAILURE() << "unexpected parameter field " << field.number;
        }
    }
    return out;
}

TEST(DoubaoRequests, StartRequestRoundTripsThroughTheFieldDecoder) {
    struct Case {
        std::string session_id;
        std::string source;
        std::string target;
        std::optional<DoubaoVoiceSelection> voice;
    };
    // 300 does not fit in seven bits, so its length is written AC 02, and the meta around it needs
    // a two-byte length as well.
    const std::string long_id(300, 'x');  // lengths of two varint bytes at every level
    const Case cases[] = {
        {std::string(kSessionId), "zh", "en", std::nullopt},
        {std::string(kSessionId), "zhen", "zhen", DoubaoVoiceSelection{"zh_male_jingqiangkanye_emo_mars_bigtts",
                                                                        "seed-tts-1.0", false}},
        {long_id, "en", "zh", DoubaoVoiceSelection{"S_clone.1", "seed-icl-2.0", true}},
        {"", "", "", DoubaoVoiceSelection{"", "", false}},
        {"会话", "中文", "英文", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session_id.substr(0, 40) + " " + c.source + "->" + c.target);
        // The request is a temporary that lives only until this statement ends. That is enough,
        // because read_start copies what it keeps.
        const StartContent got = read_start(view(doubao_start_request(c.session_id, c.source, c.target, c.voice)));
        EXPECT_EQ(got.resource_id, kDoubaoResourceId);
        EXPECT_EQ(got.session_id, c.session_id);
        EXPECT_EQ(got.meta_field_7, 0u);
        EXPECT_EQ(got.event, doubao_event::kStartRequest);
        EXPECT_EQ(got.client_name, "orvane");
        EXPECT_EQ(got.platform, "macos");
        EXPECT_EQ(to_hex(view(got.source_format)), to_hex(view(kFormat)));
        EXPECT_EQ(to_hex(view(got.target_format)), to_hex(view(kFormat)));
        EXPECT_EQ(got.mode, "s2s");
        EXPECT_EQ(got.source, c.source);
        EXPECT_EQ(got.target, c.target);
        EXPECT_EQ(got.speaker, c.voice ? std::optional<std::string>(c.voice->speaker) : std::nullopt);
        EXPECT_EQ(got.model, c.voice ? std::optional<std::string>(c.voice->model) : std::nullopt);
        EXPECT_EQ(got.clone, c.voice && c.voice->clone);
    }
}

TEST(DoubaoRequests, AudioRequestRoundTripsThroughTheFieldDecoder) {
    // Sizes around the one- to three-byte length boundaries, one frame, 100 ms.
    for (const std::size_t size : {0u, 1u, 114u, 115u, 127u, 128u, 2560u, 3200u, 16383u, 16384u, 40000u}) {
        SCOPED_TRACE(size);
        Bytes pcm(size);
        // Mixing in the upper bits makes byte 256 differ from byte 0 (1 against 0), so a chunk
        // that moved by a multiple of 256 is noticed too.
        for (std::size_t i = 0; i < size; ++i) pcm[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        const Bytes request = doubao_audio_request(view(pcm));
        const auto top = fields_of(view(request));
        ASSERT_EQ(numbers_of(top), (std::vector<std::uint64_t>{2, 4}));
        EXPECT_EQ(varint_of(top[0]), doubao_event::kAudioRequest);
        // The audio message inside the request has to equal the one built on its own, so the two
        // builders cannot drift apart.
        EXPECT_EQ(to_hex(bytes_of(top[1])), to_hex(view(doubao_audio_message(view(pcm)))));
        const auto format = fields_of(bytes_of(top[1]));
        ASSERT_EQ(numbers_of(format), (std::vector<std::uint64_t>{4, 7, 8, 9, 14}));
        EXPECT_EQ(text_of(bytes_of(format[0])), "pcm");
        EXPECT_EQ(varint_of(format[1]), 16000u);
        EXPECT_EQ(varint_of(format[2]), 16u);
        EXPECT_EQ(varint_of(format[3]), 1u);
        const ByteView carried = bytes_of(format[4]);
        EXPECT_TRUE(std::equal(carried.begin(), carried.end(), pcm.begin(), pcm.end()));
    }
}

// ---- Field walks ------------------------------------------------------------------------------

TEST(ProtobufFinders, FindTheFirstMatchAndStopAtUnsupportedWireTypes) {
    struct Case {
        const char* name;
        Bytes message;
        std::optional<std::uint64_t> varint_2;       // protobuf_find_varint_field(m, 2)
        std::optional<std::string> bytes_4;          // protobuf_find_bytes_field(m, 4)
    };
    // The finders return the first field whose number and wire type both match, and they look no
    // further. A damaged tail after the match therefore goes unnoticed, and a fixed32, fixed64 or
    // group in front of it ends the search with nothing. They step over field number 0, whereas
    // protobuf_decode_fields refuses the whole message for it.
    const Case cases[] = {
        {"empty message", {}, std::nullopt, std::nullopt},
        {"plain", Msg().varint(2, 652).text(4, "hi").bytes, 652, "hi"},
        {"first match wins", Msg().varint(2, 1).text(4, "a").varint(2, 2).text(4, "b").bytes, 1, "a"},
        {"number matches, wire type does not", Msg().text(2, "x").varint(4, 7).varint(2, 5).text(4, "y").bytes, 5,
         "y"},
        {"fixed32 before the wanted field", Msg().fixed32(9, 1).varint(2, 3).text(4, "z").bytes, std::nullopt,
         std::nullopt},
        {"fixed64 before the wanted field", Msg().fixed64(9, 1).varint(2, 3).text(4, "z").bytes, std::nullopt,
         std::nullopt},
        {"fixed32 after both", Msg().varint(2, 3).text(4, "z").fixed32(9, 1).bytes, 3, "z"},
        {"group start before", cat({hex("1B"), Msg().varint(2, 3).bytes}), std::nullopt, std::nullopt},
        {"length past the end", cat({Msg().varint(2, 3).bytes, hex("22 05 61 62")}), 3, std::nullopt},
        {"empty content", Msg().text(4, "").varint(2, 0).bytes, 0, ""},
        {"field number 0 is stepped over", cat({hex("00 01"), Msg().varint(2, 4).text(4, "k").bytes}), 4, "k"},
        {"absent", Msg().varint(3, 1).text(5, "q").bytes, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(protobuf_find_varint_field(view(c.message), 2), c.varint_2);
        const auto found = protobuf_find_bytes_field(view(c.message), 4);
        // The found bytes are turned into a string because a failed comparison should print text;
        // nothing found stays distinct from found but empty.
        EXPECT_EQ(found ? std::optional<std::string>(text_of(*found)) : std::nullopt, c.bytes_4);
    }
}

TEST(ProtobufDecodeFields, ReadsAllFourValueKinds) {
    // The fields are out of numeric order on purpose of the check below: the decoder has to report
    // 9, 2, 10, 4, 1 as written, not sorted.
    const Bytes message =
        Msg().fixed32(9, 0x11223344).varint(2, 3).fixed64(10, 0x0102030405060708).text(4, "z").varint(1, 0).bytes;
    // The same message that the finders refuse to walk past field 9.
    EXPECT_FALSE(protobuf_find_varint_field(view(message), 2).has_value());
    const auto fields = fields_of(view(message));
    ASSERT_EQ(numbers_of(fields), (std::vector<std::uint64_t>{9, 2, 10, 4, 1}));
    ASSERT_TRUE(std::holds_alternative<ProtobufFixed32>(fields[0].value));
    EXPECT_EQ(std::get<ProtobufFixed32>(fields[0].value).bits, 0x11223344u);
    EXPECT_EQ(varint_of(fields[1]), 3u);
    EXPECT_TRUE(std::holds_alternative<ProtobufFixed64>(fields[2].value));
    EXPECT_EQ(text_of(bytes_of(fields[3])), "z");
    // The message ends in "z" followed by the two bytes 08 00 of the last field, so the text
    // starts three bytes before the end.
    EXPECT_EQ(bytes_of(fields[3]).data(), message.data() + message.size() - 3);  // a view, not a copy
    EXPECT_EQ(varint_of(fields[4]), 0u);
    EXPECT_TRUE(protobuf_message_is_well_formed(view(message)));
    // An empty message is valid and gives an empty list; only a malformed one gives no list at
    // all.
    const auto empty = protobuf_decode_fields(ByteView{});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

struct NamedFrame {
    const char* name;
    Bytes bytes;
};

// Malformed messages that every decoder must refuse, each with a reply-shaped prefix so a
// decoder that stops early would still see a plausible event.
std::vector<NamedFrame> malformed_messages() {
    // Event 652 is a final subtitle, which is reported even without a text. A decoder that trusted
    // this prefix and ignored the damage after it would return a subtitle, so the tests would see
    // the mistake.
    const Bytes head = Msg().varint(2, 652).bytes;
    return {
        {"overlong key", cat({head, hex("FF FF FF FF FF FF FF FF FF 02 00")})},
        {"overlong varint value", cat({head, hex("18 80 80 80 80 80 80 80 80 80 80 01")})},
        {"overlong length", cat({head, hex("22 80 80 80 80 80 80 80 80 80 80 01")})},
        {"length beyond the message", cat({head, hex("22 04 61 62 63")})},
        {"length that would wrap the offset", cat({head, hex("22 FF FF FF FF FF FF FF FF FF 01 61")})},
        // 2^64 - 11: added to the offset after it, it would lead back to its own key, forever.
        {"length that would wrap back to its key", cat({head, hex("22 F5 FF FF FF FF FF FF FF FF 01")})},
        {"cut varint value", cat({head, hex("18 80")})},
        {"cut key", cat({head, hex("80")})},
        {"cut fixed32", cat({head, hex("2D 01 02 03")})},
        {"cut fixed64", cat({head, hex("29 01 02 03 04 05 06 07")})},
        {"wire type 3", cat({head, hex("23")})},
        {"wire type 4", cat({head, hex("24")})},
        {"wire type 6", cat({head, hex("26 00")})},
        {"wire type 7", cat({head, hex("27 00")})},
        {"field number 0", cat({head, hex("00 00")})},
        {"field number 0, length-delimited", cat({head, hex("02 00")})},
    };
}

TEST(ProtobufDecodeFields, RefusesEveryMalformedMessage) {
    for (const NamedFrame& m : malformed_messages()) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(protobuf_decode_fields(view(m.bytes)).has_value());
        // The check and the decoder have to agree: whatever one refuses, the other refuses too.
        EXPECT_FALSE(protobuf_message_is_well_formed(view(m.bytes)));
    }
}

// ---- Replies ----------------------------------------------------------------------------------

TEST(DoubaoReplies, RoundTripEveryReplyKind) {
    Bytes long_pcm(5000);
    for (std::size_t i = 0; i < long_pcm.size(); ++i) long_pcm[i] = static_cast<std::uint8_t>(i * 13);
    struct Case {
        const char* name;
        Bytes reply;
        std::string expected;
    };
    // The first column of a reply's fate is its event: 651 and 654 give phase 1, 652 and 655 give
    // phase 2, and 653, an unknown code or no event give no reply. Input tokens alone do not make
    // a usable count, so that row is still a usage reply, but without numbers.
    const Case cases[] = {
        {"started", Msg().message(1, Msg().varint(3, 20000000)).varint(2, 150).bytes, "started"},
        {"finished", Msg().message(1, Msg()).varint(2, 152).bytes, "finished"},
        {"failed", failed_reply(45000001, "bad request"), "failed: doubao session failed (45000001): bad request"},
        {"usage", usage_reply({usage_entry("input_audio_tokens", 12.5f), usage_entry("output_text_tokens", 3.0f)}),
         "usage {\"total_tokens\":null,\"input_tokens\":null,\"output_tokens\":null,\"input_audio_tokens\":12.5,"
         "\"input_text_tokens\":null,\"input_image_tokens\":null,\"output_audio_tokens\":null,"
         "\"output_text_tokens\":3.0}"},
        {"unreadable usage", usage_reply({usage_entry("input_tokens", 5.0f)}), "usage unavailable"},
        {"speech", speech_reply(hex("01 02 03 04")), "speech 01 02 03 04"},
        {"speech without audio field", Msg().message(1, Msg()).varint(2, 352).bytes, "speech "},
        {"source partial", subtitle_reply(651, "你好"), "subtitle source phase 1 '你好'"},
        {"source final", subtitle_reply(652, "你好。"), "subtitle source phase 2 '你好。'"},
        {"translation partial", subtitle_reply(654, "Hello"), "subtitle translation phase 1 'Hello'"},
        {"translation final", subtitle_reply(655, "Hello."), "subtitle translation phase 2 'Hello.'"},
        {"ignored 653", subtitle_reply(653, "x"), "none"},
        {"ignored unknown code", Msg().varint(2, 999).bytes, "none"},
        {"no event", Msg().message(1, Msg().varint(3, 1)).bytes, "none"},
        {"empty reply", {}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(read_doubao_reply(view(c.reply), "")), c.expected);
    }
    // Named, not a temporary, because the speech read from it is a view into these bytes and is
    // used in the statements that follow.
    const Bytes reply = speech_reply(long_pcm);
    const auto speech = read_doubao_reply(view(reply), "");
    // Fatal, as the next line would otherwise read an empty optional or throw for the wrong
    // alternative.
    ASSERT_TRUE(speech && std::holds_alternative<doubao_reply::TranslatedSpeech>(*speech));
    const ByteView pcm = std::get<doubao_reply::TranslatedSpeech>(*speech).pcm;
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), long_pcm.begin(), long_pcm.end()));
    EXPECT_EQ(doubao_reply_event(view(reply)), doubao_event::kTranslatedSpeech);
}

// Status and failure text come from the meta alone and do not need the event field, so a refusal
// that arrives without an event can still be reported.
TEST(DoubaoReplies, StatusWithoutAnEventIsReadable) {
    const Bytes reply = Msg().message(1, Msg().varint(3, 45000001).text(4, "invalid X-Api-Key: abc")).bytes;
    EXPECT_EQ(doubao_reply_event(view(reply)), std::nullopt);
    EXPECT_EQ(doubao_reply_status(view(reply)), 45000001u);
    // The secret passed in is empty, yet the value after X-Api-Key: is hidden: redaction by marker
    // works apart from redaction by the known secret.
    EXPECT_EQ(doubao_session_failed_text(view(reply), ""),
              "doubao session failed (45000001): invalid X-Api-Key: <redacted>");
    EXPECT_EQ(doubao_reply_status(view(Msg().message(1, Msg().text(4, "x")).bytes)), std::nullopt);
    EXPECT_EQ(doubao_reply_status(view(Msg().varint(2, 150).bytes)), std::nullopt);
    // A meta that is itself cut short says nothing.
    EXPECT_EQ(doubao_reply_status(view(Msg().data(1, view(hex("18 80"))).bytes)), std::nullopt);
}

// Partial texts (651, 654) need a text that is present, not empty and valid UTF-8; otherwise there
// is no subtitle. Final texts (652, 655) always give one in a well-formed frame, and a missing or
// invalid text becomes an empty string. Where field 4 is repeated the first one counts, and its
// position before or after the event does not matter.
TEST(DoubaoSubtitles, FollowTheTextRules) {
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<DoubaoSubtitle> expected;
    };
    // C3 opens a two-byte character, but 28 is not a continuation byte, so the text is invalid
    // although its first letter is fine.
    const Bytes bad_utf8 = hex("61 C3 28");
    const Case cases[] = {
        {"651 with text", subtitle_reply(651, "ab"), DoubaoSubtitle{"ab", false, 1}},
        {"651 with empty text", subtitle_reply(651, ""), std::nullopt},
        {"654 without text", Msg().varint(2, 654).bytes, std::nullopt},
        {"651 with bad UTF-8", Msg().varint(2, 651).data(4, view(bad_utf8)).bytes, std::nullopt},
        {"652 without text", Msg().message(1, Msg()).varint(2, 652).bytes, DoubaoSubtitle{"", false, 2}},
        {"655 with empty text", subtitle_reply(655, ""), DoubaoSubtitle{"", true, 2}},
        {"655 with bad UTF-8", Msg().varint(2, 655).data(4, view(bad_utf8)).bytes, DoubaoSubtitle{"", true, 2}},
        {"653", subtitle_reply(653, "x"), std::nullopt},
        {"no event", Msg().text(4, "x").bytes, std::nullopt},
        {"first text wins", Msg().varint(2, 652).text(4, "one").text(4, "two").bytes, DoubaoSubtitle{"one", false, 2}},
        {"text before event", Msg().text(4, "t").varint(2, 654).bytes, DoubaoSubtitle{"t", true, 1}},
        {"extra fields", Msg().varint(2, 654).varint(5, 100).text(4, "x").varint(6, 900).bytes,
         DoubaoSubtitle{"x", true, 1}},
        // The walk stops at a fixed32, so the text is not found: a final without text.
        {"fixed32 before the text", Msg().varint(2, 652).fixed32(5, 1).text(4, "x").bytes,
         DoubaoSubtitle{"", false, 2}},
        {"event as bytes only", Msg().text(2, "651").text(4, "x").bytes, std::nullopt},
        // Cut short after an intact text: no subtitle.
        {"cut after the text", cat({Msg().varint(2, 654).text(4, "x").bytes, hex("30")}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_doubao_subtitle(view(c.reply));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DoubaoSubtitles, AcceptOnlyWellFormedUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The valid rows are the edges of each length: U+0080 and U+07FF for two bytes, U+0800 for
    // three, U+D7FF and U+E000 around the surrogates, U+10000 and U+10FFFF for four. Several of
    // the invalid rows lie just past those edges.
    const Case cases[] = {
        {"41", true},
        {"C2 80", true},
        {"DF BF", true},
        {"E0 A0 80", true},
        {"ED 9F BF", true},
        {"EE 80 80", true},
        {"F0 90 80 80", true},
        {"F4 8F BF BF", true},
        {"E4 BD A0 E5 A5 BD", true},
        {"80", false},           // lone continuation
        {"C0 80", false},        // overlong
        {"C1 BF", false},        // overlong
        {"E0 9F BF", false},     // overlong
        {"ED A0 80", false},     // surrogate
        {"F0 8F BF BF", false},  // overlong
        {"F4 90 80 80", false},  // above U+10FFFF
        {"F5 80 80 80", false},
        {"FF", false},
        {"E4 BD", false},        // cut
        {"E4 41 A0", false},     // bad continuation
        {"41 00 42", true},      // NUL is a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes text = hex(c.bytes);
        // Sent as a partial text, because only there does invalid UTF-8 mean no subtitle; a final
        // text would come back empty instead and the presence check would say nothing.
        const auto got = parse_doubao_subtitle(view(Msg().varint(2, 651).data(4, view(text)).bytes));
        EXPECT_EQ(got.has_value(), c.valid);
        if (got) {
            EXPECT_EQ(got->text, text_of(view(text)));
        }
    }
}

// A known counter needs a finite, non-negative float, and one bad entry discards the whole table,
// good counters included. Unknown names are skipped whatever their value. The table is usable with
// total_tokens, with input and output tokens together, or with a detail counter such as
// output_audio_tokens. The total is never computed: the expected values for the last two leave
// total_tokens unset.
TEST(DoubaoUsage, ReadsTheUsageTable) {
    TokenUsage all;
    all.total_tokens = 1;
    all.input_tokens = 2;
    all.output_tokens = 3;
    all.input_audio_tokens = 4;
    all.input_text_tokens = 5;
    all.input_image_tokens = 6;
    all.output_audio_tokens = 7;
    all.output_text_tokens = 8.5;
    TokenUsage seven;
    seven.total_tokens = 7.0;
    TokenUsage zero_total;
    zero_total.total_tokens = 0.0;
    TokenUsage in_out;
    in_out.input_tokens = 1.5;
    in_out.output_tokens = 2.0;
    TokenUsage small;
    small.output_audio_tokens = static_cast<double>(0.1f);  // the float widened, not re-rounded

    // A meta with status and message but no table. The builder methods change the object they are
    // called on, so a case that adds tables starts from a copy of this one.
    const Msg extra_meta = Msg().varint(3, 20000000).text(4, "ok");
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<TokenUsage> expected;
    };
    // Repeated fields count differently from repeated entries. Two entries for total_tokens add
    // up, 3 + 4 = 7. A repeated name, value, table or meta is replaced by the last one: in the
    // case with two metas, 1 and 2 are dropped and 7 remains, where merging the tables would give
    // more.
    const Case cases[] = {
        {"all eight counters",
         usage_reply({usage_entry("total_tokens", 1), usage_entry("input_tokens", 2), usage_entry("output_tokens", 3),
                      usage_entry("input_audio_tokens", 4), usage_entry("input_text_tokens", 5),
                      usage_entry("input_image_tokens", 6), usage_entry("output_audio_tokens", 7),
                      usage_entry("output_text_tokens", 8.5f)}),
         all},
        {"a counter twice adds up", usage_reply({usage_entry("total_tokens", 3), usage_entry("total_tokens", 4)}),
         seven},
        {"unknown names are skipped", usage_reply({usage_entry("total_tokens", 7), usage_entry("cached_tokens", -1)}),
         seven},
        {"unknown name with a varint value is skipped",
         usage_reply({Msg().text(1, "other").varint(2, 5), usage_entry("total_tokens", 7)}), seven},
        {"only unknown names", usage_reply({usage_entry("cached_tokens", 3)}), std::nullopt},
        {"only input_tokens has no total", usage_reply({usage_entry("input_tokens", 3)}), std::nullopt},
        {"input and output make a total",
         usage_reply({usage_entry("input_tokens", 1.5f), usage_entry("output_tokens", 2)}), in_out},
        {"a detail counter makes a total", usage_reply({usage_entry("output_audio_tokens", 0.1f)}), small},
        {"missing value counts as 0", usage_reply({Msg().text(1, "total_tokens")}), zero_total},
        // Added to an absent counter (0), negative zero gives 0.
        {"negative zero passes", usage_reply({usage_entry("total_tokens", -0.0f)}), zero_total},
        {"negative value", usage_reply({usage_entry("total_tokens", 7), usage_entry("output_tokens", -1)}),
         std::nullopt},
        {"NaN", usage_reply({usage_entry("total_tokens", std::numeric_limits<float>::quiet_NaN())}), std::nullopt},
        {"infinity", usage_reply({usage_entry("total_tokens", std::numeric_limits<float>::infinity())}), std::nullopt},
        {"value as varint", usage_reply({Msg().text(1, "total_tokens").varint(2, 7)}), std::nullopt},
        {"value as fixed64", usage_reply({Msg().text(1, "total_tokens").fixed64(2, 7)}), std::nullopt},
        {"last value wins", usage_reply({Msg().text(1, "total_tokens").varint(2, 1).f32(2, 7)}), seven},
        {"last name wins", usage_reply({Msg().text(1, "cached").text(1, "total_tokens").f32(2, 7)}), seven},
        {"entry without name", usage_reply({usage_entry("total_tokens", 7), Msg().f32(2, 1)}), std::nullopt},
        {"name as varint only", usage_reply({usage_entry("total_tokens", 7), Msg().varint(1, 1).f32(2, 1)}),
         std::nullopt},
        {"empty entry", usage_reply({usage_entry("total_tokens", 7), Msg()}), std::nullopt},
        {"name with bad UTF-8",
         usage_reply({usage_entry("total_tokens", 7), Msg().data(1, view(hex("74 C0 AF"))).f32(2, 1)}), std::nullopt},
        {"entry that is not a message", usage_reply({usage_entry("total_tokens", 7), Msg().raw(hex("0A 05 61"))}),
         std::nullopt},
        {"other table fields are skipped",
         Msg().message(1, Msg().message(5, Msg().varint(2, 9).message(1, usage_entry("total_tokens", 7)).text(3, "x")))
             .varint(2, 154).bytes,
         seven},
        {"meta without usage table", Msg().message(1, extra_meta).varint(2, 154).bytes, std::nullopt},
        {"no meta", Msg().varint(2, 154).bytes, std::nullopt},
        {"empty table", Msg().message(1, Msg().message(5, Msg())).varint(2, 154).bytes, std::nullopt},
        {"other event", Msg().message(1, Msg().message(5, Msg().message(1, usage_entry("total_tokens", 7))))
                            .varint(2, 155).bytes,
         std::nullopt},
        {"154 as a later event field",
         Msg().varint(2, 1).message(1, Msg().message(5, Msg().message(1, usage_entry("total_tokens", 7))))
             .varint(2, 154).bytes,
         seven},
        {"last meta and last table win",
         Msg().message(1, Msg().message(5, Msg().message(1, usage_entry("total_tokens", 1))))
             .varint(2, 154)
             .message(1, Msg(extra_meta)
                             .message(5, Msg().message(1, usage_entry("total_tokens", 2)))
                             .message(5, Msg().message(1, usage_entry("total_tokens", 7))))
             .bytes,
         seven},
        {"meta that is not a message", Msg().data(1, view(hex("2A 09"))).varint(2, 154).bytes, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_doubao_usage(view(c.reply));
        // Compared as JSON first, so a failure shows the counters by name; the comparison of the
        // structures follows.
        EXPECT_EQ(got ? token_usage_json_compact(*got) : "none",
                  c.expected ? token_usage_json_compact(*c.expected) : "none");
        EXPECT_EQ(got, c.expected);
        if (got && c.expected && c.expected->total_tokens) {
            // -0.0 and 0.0 compare equal, so the checks by value cannot tell them apart. Only the
            // sign bit shows whether a negative zero came through.
            EXPECT_EQ(std::signbit(*got->total_tokens), std::signbit(*c.expected->total_tokens));
        }
    }
}

TEST(DoubaoSessionFailed, TextCarriesStatusAndRedactedMessage) {
    struct Case {
        const char* name;
        Bytes reply;
        std::string secret;
        std::string expected;
    };
    // Without a meta the text is the bare "doubao SessionFailed"; with one, a missing status reads
    // as 0 and a missing or invalid message as "SessionFailed". For "aa" in "aaaaa", replacing
    // matches from the left would leave one "a" over, so touching and overlapping matches merge
    // into a single mark. A value after a marker ends at & or a space. In the DEL case the literal
    // is split because "\x7F23" would be read as one longer escape.
    const Case cases[] = {
        {"secret twice", failed_reply(45000001, "key sk-123 is bad; sk-123!"), "sk-123",
         "doubao session failed (45000001): key <redacted> is bad; <redacted>!"},
        {"empty secret replaces nothing", failed_reply(7, "sk-123"), "", "doubao session failed (7): sk-123"},
        // Overlapping occurrences go together: no tail of the last one is left.
        {"overlapping occurrences", failed_reply(1, "aaaaa"), "aa", "doubao session failed (1): <redacted>"},
        {"split by a CR LF and a replacement mark", failed_reply(6, "invalid api key sk-1\r\n2\uFFFD3"), "sk-123",
         "doubao session failed (6): invalid api key <redacted>"},
        // As the message is shown: a DEL the cleaning drops, a zero-width space a display hides.
        {"secret split by a DEL and a zero-width space", failed_reply(4, "key sk-1\x7F" "23 and sk\u200B-123 bad"),
         "sk-123", "doubao session failed (4): key <redacted> and <redacted> bad"},
        {"secret markers", failed_reply(2, "X-Api-Key: other&x key=abc def"), "zzz",
         "doubao session failed (2): X-Api-Key: <redacted>&x key=<redacted> def"},
        {"no meta", Msg().varint(2, 153).bytes, "sk-123", "doubao SessionFailed"},
        {"meta without status or message", Msg().message(1, Msg()).varint(2, 153).bytes, "sk-123",
         "doubao session failed (0): SessionFailed"},
        {"message with bad UTF-8",
         Msg().message(1, Msg().varint(3, 9).data(4, view(hex("C3 28")))).varint(2, 153).bytes, "",
         "doubao session failed (9): SessionFailed"},
        {"largest status", failed_reply(std::numeric_limits<std::uint64_t>::max(), "m"), "",
         "doubao session failed (18446744073709551615): m"},
        {"message in Chinese", failed_reply(3, "参数错误"), "", "doubao session failed (3): 参数错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doubao_session_failed_text(view(c.reply), c.secret), c.expected);
    }
    // Takes the route through the full reply decoder, to show that the secret given there reaches
    // the redaction.
    const auto failed = read_doubao_reply(view(failed_reply(5, "token tok-9")), "tok-9");
    EXPECT_EQ(describe(failed), "failed: doubao session failed (5): token <redacted>");
}

// ---- NamedFrame input, swept ---------------------------------------------------------------

// One valid frame of every kind the client reads or writes.
std::vector<NamedFrame> valid_frames() {
    // 300 bytes need a two-byte length, so the truncation sweep also cuts in the middle of a
    // length, in both the speech reply and the audio request.
    Bytes pcm(300);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i);
    return {
        {"started", Msg().message(1, Msg().varint(3, 20000000).text(4, "OK")).varint(2, 150).bytes},
        {"finished", Msg().message(1, Msg().varint(3, 20000000)).varint(2, 152).bytes},
        {"failed", failed_reply(45000001, "bad request")},
        {"usage", usage_reply({usage_entry("total_tokens", 7), usage_entry("input_audio_tokens", 2)})},
        {"speech", speech_reply(pcm)},
        {"source partial", subtitle_reply(651, "你好")},
        {"source final", subtitle_reply(652, "你好")},
        {"translation partial", subtitle_reply(654, "hello")},
        {"translation final", subtitle_reply(655, "hello")},
        {"start request",
         doubao_start_request(kSessionId, "zh", "en", DoubaoVoiceSelection{"S_x", "seed-icl-2.0", true})},
        {"audio request", doubao_audio_request(view(pcm))},
        {"finish request", doubao_finish_request()},
    };
}

// Every reply decoder at once; an event is "none" when nothing came out.
struct Decoded {
    std::string reply;
    bool usage = false;
    bool subtitle = false;
    bool event = false;
    bool status = false;
    bool fields = false;
};

Decoded decode_all(ByteView frame) {
    // All decoders see the same bytes and the same secret, so a disagreement between them on one
    // frame shows up in a single result.
    Decoded out;
    out.reply = describe(read_doubao_reply(frame, "secret"));
    out.usage = parse_doubao_usage(frame).has_value();
    out.subtitle = parse_doubao_subtitle(frame).has_value();
    out.event = doubao_reply_event(frame).has_value();
    out.status = doubao_reply_status(frame).has_value();
    out.fields = protobuf_decode_fields(frame).has_value();
    (void)doubao_session_failed_text(frame, "secret");  // always a text; must not crash
    return out;
}

// Also asks for no event and no status, although the prefix of many of these frames holds both
// intact. The decoders have to check the whole frame before they report anything from it.
void expect_refused(ByteView frame) {
    const Decoded d = decode_all(frame);
    EXPECT_EQ(d.reply, "none");
    EXPECT_FALSE(d.usage);
    EXPECT_FALSE(d.subtitle);
    EXPECT_FALSE(d.event);
    EXPECT_FALSE(d.status);
    EXPECT_FALSE(d.fields);
    EXPECT_FALSE(protobuf_message_is_well_formed(frame));
}

TEST(DoubaoDecoders, RefuseEveryTruncationInsideAField) {
    for (const NamedFrame& frame : valid_frames()) {
        SCOPED_TRACE(frame.name);
        ASSERT_TRUE(protobuf_message_is_well_formed(view(frame.bytes)));
        // Cuts between fields are left out because they are valid messages with a meaning of their
        // own: the first five bytes of the final source subtitle hold meta and event 652, which is
        // a final subtitle with an empty text.
        const std::set<std::size_t> ends = field_ends(view(frame.bytes));
        for (std::size_t length = 0; length < frame.bytes.size(); ++length) {
            if (ends.contains(length)) continue;  // a shorter message in its own right
            SCOPED_TRACE(length);
            expect_refused(view(frame.bytes).first(length));
        }
    }
}

// Cut messages nested inside intact outer lengths: the reply meta, the usage table and its entries.
TEST(DoubaoDecoders, RefuseTruncationOfNestedMessages) {
    // The full entry is the last one in the table and the table is the last field of the meta, so
    // each level repeats the same reply and only the place of the cut differs.
    const Msg entry = usage_entry("total_tokens", 7);
    const Msg table = Msg().message(1, usage_entry("output_tokens", 2)).message(1, entry);
    const Msg meta = Msg().varint(3, 20000000).message(5, table);
    struct Level {
        const char* name;
        Bytes inner;
        // A plain function pointer, so the lambdas cannot capture anything and rebuild the
        // surroundings from literals. They write the outer lengths for the cut content, which
        // keeps the frame itself well formed and leaves the damage to the inner message.
        Bytes (*wrap)(ByteView inner);
    };
    const Level levels[] = {
        {"entry", entry.bytes,
         [](ByteView cut) {
             const Msg t = Msg().message(1, usage_entry("output_tokens", 2)).data(1, cut);
             return Msg().message(1, Msg().varint(3, 20000000).message(5, t)).varint(2, 154).bytes;
         }},
        {"table", table.bytes,
         [](ByteView cut) { return Msg().message(1, Msg().varint(3, 20000000).data(5, cut)).varint(2, 154).bytes; }},
        {"meta", meta.bytes, [](ByteView cut) { return Msg().data(1, cut).varint(2, 154).bytes; }},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        const std::set<std::size_t> ends = field_ends(view(level.inner));
        // The uncut content has to parse first; otherwise the refusals below could come from the
        // wrapping instead of the cut.
        ASSERT_TRUE(parse_doubao_usage(view(level.wrap(view(level.inner)))).has_value());
        for (std::size_t length = 0; length < level.inner.size(); ++length) {
            // An inner message cut between fields is whole again. An entry that ends after its
            // name, for example, is valid and counts as 0.
            if (ends.contains(length)) continue;
            SCOPED_TRACE(length);
            const Bytes reply = level.wrap(view(level.inner).first(length));
            EXPECT_FALSE(parse_doubao_usage(view(reply)).has_value());
            // The outer message is intact, so event 154 is still recognised. The reply is
            // therefore a usage reply without numbers, not "none" as for a cut in the frame
            // itself.
            EXPECT_EQ(describe(read_doubao_reply(view(reply), "")), "usage unavailable");
        }
    }
    // The failure reply's meta: a cut status leaves the status unreadable.
    const Bytes cut_meta = Msg().data(1, view(hex("18 C0"))).varint(2, 153).bytes;
    EXPECT_EQ(doubao_reply_status(view(cut_meta)), std::nullopt);
    // A meta that is present but unreadable gives the same text as an empty meta, with status 0,
    // and not the shorter text used when there is no meta.
    EXPECT_EQ(doubao_session_failed_text(view(cut_meta), ""), "doubao session failed (0): SessionFailed");
}

TEST(DoubaoDecoders, RefuseOverlongVarintsAndBadWireTypes) {
    for (const NamedFrame& m : malformed_messages()) {
        SCOPED_TRACE(m.name);
        // Each of these frames begins with an intact event 652, which must not be reported either.
        expect_refused(view(m.bytes));
    }
    // The same faults inside the meta of a usage reply.
    for (const NamedFrame& m : malformed_messages()) {
        SCOPED_TRACE(std::string("in meta: ") + m.name);
        const Bytes reply = Msg().data(1, view(m.bytes)).varint(2, 154).bytes;
        EXPECT_FALSE(parse_doubao_usage(view(reply)).has_value());
    }
}

// ---- Fuzz ---------------------------------------------------------------------------------

// Random bytes and damaged valid frames: no decoder may crash or read outside the frame, and
// random garbage must never turn into an event. Deterministic seed.
TEST(DoubaoDecoders, SurviveRandomAndDamagedFrames) {
    // A fixed seed makes the generator give the same numbers on each run, so a failing round can
    // be reproduced.
    std::mt19937_64 rng(0x0D0BA0C0DEC5EEDull);
    // Gives 0 to n - 1. n must not be 0, because the remainder of a division by zero is undefined;
    // the damage loop below stops on an empty frame for this reason.
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto random_byte = [&] { return static_cast<std::uint8_t>(rng()); };

    std::size_t garbage_events = 0;
    for (int round = 0; round < 200000; ++round) {
        // 0 to 96 bytes, so empty frames are covered as well.
        Bytes frame(below(97));
        for (auto& byte : frame) byte = random_byte();
        const Decoded d = decode_all(view(frame));
        // Event, status and field list are not counted as errors here. Random bytes can be a valid
        // message by chance, such as an empty frame, or 10 05, which carries event 5.
        if (d.reply != "none" || d.usage || d.subtitle) {
            ++garbage_events;
            ADD_FAILURE() << "event from garbage: " << to_hex(view(frame)) << " -> " << d.reply;
        }
        // Ends the loop at the sixth failure, so a broken decoder does not fill the log with up to
        // 200000 messages.
        if (garbage_events > 5) break;
    }

    const std::vector<NamedFrame> frames = valid_frames();
    for (int round = 0; round < 50000; ++round) {
        Bytes frame = frames[below(frames.size())].bytes;
        // One to four changes, each applied to the result of the one before.
        const std::size_t damage = 1 + below(4);
        for (std::size_t k = 0; k < damage && !frame.empty(); ++k) {
            // Overwrites a byte, flips one bit, cuts the tail, or inserts a byte. Cutting can
            // leave the frame empty, which ends the loop. The insert position may equal the size,
            // so a byte can also be added at the very end.
            switch (below(4)) {
                case 0: frame[below(frame.size())] = random_byte(); break;
                case 1: frame[below(frame.size())] ^= static_cast<std::uint8_t>(1u << below(8)); break;
                case 2: frame.resize(below(frame.size())); break;
                default:
                    frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(below(frame.size() + 1)), random_byte());
            }
        }
        // An exact copy on the heap, so a read past the end is caught by the sanitizers.
        const auto copy = std::make_unique<std::uint8_t[]>(frame.size() + 1);
        std::copy(frame.begin(), frame.end(), copy.get());
        const ByteView bytes(copy.get(), frame.size());
        // The audio in the reply is a view into the heap copy, which lives until the end of the
        // round, so the range checks below compare valid pointers.
        const auto reply = read_doubao_reply(bytes, "secret");
        (void)decode_all(bytes);
        if (!reply) continue;
        // Whatever came out came from a whole, well-formed reply.
        EXPECT_TRUE(protobuf_message_is_well_formed(bytes)) << to_hex(bytes);
        // Empty audio is left out: speech without an audio field gives an empty view, which need
        // not point into the frame.
        if (const auto* speech = std::get_if<doubao_reply::TranslatedSpeech>(&*reply); speech && !speech->pcm.empty()) {
            EXPECT_GE(speech->pcm.data(), bytes.data());
            EXPECT_LE(speech->pcm.data() + speech->pcm.size(), bytes.data() + bytes.size());
        }
        // Only partial texts promise content; a final one may be empty when its text was damaged
        // or lost.
        if (const auto* subtitle = std::get_if<DoubaoSubtitle>(&*reply); subtitle && subtitle->phase == 1) {
            EXPECT_FALSE(subtitle->text.empty());
        }
    }
}

}  // namespace
}  // namespace orvane
