// The protocol-buffers wire-format primitives under the Doubao codec: varints, field walks and
// a flat field decoder. Only what the Doubao messages need; no schema, no nesting of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane/providers/doubao_codec.hpp"

namespace orvane {
namespace {

enum WireType : std::uint8_t {
    kWireVarint = 0,
    kWireFixed64 = 1,
    kWireLengthDelimited = 2,
    kWireFixed32 = 5,
};

constexpr std::size_t kMaxVarintBytes = 10;

// One field as found on the wire. Which value member is meaningful depends on wire_type.
struct RawField {
    std::uint64_t number = 0;
    std::uint8_t wire_type = 0;
    std::uint64_t varint = 0;
    ByteView bytes;
    std::uint32_t fixed32 = 0;
    std::size_t end = 0;  // offset just past the field
};

// Reads the field that starts at `offset` (< message.size()). Nothing when the field is cut
// short, a varint is too long, a length runs past the message, or the wire type is 3, 4, 6 or 7
// (groups and unassigned types, which the service never sends).
std::optional<RawField> read_field(ByteView message, std::size_t offset) {
    const auto key = protobuf_read_varint(message.subspan(offset));
    if (!key) return std::nullopt;
    offset += key->length;
    RawField field;
    field.number = key->value >> 3;
    field.wire_type = static_cast<std::uint8_t>(key->value & 7);
    const std::size_t left = message.size() - offset;
    switch (field.wire_type) {
        case kWireVarint: {
            const auto value = protobuf_read_varint(message.subspan(offset));
            if (!value) return std::nullopt;
            field.varint = value->value;
            field.end = offset + value->length;
            return field;
        }
        case kWireFixed64:
            if (left < 8) return std::nullopt;
            field.end = offset + 8;
            return field;
        case kWireLengthDelimited: {
            const auto length = protobuf_read_varint(message.subspan(offset));
            if (!length) return std::nullopt;
            offset += length->length;
            // Compared against what is left so that a huge length cannot wrap the offset.
            if (length->value > message.size() - offset) return std::nullopt;
            const auto size = static_cast<std::size_t>(length->value);
            field.bytes = message.subspan(offset, size);
            field.end = offset + size;
            return field;
        }
        case kWireFixed32:
            if (left < 4) return std::nullopt;
            field.fixed32 = static_cast<std::uint32_t>(message[offset]) |
                            static_cast<std::uint32_t>(message[offset + 1]) << 8 |
                            static_cast<std::uint32_t>(message[offset + 2]) << 16 |
                            static_cast<std::uint32_t>(message[offset + 3]) << 24;
            field.end = offset + 4;
            return field;
        default:
            return std::nullopt;
    }
}

// The finders' walk: the first field numbered `field_number` with wire type `wanted`. Only
// varint and length-delimited fields can be stepped over; any other wire type ends the walk.
std::optional<RawField> find_field(ByteView message, std::uint64_t field_number, std::uint8_t wanted) {
    std::size_t offset = 0;
    while (offset < message.size()) {
        const auto field = read_field(message, offset);
        if (!field) return std::nullopt;
        if (field->wire_type != kWireVarint && field->wire_type != kWireLengthDelimited) return std::nullopt;
        if (field->number == field_number && field->wire_type == wanted) return field;
        offset = field->end;
    }
    return std::nullopt;
}

// Walks every field as protobuf_decode_fields does, handing each to `visit`.
template <class Visit>
bool walk_all_fields(ByteView message, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < message.size()) {
        const auto field = read_field(message, offset);
        if (!field || field->number == 0) return false;
        visit(*field);
        offset = field->end;
    }
    return true;
}

}  // namespace

void protobuf_append_varint(Bytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::optional<ProtobufVarintRead> protobuf_read_varint(ByteView bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < kMaxVarintBytes; ++i) {
        const std::uint8_t byte = bytes[i];
        // The tenth byte can only supply bit 63; anything more would not fit 64 bits, and a
        // continuation bit there would make the varint longer than any 64-bit value needs.
        if (i == kMaxVarintBytes - 1 && byte > 1) return std::nullopt;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) return ProtobufVarintRead{value, i + 1};
    }
    return std::nullopt;
}

std::optional<std::uint64_t> protobuf_find_varint_field(ByteView message, std::uint64_t field_number) {
    const auto field = find_field(message, field_number, kWireVarint);
    if (!field) return std::nullopt;
    return field->varint;
}

std::optional<ByteView> protobuf_find_bytes_field(ByteView message, std::uint64_t field_number) {
    const auto field = find_field(message, field_number, kWireLengthDelimited);
    if (!field) return std::nullopt;
    return field->bytes;
}

std::optional<std::vector<ProtobufField>> protobuf_decode_fields(ByteView message) {
    std::vector<ProtobufField> fields;
    const bool ok = walk_all_fields(message, [&](const RawField& raw) {
        ProtobufField& field = fields.emplace_back(ProtobufField{raw.number, ProtobufFixed64{}});
        switch (raw.wire_type) {
            case kWireVarint: field.value = ProtobufVarint{raw.varint}; break;
            case kWireLengthDelimited: field.value = ProtobufBytes{raw.bytes}; break;
            case kWireFixed32: field.value = ProtobufFixed32{raw.fixed32}; break;
            default: break;  // fixed64: kept as recognised, without its value
        }
    });
    if (!ok) return std::nullopt;
    return fields;
}

bool protobuf_message_is_well_formed(ByteView message) {
    return walk_all_fields(message, [](const RawField&) {});
}

}  // namespace orvane
