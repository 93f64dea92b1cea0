/*
 * Turns a method call into the bytes of one D-Bus message, and received bytes back into checked
 * values. Outgoing parts are appended to a single string whose size doubles as the alignment
 * offset, so method_call writes them in wire order and fills in the field length last. On the way
 * in, message_size tells from the preamble how many bytes make up the message, parse_message takes
 * exactly those bytes and walks the header fields with a Reader, and variant_integer decodes the
 * body it kept raw. A failed read surfaces as an empty optional, and no state is kept between
 * calls.
 */
#include "dbus_wire.hpp"

#include <cstring>

namespace orvane::platform::dbus {

namespace {

// The codes of the header fields.
constexpr std::uint8_t kFieldPath = 1;
constexpr std::uint8_t kFieldInterface = 2;
constexpr std::uint8_t kFieldMember = 3;
constexpr std::uint8_t kFieldErrorName = 4;
constexpr std::uint8_t kFieldReplySerial = 5;
constexpr std::uint8_t kFieldDestination = 6;
constexpr std::uint8_t kFieldSignature = 8;

// Alignment counts from the start of `out`, so `out` must be a whole message or a body that will
// be placed at a multiple of 8. A size of 13 padded to 8 gains three NULs.
void pad_to(std::string& out, std::size_t alignment) {
    while (out.size() % alignment != 0) out.push_back('\0');
}

template <typename Integer>
void put_integer(std::string& out, Integer value) {
    pad_to(out, sizeof(Integer));
    // Shifting out the low byte first gives little-endian output whatever the host's byte order,
    // matching the 'l' that method_call writes.
    for (std::size_t i = 0; i < sizeof(Integer); ++i) {
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFFu));
    }
}

// A string or object path: length, bytes, a closing NUL.
void put_string(std::string& out, std::string_view value) {
    // The length leaves out the closing NUL: "abc" is sent as length 3 but takes 4 + 3 + 1 = 8
    // bytes after any padding.
    put_integer(out, static_cast<std::uint32_t>(value.size()));
    out.append(value);
    out.push_back('\0');
}

// A signature: a one-byte length, bytes, a closing NUL.
void put_signature(std::string& out, std::string_view value) {
    // Unlike a string's length this is a single byte without padding, so a signature can hold at
    // most 255 characters.
    out.push_back(static_cast<char>(value.size()));
    out.append(value);
    out.push_back('\0');
}

// One header field: a struct of its code and a variant.
void put_field(std::string& out, std::uint8_t code, char type, std::string_view value) {
    // D-Bus starts every struct on an 8-byte boundary. The code and the one-character signature
    // then take 1 + 3 bytes, so a string's length that follows is already 4-aligned.
    pad_to(out, 8);
    out.push_back(static_cast<char>(code));
    put_signature(out, std::string_view(&type, 1));
    if (type == 'g') {
        put_signature(out, value);
    } else {
        put_string(out, value);
    }
}

// Reads one message's bytes, every read checked against what is left. Offsets count from the
// start of the message (or of the body, which starts 8-aligned), as alignment does.
class Reader {
public:
    // Keeps only a view: the bytes must outlive the reader and every string_view it hands out.
    Reader(std::string_view bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

    bool seek(std::size_t at) {
        if (at > bytes_.size()) return false;
        at_ = at;
        return true;
    }
    bool at_end() const noexcept { return at_ == bytes_.size(); }

    bool align(std::size_t alignment) {
        // Rounds up: from offset 13 with alignment 8 this gives 20 / 8 * 8 = 16, while an aligned
        // offset stays put.
        const std::size_t next = (at_ + alignment - 1) / alignment * alignment;
        if (next > bytes_.size()) return false;
        at_ = next;
        return true;
    }

    template <typename Integer>
    std::optional<Integer> integer() {
        // The subtraction cannot wrap, because at_ never passes the end. A failed read may already
        // have skipped the padding, so callers give up at the first failure instead of trying
        // another type.
        if (!align(sizeof(Integer)) || bytes_.size() - at_ < sizeof(Integer)) return std::nullopt;
        unsigned char raw[sizeof(Integer)];
        std::memcpy(raw, bytes_.data() + at_, sizeof(Integer));
        at_ += sizeof(Integer);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(Integer); ++i) {
            // For four bytes the shifts run 24, 16, 8, 0 in big-endian order and 0, 8, 16, 24 in
            // little-endian order.
            const std::size_t shift = 8 * (big_endian_ ? sizeof(Integer) - 1 - i : i);
            value |= static_cast<std::uint64_t>(raw[i]) << shift;
        }
        return static_cast<Integer>(value);
    }

    std::optional<std::string_view> string() {
        const auto length = integer<std::uint32_t>();
        if (!length) return std::nullopt;
        return text(*length);
    }

    std::optional<std::string_view> signature() {
        const auto length = integer<std::uint8_t>();
        if (!length) return std::nullopt;
        return text(*length);
    }

    // Skips a value of one basic type; false for a type this reader does not know.
    bool skip(char type) {
        // Only the width matters here, so signed and unsigned types share a case; a boolean takes
        // four bytes on the wire. Containers such as a variant end in the default and make
        // parse_message refuse the message.
        switch (type) {
            case 'y': return integer<std::uint8_t>().has_value();
            case 'n':
            case 'q': return integer<std::uint16_t>().has_value();
            case 'b':
            case 'i':
            case 'u':
            case 'h': return integer<std::uint32_t>().has_value();
            case 'x':
            case 't':
            case 'd': return integer<std::uint64_t>().has_value();
            case 's':
            case 'o': return string().has_value();
            case 'g': return signature().has_value();
            default: return false;
        }
    }

private:
    // `length` bytes and a closing NUL, none inside.
    std::optional<std::string_view> text(std::size_t length) {
        // `<=` leaves room for the NUL: with 5 bytes left the longest text is 4. This test must
        // come first, as it keeps the index after it in range.
        if (bytes_.size() - at_ <= length || bytes_[at_ + length] != '\0') return std::nullopt;
        const std::string_view value = bytes_.substr(at_, length);
        if (value.find('\0') != std::string_view::npos) return std::nullopt;
        at_ += length + 1;
        return value;
    }

    std::string_view bytes_;
    bool big_endian_;
    std::size_t at_ = 0;
};

struct Preamble {
    bool big_endian = false;
    std::uint8_t type = 0;
    std::uint32_t body_bytes = 0;
    std::uint32_t serial = 0;
    // Excludes the padding after the last field; message_size adds that when it works out where
    // the body starts.
    std::uint32_t field_bytes = 0;
};

std::optional<Preamble> read_preamble(std::string_view bytes) {
    if (bytes.size() < kPreambleBytes) return std::nullopt;
    Preamble preamble;
    if (bytes[0] == 'B') {
        preamble.big_endian = true;
    } else if (bytes[0] != 'l') {
        return std::nullopt;
    }
    if (bytes[3] != 1) return std::nullopt;
    // The dereferences below cannot fail: four single bytes and three 32-bit integers at offsets
    // 4, 8 and 12 fill the 16 bytes without padding.
    Reader reader(bytes.substr(0, kPreambleBytes), preamble.big_endian);
    (void)reader.integer<std::uint8_t>();  // the byte order
    preamble.type = *reader.integer<std::uint8_t>();
    (void)reader.integer<std::uint8_t>();  // the flags
    (void)reader.integer<std::uint8_t>();  // the version
    preamble.body_bytes = *reader.integer<std::uint32_t>();
    preamble.serial = *reader.integer<std::uint32_t>();
    preamble.field_bytes = *reader.integer<std::uint32_t>();
    // The range check is what makes parse_message's cast to MessageType valid. D-Bus does not
    // allow a serial of 0.
    if (preamble.type < 1 || preamble.type > 4 || preamble.serial == 0) return std::nullopt;
    return preamble;
}

}  // namespace

std::optional<BusSocket> parse_bus_address(std::string_view address) {
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        std::string_view entry = address.substr(0, end);
        // The rest is cut off before the entry is looked at, so each `continue` moves on to the
        // next alternative. "tcp:host=x;unix:path=/a%20b" skips the first entry and gives the path
        // "/a b".
        address = end == std::string_view::npos ? std::string_view{} : address.substr(end + 1);
        if (!entry.starts_with("unix:")) continue;
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            const std::string_view pair = entry.substr(0, comma);
            entry = comma == std::string_view::npos ? std::string_view{} : entry.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view key = pair.substr(0, equals);
            if (key != "path" && key != "abstract") continue;
            BusSocket socket{.name = {}, .abstract = key == "abstract"};
            bool escaped_well = true;
            const std::string_view value = pair.substr(equals + 1);
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] != '%') {
                    socket.name.push_back(value[i]);
                    continue;
                }
                auto digit = [](char c) -> int {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    return -1;
                };
                // Both digits must lie inside the value, so a trailing "%4" is a bad escape. "%2F"
                // gives 2 * 16 + 15 = 47, a slash.
                const int high = i + 2 < value.size() ? digit(value[i + 1]) : -1;
                const int low = i + 2 < value.size() ? digit(value[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    escaped_well = false;
                    break;
                }
                socket.name.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            }
            // A value that fails here does not end the search: later pairs of the entry and later
            // entries still get their turn.
            if (escaped_well && !socket.name.empty() && socket.name.find('\0') == std::string::npos) return socket;
        }
    }
    return std::nullopt;
}

BusArguments& BusArguments::string(std::string_view value) {
    // The type code and the value must be appended together, since the receiver splits the body by
    // the signature. string("ab") then uint64(1) gives "st" and 7 bytes, one of padding, then 8
    // bytes.
    signature_.push_back('s');
    put_string(body_, value);
    return *this;
}

BusArguments& BusArguments::object_path(std::string_view value) {
    signature_.push_back('o');
    put_string(body_, value);
    return *this;
}

BusArguments& BusArguments::uint32(std::uint32_t value) {
    signature_.push_back('u');
    put_integer(body_, value);
    return *this;
}

BusArguments& BusArguments::uint64(std::uint64_t value) {
    signature_.push_back('t');
    put_integer(body_, value);
    return *this;
}

std::string method_call(std::uint32_t serial, const BusMethodCall& call, const BusArguments& arguments) {
    std::string out;
    out.push_back('l');
    out.push_back(static_cast<char>(MessageType::MethodCall));
    out.push_back('\0');  // flags: a reply is expected, and the bus may start the service
    out.push_back('\1');  // protocol version
    put_integer(out, static_cast<std::uint32_t>(arguments.body().size()));
    put_integer(out, serial);
    put_integer(out, std::uint32_t{0});  // the header fields' length, filled in below
    put_field(out, kFieldPath, 'o', call.path);
    put_field(out, kFieldDestination, 's', call.destination);
    put_field(out, kFieldInterface, 's', call.interface);
    put_field(out, kFieldMember, 's', call.member);
    // A call without arguments leaves the field out, which D-Bus reads as an empty signature.
    if (!arguments.signature().empty()) put_field(out, kFieldSignature, 'g', arguments.signature());
    // Measured before the final padding, which D-Bus does not count: fields ending at offset 77
    // give 61, and the body then starts at 80.
    const auto field_bytes = static_cast<std::uint32_t>(out.size() - kPreambleBytes);
    for (std::size_t i = 0; i < 4; ++i) out[12 + i] = static_cast<char>((field_bytes >> (8 * i)) & 0xFFu);
    pad_to(out, 8);
    out.append(arguments.body());
    return out;
}

std::optional<std::size_t> message_size(std::string_view preamble) {
    const auto read = read_preamble(preamble);
    if (!read) return std::nullopt;
    // Bounding each length first keeps the sums below from overflowing.
    if (read->field_bytes > kMaxMessageBytes || read->body_bytes > kMaxMessageBytes) return std::nullopt;
    const std::size_t header = (kPreambleBytes + read->field_bytes + 7) / 8 * 8;
    const std::size_t total = header + read->body_bytes;
    if (total > kMaxMessageBytes) return std::nullopt;
    return total;
}

std::optional<BusMessage> parse_message(std::string_view bytes) {
    const auto size = message_size(bytes);
    // Cut-off and trailing bytes are both refused, which also guarantees that the field and body
    // offsets below lie within `bytes`.
    if (!size || *size != bytes.size()) return std::nullopt;
    const Preamble preamble = *read_preamble(bytes);
    BusMessage message;
    message.type = static_cast<MessageType>(preamble.type);
    message.serial = preamble.serial;
    message.big_endian = preamble.big_endian;

    const std::size_t fields_end = kPreambleBytes + preamble.field_bytes;
    // Ending the view at the last field keeps a bad length from reading into the body, while
    // offsets still count from the message start as alignment needs.
    Reader reader(bytes.substr(0, fields_end), preamble.big_endian);
    if (!reader.seek(kPreambleBytes)) return std::nullopt;
    while (!reader.at_end()) {
        if (!reader.align(8)) return std::nullopt;
        const auto code = reader.integer<std::uint8_t>();
        const auto type = reader.signature();
        if (!code || !type || type->size() != 1) return std::nullopt;
        const char kind = (*type)[0];
        switch (*code) {
            case kFieldReplySerial: {
                if (kind != 'u') return std::nullopt;
                message.reply_serial = reader.integer<std::uint32_t>();
                if (!message.reply_serial) return std::nullopt;
                break;
            }
            case kFieldErrorName: {
                const auto name = kind == 's' ? reader.string() : std::nullopt;
                if (!name) return std::nullopt;
                message.error_name = *name;
                break;
            }
            case kFieldSignature: {
                const auto signature = kind == 'g' ? reader.signature() : std::nullopt;
                if (!signature) return std::nullopt;
                message.signature = *signature;
                break;
            }
            default:
                // Fields nobody here uses still have to be stepped over by their type to find the
                // next one.
                if (!reader.skip(kind)) return std::nullopt;
                break;
        }
    }
    // Nothing but padding between the fields and the body.
    const std::size_t body_start = (fields_end + 7) / 8 * 8;
    message.body = std::string(bytes.substr(body_start));
    if (message.body.size() != preamble.body_bytes) return std::nullopt;
    // Without the serial it answers, a reply could not be matched to its call.
    if ((message.type == MessageType::MethodReturn || message.type == MessageType::Error) && !message.reply_serial) {
        return std::nullopt;
    }
    if (message.type == MessageType::Error && message.error_name.empty()) return std::nullopt;
    return message;
}

std::optional<std::int64_t> variant_integer(const BusMessage& reply) {
    if (reply.signature != "v") return std::nullopt;
    Reader reader(reply.body, reply.big_endian);
    const auto type = reader.signature();
    if (!type) return std::nullopt;
    std::optional<std::int64_t> value;
    if (*type == "i") {
        // Going through int32_t keeps the sign: 0xFFFFFFEC becomes -20, where widening it directly
        // would give 4294967276.
        if (const auto raw = reader.integer<std::uint32_t>()) value = static_cast<std::int32_t>(*raw);
    } else if (*type == "x") {
        if (const auto raw = reader.integer<std::uint64_t>()) value = static_cast<std::int64_t>(*raw);
    }
    // Covers other types, a value cut short and bytes left over after the value.
    if (!value || !reader.at_end()) return std::nullopt;
    return value;
}

}  // namespace orvane::platform::dbus
