// Sessions through the Orvane relay: its request headers, and the texts the user sees when a
// relay (or a service reached directly) refuses or ends a connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvane/api/direction.hpp"
#include "orvane/api/engine_error.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/providers/session_error.hpp"

namespace orvane {

// How a session reaches the relay; a plain value (copies are independent). Filled by the
// callers of the session factory: the engine loop for meetings, the managed-session wrapper
// that chose the node, the venue start.
struct RelayOptions {
    // The relay WebSocket URL ("wss://node.../v1/proxy/<service path>"); replaces the
    // service's own endpoint.
    std::string url;
    std::string access_token;  // the account's access token, sent as a bearer credential
    std::optional<std::string> session_run;
    std::string mode;  // "meeting" or "venue"
    Direction direction = Direction::Speak;

    friend bool operator==(const RelayOptions&, const RelayOptions&) = default;
};

// In this order: "Authorization: Bearer {access_token}", "X-Orvane-Direction: speak|listen",
// "X-Orvane-Mode: {mode}", and "X-Orvane-Session-Run: {session_run}" when present. These are
// the only headers a relay request carries: no personal service key ever goes to the relay.
net::HeaderList build_relay_headers(const RelayOptions& relay);

// True when a request carries "X-Orvane-Mode" (name compared without regard to ASCII case):
// only relay requests do, and only their refusals are read as relay codes.
bool is_managed_request(const net::HeaderList& headers);

// A close frame as the peer sent it.
struct CloseFrame {
    std::uint16_t code = 1000;
    std::string reason;

    friend bool operator==(const CloseFrame&, const CloseFrame&) = default;
};

// The user's text (Chinese only) for a connection the peer closed: by the frame's reason
// (compared whole, letter case included) for the relay's codes, else "翻译服务连接已关闭（代码
// {code}）"; without a frame "翻译服务连接已中断".
std::string close_code_text(const std::optional<CloseFrame>& frame);
// True when the frame's reason is one of the relay's codes, so its close says why the service
// ended the session; any other close (and no frame) is the connection that broke.
bool close_gives_reason(const std::optional<CloseFrame>& frame);
// True when the frame's reason says the account's balance ran out ("INSUFFICIENT_BALANCE").
bool close_says_balance_spent(const std::optional<CloseFrame>& frame);

// The start's error for a failed connection attempt. With `managed` set and a refused upgrade
// whose body (at most 8192 bytes) is a JSON object with a text member "code" known to the
// relay: a protocol_error with the user's text (Chinese only), or for "INSUFFICIENT_BALANCE"
// EngineError::balance_spent with it. Any other refusal of a managed
// request: network_error "翻译节点拒绝连接（HTTP {status}）". Everything else: network_error with
// the error's own display text.
EngineError relay_rejection_text(const net::NetError& error, bool managed);

}  // namespace orvane
