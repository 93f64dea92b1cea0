/*
 * Checks the writing and reading of D-Bus messages against bytes laid out by hand, so that a
 * mistake shared by writer and reader cannot hide. Calls built by method_call from BusArguments
 * are compared as hex text; in the other direction message_size finds the full length from the
 * first bytes, parse_message reads the whole message and variant_integer takes a number from the
 * result. kIntegerReply and kErrorReply serve several tests, as good messages and as the base that
 * with_byte damages at fixed offsets. Changing the layout of either moves those offsets. The last
 * test reads bus addresses and stands apart from the messages.
 */
#include "dbus_wire.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane::platform::dbus {
namespace {

using namespace std::string_literals;

// Bytes written out in hex, for a failure that shows where two messages part.
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A bar comes before every eighth byte and a space before the others, so the groups show
        // the 8-byte alignment: nine bytes give eight, a bar, then one.
        if (i > 0) out.push_back(i % 8 == 0 ? '|' : ' ');
        // char may be signed, and a byte such as 0xff would then be negative and index outside
        // kDigits.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out;
}

// The bus's Hello, serial 1, laid out by hand: the fixed header, then each header field as a
// struct (8-aligned) of its code and a variant (signature, then the value 4-aligned), the
// array's length counting from offset 16 to the end of the last field, padding to 8, no body.
const std::string kHello =
    "l\x01\x00\x01"s         // little-endian, method call, no flags, version 1
    "\x00\x00\x00\x00"s      // body: 0 bytes
    "\x01\x00\x00\x00"s      // serial 1
    "\x6e\x00\x00\x00"s      // header fields: 110 bytes (16 to 126)
    "\x01\x01o\x00"s         // 16: PATH, "o"
    "\x15\x00\x00\x00"s      // 20: 21 bytes
    "/org/freedesktop/DBus\x00"s "\x00\x00"s      // 24..46, padding to 48
    "\x06\x01s\x00"s         // 48: DESTINATION, "s"
    "\x14\x00\x00\x00"s      // 52: 20 bytes
    "org.freedesktop.DBus\x00"s "\x00\x00\x00"s   // 56..77, padding to 80
    "\x02\x01s\x00"s         // 80: INTERFACE, "s"
    "\x14\x00\x00\x00"s      // 84: 20 bytes
    "org.freedesktop.DBus\x00"s "\x00\x00\x00"s   // 88..109, padding to 112
    "\x03\x01s\x00"s         // 112: MEMBER, "s"
    "\x05\x00\x00\x00"s      // 116: 5 bytes
    "Hello\x00"s             // 120..126
    "\x00\x00"s;             // padding to 128, where the (empty) body starts

// The comparison also fixes the order of the header fields as path, destination, interface,
// member, so writing them in another order fails here.
TEST(DbusWire, TheBusHelloIsMarshalledByteForByte) {
    const std::string call = method_call(1,
                                         {.destination = "org.freedesktop.DBus",
                                          .path = "/org/freedesktop/DBus",
                                          .interface = "org.freedesktop.DBus",
                                          .member = "Hello"},
                                         BusArguments());
    EXPECT_EQ(hex(call), hex(kHello));
}

TEST(DbusWire, ARequestWithArgumentsCarriesItsSignatureAndAnAlignedBody) {
    // The body is 8 + 8 + 4 = 20 bytes. The fields end at 16 + 169 = 185, and seven bytes of
    // padding bring the body to offset 192. That padding is counted in neither of the two lengths.
    const std::string call =
        method_call(4,
                    {.destination = "org.freedesktop.RealtimeKit1",
                     .path = "/org/freedesktop/RealtimeKit1",
                     .interface = "org.freedesktop.RealtimeKit1",
                     .member = "MakeThreadRealtimeWithPID"},
                    BusArguments().uint64(1234).uint64(5678).uint32(4));
    const std::string expected =
        "l\x01\x00\x01"s "\x14\x00\x00\x00"s "\x04\x00\x00\x00"s  // body 20 bytes, serial 4
        "\xa9\x00\x00\x00"s                                     // fields: 169 bytes (16 to 185)
        "\x01\x01o\x00"s "\x1d\x00\x00\x00"s "/org/freedesktop/RealtimeKit1\x00"s "\x00\x00"s  // to 56
        "\x06\x01s\x00"s "\x1c\x00\x00\x00"s "org.freedesktop.RealtimeKit1\x00"s "\x00\x00\x00"s  // to 96
        "\x02\x01s\x00"s "\x1c\x00\x00\x00"s "org.freedesktop.RealtimeKit1\x00"s "\x00\x00\x00"s  // to 136
        "\x03\x01s\x00"s "\x19\x00\x00\x00"s "MakeThreadRealtimeWithPID\x00"s "\x00\x00\x00\x00\x00\x00"s  // to 176
        "\x08\x01g\x00"s "\x03ttu\x00"s                         // 176: SIGNATURE "ttu", to 185
        "\x00\x00\x00\x00\x00\x00\x00"s                         // padding to 192
        "\xd2\x04\x00\x00\x00\x00\x00\x00"s                     // t 1234
        "\x2e\x16\x00\x00\x00\x00\x00\x00"s                     // t 5678
        "\x04\x00\x00\x00"s;                                    // u 4
    EXPECT_EQ(hex(call), hex(expected));
    // The first kPreambleBytes must be enough to work out the full size, here 16 + 169 + 7 + 20 =
    // 212, so that a reader knows how much is still to come.
    EXPECT_EQ(message_size(call.substr(0, kPreambleBytes)), call.size());
}

// Padding is put in front of a value according to that value's own alignment. The string ends at
// 7, so the 64-bit number starts at 8; the path takes 16 to 22, so the last number starts at 24
// and the body is 28 bytes.
TEST(DbusWire, ArgumentsAreAlignedToTheirOwnSize) {
    const BusArguments arguments = BusArguments().string("ab").uint64(7).object_path("/").uint32(2);
    EXPECT_EQ(arguments.signature(), "stou");
    // The literals are split before the letters because a hex escape takes every hex digit that
    // follows: \x00ab would be read as one escape. The s suffix keeps the zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(hex(arguments.body()), hex("\x02\x00\x00\x00" "ab\x00"s "\x00"s  // s "ab", padding to 8
                                         "\x07\x00\x00\x00\x00\x00\x00\x00"s    // t 7
                                         "\x01\x00\x00\x00" "/\x00"s "\x00\x00"s  // o "/", padding to 4
                                         "\x02\x00\x00\x00"s));                 // u 2
}

// A property's value as the service returns it: reply serial 3, signature "v", a variant of i 20.
const std::string kIntegerReply =
    "l\x02\x01\x01"s "\x08\x00\x00\x00"s "\x07\x00\x00\x00"s "\x0f\x00\x00\x00"s  // fields: 15 bytes
    "\x05\x01u\x00"s "\x03\x00\x00\x00"s                                          // 16: REPLY_SERIAL 3
    "\x08\x01g\x00"s "\x01v\x00"s                                                 // 24: SIGNATURE "v", to 31
    "\x00"s                                                                       // padding to 32
    "\x01i\x00"s "\x00"s "\x14\x00\x00\x00"s;                                     // body: variant i 20

// Each row has the same header shape: 15 bytes of fields from 16 to 31, one byte of padding, and
// the body at 32. Only byte order, reply serial and the variant in the body differ.
TEST(DbusWire, AReplyGivesItsSerialsSignatureAndTheIntegerItHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        MessageType type;
        std::uint32_t reply_serial;
        std::optional<std::int64_t> value;
    };
    // The big-endian row holds fffffffe, which must widen to the 64-bit value -2 and not to
    // 4294967294. In the x row the number is 8-aligned, so five zero bytes follow the three of the
    // variant's signature; its bytes 40 0d 03 are 0x030d40, or 200000.
    const Case cases[] = {
        {"a variant of i, little-endian", kIntegerReply, MessageType::MethodReturn, 3, 20},
        {"a variant of i, big-endian",
         "B\x02\x01\x01"s "\x00\x00\x00\x08"s "\x00\x00\x00\x07"s "\x00\x00\x00\x0f"s
         "\x05\x01u\x00"s "\x00\x00\x00\x03"s "\x08\x01g\x00"s "\x01v\x00"s "\x00"s
         "\x01i\x00"s "\x00"s "\xff\xff\xff\xfe"s,
         MessageType::MethodReturn, 3, -2},
        {"a variant of x",
         "l\x02\x01\x01"s "\x10\x00\x00\x00"s "\x07\x00\x00\x00"s "\x0f\x00\x00\x00"s
         "\x05\x01u\x00"s "\x09\x00\x00\x00"s "\x08\x01g\x00"s "\x01v\x00"s "\x00"s
         "\x01x\x00"s "\x00\x00\x00\x00\x00"s "\x40\x0d\x03\x00\x00\x00\x00\x00"s,
         MessageType::MethodReturn, 9, 200000},
        {"a variant of a string holds no integer",
         "l\x02\x01\x01"s "\x0a\x00\x00\x00"s "\x07\x00\x00\x00"s "\x0f\x00\x00\x00"s
         "\x05\x01u\x00"s "\x03\x00\x00\x00"s "\x08\x01g\x00"s "\x01v\x00"s "\x00"s
         "\x01s\x00"s "\x00"s "\x01\x00\x00\x00" "a\x00"s,
         MessageType::MethodReturn, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = parse_message(c.bytes);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->type, c.type);
        EXPECT_EQ(message->reply_serial, c.reply_serial);
        // The message's own serial, 7 in each row, is kept apart from reply_serial, which names
        // the call being answered.
        EXPECT_EQ(message->serial, 7u);
        EXPECT_EQ(message->error_name, "");
        EXPECT_EQ(message->signature, "v");
        // A string in the variant is still a well-formed message; only the question for an integer
        // goes unanswered.
        EXPECT_EQ(variant_integer(*message), c.value);
    }
}

// An error reply: its name, its reply serial, a field this reader does not know (skipped by its
// type), and a body of one string.
const std::string kErrorReply =
    "l\x03\x01\x01"s "\x09\x00\x00\x00"s "\x08\x00\x00\x00"s "\x37\x00\x00\x00"s  // fields: 55 bytes
    "\x04\x01s\x00"s "\x0c\x00\x00\x00"s "x.y.NotFound\x00"s "\x00\x00\x00"s     // 16: ERROR_NAME, to 40
    "\x05\x01u\x00"s "\x02\x00\x00\x00"s                                        // 40: REPLY_SERIAL 2
    "\x20\x01s\x00"s "\x00\x00\x00\x00"s "\x00"s "\x00\x00\x00\x00\x00\x00\x00"s  // 48: code 32 "", to 64
    "\x08\x01g\x00"s "\x01s\x00"s "\x00"s                                       // 64: SIGNATURE "s", to 72
    "\x04\x00\x00\x00" "gone\x00"s;                                             // body: s "gone"

// The unknown field, code 32 with an empty string, ends at 57, and the next one starts at 64.
// Finding the signature behind it shows that the skip covered both the value and the padding.
TEST(DbusWire, AnErrorReplyGivesItsNameAndSkipsAFieldItDoesNotKnow) {
    const auto message = parse_message(kErrorReply);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->type, MessageType::Error);
    EXPECT_EQ(message->serial, 8u);
    EXPECT_EQ(message->reply_serial, 2u);
    EXPECT_EQ(message->error_name, "x.y.NotFound");
    EXPECT_EQ(message->signature, "s");
    EXPECT_EQ(hex(message->body), hex("\x04\x00\x00\x00" "gone\x00"s));
    // The body is a bare string and not a variant, so there is no integer to give.
    EXPECT_EQ(variant_integer(*message), std::nullopt);
}

// Takes the message by value, so the shared constants stay as they are and calls can be nested to
// change two bytes. The offset must lie within the message.
std::string with_byte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

// The rows start from messages that the tests above read successfully, so a refusal comes from the
// one thing that was changed.
TEST(DbusWire, AMalformedOrOversizedMessageIsNoMessage) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lengths are little-endian: 0x10 at byte 6 turns the body length 8 into 0x100008, or 1048584,
    // and ones at bytes 12 and 14 make the field length 65537. Byte 28 is the length of the
    // signature, and 32 there runs past the end of the fields at 31. Code 0x21 at byte 16 turns
    // the reply serial into an unknown field, so the required one is missing. In kErrorReply byte
    // 36 is the NUL after the error name, and byte 21 raises that name's length from 12 to 268.
    const Case cases[] = {
        {"one byte more than it announces", kIntegerReply + "\x00"s},
        {"an unknown byte order", with_byte(kIntegerReply, 0, 'x')},
        {"protocol version 2", with_byte(kIntegerReply, 3, '\x02')},
        {"message type 0", with_byte(kIntegerReply, 1, '\x00')},
        {"message type 5", with_byte(kIntegerReply, 1, '\x05')},
        {"serial 0", with_byte(kIntegerReply, 8, '\x00')},
        {"a body of 1 MiB announced", with_byte(kIntegerReply, 6, '\x10')},
        {"a field array longer than any message", with_byte(with_byte(kIntegerReply, 14, '\x01'), 12, '\x01')},
        {"a signature running past the fields", with_byte(kIntegerReply, 28, '\x20')},
        {"the reply serial as a string", with_byte(kIntegerReply, 18, 's')},
        {"a return without a reply serial", with_byte(kIntegerReply, 16, '\x21')},
        {"a header field's signature of two types", with_byte(kIntegerReply, 17, '\x02')},
        {"a field of a type this reader does not know", with_byte(with_byte(kIntegerReply, 16, '\x21'), 18, 'v')},
        {"a string without its closing NUL", with_byte(kErrorReply, 36, 'x')},
        {"a string length past the fields", with_byte(kErrorReply, 21, '\x01')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_message(c.bytes), std::nullopt);
    }
    // message_size must refuse this from the first bytes alone, before a reader waits for a body
    // of that size.
    EXPECT_EQ(message_size(with_byte(kIntegerReply, 6, '\x10').substr(0, kPreambleBytes)), std::nullopt);
}

// Two sweeps over both messages: each shorter prefix must be refused, and each single-byte change
// may be read or refused but must not lead outside the message.
TEST(DbusWire, EveryCutOfAMessageIsNoMessageAndEveryByteChangeIsReadWithinItsBytes) {
    for (const std::string& whole : {kIntegerReply, kErrorReply}) {
        // Without a good starting message the refusals below would prove nothing.
        ASSERT_TRUE(parse_message(whole).has_value());
        ASSERT_EQ(message_size(whole.substr(0, kPreambleBytes)), whole.size());
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_EQ(parse_message(whole.substr(0, length)), std::nullopt);
            // A size needs the complete preamble. From that length on the size is known although
            // the message is still cut short, so only parse_message has to refuse.
            if (length < kPreambleBytes) {
                EXPECT_EQ(message_size(whole.substr(0, length)), std::nullopt);
            }
        }
        // Under the sanitizers an over-read here is a failure; without them, what was read must
        // still be the message's own.
        for (std::size_t at = 0; at < whole.size(); ++at) {
            // Tries all 256 values at each position, the unchanged one included: 40 bytes and 81
            // bytes give 30976 messages in all.
            for (int value = 0; value < 256; ++value) {
                const std::string changed = with_byte(whole, at, static_cast<char>(value));
                const auto message = parse_message(changed);
                // Both outcomes are allowed, because some changes, such as another nonzero serial,
                // leave a valid message.
                if (!message) continue;
                // The three parts come from separate stretches of the message, so together they
                // cannot be longer than it. For the unchanged kErrorReply they are 9 + 1 + 12 = 22
                // of 81 bytes.
                EXPECT_LE(message->body.size() + message->signature.size() + message->error_name.size(), changed.size());
                (void)variant_integer(*message);
            }
        }
    }
}

// Entries are separated by semicolons and the keys within one by commas. Entries of another
// transport are passed over, and other keys such as guid are ignored wherever they stand.
TEST(DbusWire, TheBusAddressNamesTheFirstUnixSocket) {
    struct Case {
        const char* address;
        std::optional<BusSocket> socket;
    };
    // Escapes are decoded after the split, so %2c becomes a comma within the name: /a%20b%2c gives
    // "/a b,". An empty path, a cut or non-hex escape and one that decodes to a zero byte each
    // give no socket, as does tmpdir, which names a folder and not a socket. The abstract flag is
    // kept beside the name, which carries no marker of its own.
    const Case cases[] = {
        {"unix:path=/run/dbus/system_bus_socket", BusSocket{.name = "/run/dbus/system_bus_socket", .abstract = false}},
        {"unix:abstract=/tmp/dbus-x,guid=0123", BusSocket{.name = "/tmp/dbus-x", .abstract = true}},
        {"unix:guid=0123,path=/p", BusSocket{.name = "/p", .abstract = false}},
        {"tcp:host=localhost,port=1;unix:path=/a%20b%2c", BusSocket{.name = "/a b,", .abstract = false}},
        {"unix:tmpdir=/tmp", std::nullopt},
        {"unix:path=", std::nullopt},
        {"unix:path=/a%2", std::nullopt},
        {"unix:path=/a%zz", std::nullopt},
        {"unix:path=/a%00b", std::nullopt},
        {"tcp:host=localhost,port=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(parse_bus_address(c.address), c.socket);
    }
}

}  // namespace
}  // namespace orvane::platform::dbus
