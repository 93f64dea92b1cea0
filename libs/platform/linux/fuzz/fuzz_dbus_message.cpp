// The system bus's replies as the RealtimeKit client reads them: a run of messages from a peer
// (the bus or whatever listens at DBUS_SYSTEM_BUS_ADDRESS), read one after another as they
// arrive, with the bus address itself read from the input's text as well.
//
// What the client relies on: a message's announced size is never above the cap and never below
// its fixed part; a message read is made of its own bytes (its body is the input's tail of the
// announced length), a return or an error always names the call it answers and an error its
// name; a property's integer comes only from a variant; a bus address gives a socket name with
// no NUL in it; and a call the client writes reads back as the same call.
#include "dbus_wire.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace orvane::platform;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The client never holds more than one message of the cap, and what it has not read yet.
    if (size > 2 * dbus::kMaxMessageBytes) return 0;
    const std::string_view input = orvane::fuzz::as_text(data, size);

    std::string_view rest = input;
    while (rest.size() >= dbus::kPreambleBytes) {
        const auto announced = dbus::message_size(rest.substr(0, dbus::kPreambleBytes));
        if (!announced) break;
        orvane::fuzz::check(*announced >= dbus::kPreambleBytes && *announced <= dbus::kMaxMessageBytes,
                            "an announced size lies between the fixed part and the cap");
        if (*announced > rest.size()) break;
        const std::string_view bytes = rest.substr(0, *announced);
        rest.remove_prefix(*announced);
        const auto message = dbus::parse_message(bytes);
        if (!message) break;
        orvane::fuzz::check(bytes.ends_with(message->body), "the body is the message's own tail");
        if (message->type == dbus::MessageType::MethodReturn || message->type == dbus::MessageType::Error) {
            orvane::fuzz::check(message->reply_serial.has_value(), "a reply names the call it answers");
        }
        if (message->type == dbus::MessageType::Error) {
            orvane::fuzz::check(!message->error_name.empty(), "an error has its name");
        }
        if (dbus::variant_integer(*message)) {
            orvane::fuzz::check(message->signature == "v", "an integer comes from a variant only");
        }
    }

    if (const auto bus = dbus::parse_bus_address(input)) {
        orvane::fuzz::check(!bus->name.empty() && bus->name.find('\0') == std::string::npos,
                            "a bus socket's name is not empty and holds no NUL");
    }

    const std::vector<std::string> pieces = orvane::fuzz::split_at_nul(input);
    if (pieces.size() >= 5) {
        const dbus::BusArguments arguments =
            dbus::BusArguments().string(pieces[4]).uint64(size).object_path(pieces[0]).uint32(static_cast<std::uint32_t>(size));
        const std::string call = dbus::method_call(static_cast<std::uint32_t>(size) | 1u,
                                                   {.destination = pieces[0],
                                                    .path = pieces[1],
                                                    .interface = pieces[2],
                                                    .member = pieces[3]},
                                                   arguments);
        if (call.size() <= dbus::kMaxMessageBytes) {
            const auto read = dbus::parse_message(call);
            orvane::fuzz::check(read.has_value() && read->type == dbus::MessageType::MethodCall &&
                                    read->serial == (static_cast<std::uint32_t>(size) | 1u) &&
                                    read->signature == "stou" && read->body == arguments.body(),
                                "a call written reads back as that call");
        }
    }
    return 0;
}
