// The few pieces of the D-Bus wire format that asking RealtimeKit for a real-time thread needs:
// bus addresses, the method calls this process sends, and the replies it reads back. Bytes in
// and bytes out, no system calls, so tests drive it with byte strings.
//
// Calls go out little-endian; replies are read in either byte order. A reply is read strictly:
// every length is checked against the bytes there are, and anything malformed or larger than
// kMaxMessageBytes is no reply at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::dbus {

// Far above any reply RealtimeKit or the bus sends; a peer announcing more is refused.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// The fixed part of a message plus its header-field array's length: enough to know its size.
inline constexpr std::size_t kPreambleBytes = 16;

enum class MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

// Where a bus listens: a path in the file system, or a name in the abstract socket namespace.
struct BusSocket {
    std::string name;
    bool abstract = false;
    friend bool operator==(const BusSocket&, const BusSocket&) = default;
};

// The first Unix socket a bus address names ("unix:path=/run/dbus/system_bus_socket",
// "unix:abstract=name,guid=..."; alternatives separated by ";", values %-escaped). None when it
// names none this process can reach.
std::optional<BusSocket> parse_bus_address(std::string_view address);

// The arguments of a call, marshalled in order: strings (s), object paths (o), 32-bit and
// 64-bit unsigned integers (u, t).
class BusArguments {
public:
    BusArguments& string(std::string_view value);
    BusArguments& object_path(std::string_view value);
    BusArguments& uint32(std::uint32_t value);
    BusArguments& uint64(std::uint64_t value);

    const std::string& signature() const noexcept { return signature_; }
    const std::string& body() const noexcept { return body_; }

private:
    std::string signature_;
    std::string body_;
};

struct BusMethodCall {
    std::string_view destination;
    std::string_view path;
    std::string_view interface;
    std::string_view member;
};

// The whole message of a method call with `serial` (not 0), reply expected.
std::string method_call(std::uint32_t serial, const BusMethodCall& call, const BusArguments& arguments);

// The size of the message whose first kPreambleBytes bytes these are; none when the preamble is
// malformed or the message would exceed kMaxMessageBytes.
std::optional<std::size_t> message_size(std::string_view preamble);

// What a received message says about itself, with its body.
struct BusMessage {
    MessageType type = MessageType::MethodCall;
    std::uint32_t serial = 0;
    std::optional<std::uint32_t> reply_serial;
    std::string error_name;
    std::string signature;
    std::string body;
    bool big_endian = false;
};

// The message that is exactly these bytes; none when they are not one.
std::optional<BusMessage> parse_message(std::string_view bytes);

// The integer a reply of one variant holds (the value of a property), when it holds a 32-bit
// or 64-bit signed integer (i, x); none otherwise.
std::optional<std::int64_t> variant_integer(const BusMessage& reply);

}  // namespace orvane::platform::dbus
